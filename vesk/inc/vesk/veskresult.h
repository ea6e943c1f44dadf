#pragma once
// Result codes of the player interface: 0 success, small positive values are
// statuses of the movie, negative values failures.

#include <cstdint>

namespace Vesk {

using VeskResult = int32_t;

constexpr VeskResult kVeskOk = 0;
constexpr VeskResult kVeskNotFound = 1;       // Invoke: the function was not found or not called
constexpr VeskResult kVeskPaused = 2;
constexpr VeskResult kVeskBusy = 4;
constexpr VeskResult kVeskEndState1 = 5;
constexpr VeskResult kVeskEndState2 = 6;
constexpr VeskResult kVeskFailed = -1;
constexpr VeskResult kVeskBadHeader = -9;
constexpr VeskResult kVeskNoMovie = -11;
constexpr VeskResult kVeskBadArgument = -12;
constexpr VeskResult kVeskNoPlayer = -13;
constexpr VeskResult kVeskWrongKind = -15;
constexpr VeskResult kVeskNullValue = -16;
constexpr VeskResult kVeskUndefinedValue = -17;
constexpr VeskResult kVeskNotHandled = -18;
constexpr VeskResult kVeskOnlyBeforeLoad = -19;
constexpr VeskResult kVeskNotSupported = -20;
constexpr VeskResult kVeskOutsideStage = -21;
constexpr VeskResult kVeskObjectGone = -27;
constexpr VeskResult kVeskBadTween = -28;
constexpr VeskResult kVeskFatal = -30;
constexpr VeskResult kVeskNotRunning = -31;

} // namespace Vesk

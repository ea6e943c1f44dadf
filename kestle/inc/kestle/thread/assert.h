#pragma once
// Assertions: each kind (general, math) has an enable flag and a replaceable
// handler. Both start enabled with the built-in breaking handler; the framework's
// start-up installs its logging handler for the general kind, and the engine's
// start-up switches both kinds as its parameters say.
//
// Three checks for three situations:
//  KESTLE_ASSERT(cond, message)            a bug: report and go on
//  KESTLE_CHECK_RETURN(cond, message, r)   a caller can cause it: report, return r
//  KESTLE_FATAL(message)                   must never continue: report, end the process

#include <cstdint>

namespace Kestle {

// (expression text, message text, source file, line, context) -> ignored result.
using AssertHandler = int32_t (*)(const char* expression, const char* message, const char* file, uint32_t line,
                                  void* context);

AssertHandler SetAssertHandler(AssertHandler handler);
AssertHandler SetMathAssertHandler(AssertHandler handler);
AssertHandler GetAssertHandler();
AssertHandler GetMathAssertHandler();
void EnableAsserts(bool flag);
void EnableMathAsserts(bool flag);
bool AreAssertsEnabled();
bool AreMathAssertsEnabled();

constexpr uint32_t kAssertBufferSize = 256;

// Writes "\n\n<file>(<line>) : ASSERT FAILURE: <expression>(<message>)\n" (cut to 256
// characters) to standard output and the debugger, then breaks into the debugger;
// returns 0 when a debugger lets it go on.
int32_t BreakingAssertHandler(const char* expression, const char* message, const char* file, uint32_t line,
                              void* context);
// Prints the same text at level 16 to the output channels, then breaks; it does not
// return normally.
int32_t LoggingAssertHandler(const char* expression, const char* message, const char* file, uint32_t line,
                             void* context);

// The assertion site's call: the handler of the kind, when the kind is enabled.
void ReportAssert(const char* expression, const char* message, const char* file, uint32_t line);
void ReportMathAssert(const char* expression, const char* message, const char* file, uint32_t line);
// Reports through the general handler whatever the flag, then ends the process.
[[noreturn]] void ReportFatal(const char* message, const char* file, uint32_t line);

// Debugging aid: while enabled, BreakOnName breaks into the debugger when given the
// stored name. The program enables it nowhere; a developer sets it from a debugger
// or a test. The name is copied (63 characters).
void SetBreakName(const char* name, bool enabled);
// True when it broke.
bool BreakOnName(const char* name);

} // namespace Kestle

#define KESTLE_ASSERT(cond, message)                                                                               \
    do {                                                                                                           \
        if (::Kestle::AreAssertsEnabled() && !(cond))                                                              \
            ::Kestle::ReportAssert(#cond, message, __FILE__, __LINE__);                                            \
    } while (0)

#define KESTLE_MATH_ASSERT(cond, message)                                                                          \
    do {                                                                                                           \
        if (::Kestle::AreMathAssertsEnabled() && !(cond))                                                          \
            ::Kestle::ReportMathAssert(#cond, message, __FILE__, __LINE__);                                        \
    } while (0)

#define KESTLE_CHECK_RETURN(cond, message, result)                                                                 \
    do {                                                                                                           \
        if (!(cond)) {                                                                                             \
            if (::Kestle::AreAssertsEnabled())                                                                     \
                ::Kestle::ReportAssert(#cond, message, __FILE__, __LINE__);                                        \
            return result;                                                                                         \
        }                                                                                                          \
    } while (0)

#define KESTLE_FATAL(message) ::Kestle::ReportFatal(message, __FILE__, __LINE__)

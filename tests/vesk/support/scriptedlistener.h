#pragma once
// A host listener for the player's tests: answers commands from a table (by the
// first argument) and records every call it gets.

#include "vesk/veskhostlistener.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace VeskTest {

class ScriptedListener : public Vesk::VeskHostListener {
public:
    struct Call {
        std::string kind; // "command", "message", "get"
        Vesk::VeskPlayer* player;
        std::vector<std::optional<std::u16string>> arguments; // nullopt: a null argument
        std::optional<std::u16string> value;
        std::optional<Vesk::VeskRequestInfo> request;
    };

    std::map<std::u16string, Vesk::VeskResult> answers; // by command name
    Vesk::VeskResult defaultAnswer = Vesk::kVeskNotHandled;
    std::u16string variableText = u"value";
    // Runs inside every call, after it was recorded (re-entry tests).
    std::function<void(const Call&)> during;
    std::vector<Call> calls;

    Vesk::VeskResult* OnCommand(Vesk::VeskResult* result, Vesk::VeskPlayer* player, uint32_t count,
                                const char16_t* const* arguments, const Vesk::VeskRequestInfo* request) override {
        return Record("command", result, player, count, arguments, nullptr, request, nullptr);
    }
    Vesk::VeskResult* OnGetVariable(Vesk::VeskResult* result, Vesk::VeskPlayer* player, uint32_t count,
                                    const char16_t* const* arguments, Vesk::VeskTextWriter* writer) override {
        return Record("get", result, player, count, arguments, nullptr, nullptr, writer);
    }
    Vesk::VeskResult* OnMessage(Vesk::VeskResult* result, Vesk::VeskPlayer* player, uint32_t count,
                                const char16_t* const* arguments, const char16_t* value,
                                const Vesk::VeskRequestInfo* request) override {
        return Record("message", result, player, count, arguments, value, request, nullptr);
    }

private:
    Vesk::VeskResult* Record(const char* kind, Vesk::VeskResult* result, Vesk::VeskPlayer* player, uint32_t count,
                             const char16_t* const* arguments, const char16_t* value,
                             const Vesk::VeskRequestInfo* request, Vesk::VeskTextWriter* writer) {
        Call call{kind, player, {}, std::nullopt, std::nullopt};
        for (uint32_t i = 0; i < count && arguments != nullptr; ++i)
            call.arguments.push_back(arguments[i] ? std::optional<std::u16string>(arguments[i]) : std::nullopt);
        if (value)
            call.value = value;
        if (request)
            call.request = *request;
        calls.push_back(call);
        *result = defaultAnswer;
        if (!call.arguments.empty() && call.arguments[0]) {
            auto found = answers.find(*call.arguments[0]);
            if (found != answers.end())
                *result = found->second;
        }
        if (writer != nullptr && *result >= 0)
            writer->Write(variableText.c_str());
        if (during)
            during(calls.back());
        return result;
    }
};

} // namespace VeskTest

#include "kestle/thread/assert.h"
#include "kestle/thread/callstack.h"
#include "kestle/thread/debugoutput.h"
#include "kestle/thread/messagebox.h"
#include "platform/debug/debug.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <ucontext.h>
#include <vector>

namespace {

struct Received {
    uint32_t level;
    std::string text;
    uintptr_t user;
};
std::vector<Received>* g_received = nullptr;

void RecordingOutput(uint32_t level, const char* text) { g_received->push_back({level, text, 0}); }
void RecordingDispatcher(const Kestle::OutputEntry* entry, uint32_t level, const char* text) {
    g_received->push_back({level, text, entry->user});
}

// Adds recording entries and removes whatever it added, so the table is as before.
class OutputTable : public ::testing::Test {
protected:
    void SetUp() override { g_received = &received; }
    void TearDown() override {
        for (const Kestle::OutputEntry& e : added)
            Kestle::RemoveOutput(e);
        g_received = nullptr;
    }
    bool Add(uintptr_t user) {
        Kestle::OutputEntry e{nullptr, 0, user, RecordingDispatcher};
        const bool ok = Kestle::AddOutput(e);
        if (ok)
            added.push_back(e);
        return ok;
    }
    std::vector<Received> received;
    std::vector<Kestle::OutputEntry> added;
};

TEST_F(OutputTable, FillsSixteenSlotsAndReusesARemovedOneWithoutLoweringTheCount) {
    const uint32_t before = Kestle::GetOutputCount();
    ASSERT_GE(before, 1u);
    EXPECT_EQ(Kestle::GetOutput(0).output, &Kestle::DebuggerOutput);
    uint32_t free = 0;
    for (uint32_t i = 0; i < Kestle::kMaxOutputs; ++i) {
        const Kestle::OutputEntry e = Kestle::GetOutput(i);
        free += (e.output == nullptr && e.user == 0) ? 1 : 0;
    }
    for (uint32_t i = 0; i < free; ++i)
        ASSERT_TRUE(Add(100 + i));
    EXPECT_FALSE(Add(999));
    EXPECT_EQ(Kestle::GetOutputCount(), Kestle::kMaxOutputs);

    // Remove one in the middle: the next add takes exactly that slot, count unchanged.
    const Kestle::OutputEntry middle = added[free / 2];
    uint32_t slot = Kestle::kMaxOutputs;
    for (uint32_t i = 0; i < Kestle::kMaxOutputs; ++i)
        if (Kestle::GetOutput(i).user == middle.user)
            slot = i;
    ASSERT_TRUE(Kestle::RemoveOutput(middle));
    added.erase(added.begin() + free / 2);
    EXPECT_FALSE(Kestle::RemoveOutput(middle));
    EXPECT_EQ(Kestle::GetOutputCount(), Kestle::kMaxOutputs);
    ASSERT_TRUE(Add(555));
    EXPECT_EQ(Kestle::GetOutput(slot).user, 555u);
}

TEST_F(OutputTable, SendsToEveryEntryInTableOrderAndPrintCutsAt1023) {
    ASSERT_TRUE(Add(1));
    Kestle::OutputEntry plain{RecordingOutput, 0, 0, Kestle::StandardDispatcher};
    ASSERT_TRUE(Kestle::AddOutput(plain));
    added.push_back(plain);
    ASSERT_TRUE(Add(2));

    testing::internal::CaptureStderr();
    Kestle::Print(0x01000000, "%s-%d", "level", 24); // not for the debugger: no low bit
    const std::string debugger = testing::internal::GetCapturedStderr();
    EXPECT_EQ(debugger, "");
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].user, 1u);
    EXPECT_EQ(received[1].user, 0u);
    EXPECT_EQ(received[2].user, 2u);
    for (const Received& r : received) {
        EXPECT_EQ(r.level, 0x01000000u);
        EXPECT_EQ(r.text, "level-24");
    }

    received.clear();
    const std::string longText(3000, 'x');
    testing::internal::CaptureStderr();
    Kestle::PrintInfo("%s", longText.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), longText.substr(0, 1023));
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].level, Kestle::kLevelInfo);
    EXPECT_EQ(received[0].text.size(), 1023u);
}

TEST(DebugOutput, NullTextAndLevelMask) {
    struct Case {
        uint32_t level;
        bool shown;
    } cases[] = {{1, true}, {16, true}, {0x00800000, true}, {0x01000000, false}, {0x80000000, false}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        testing::internal::CaptureStderr();
        Kestle::DebuggerOutput(c.level, "msg");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.shown ? "msg" : "");
    }
    testing::internal::CaptureStderr();
    Kestle::DebugOutput(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

struct AssertCall {
    std::string expression, message, file;
    uint32_t line;
    int calls = 0;
};
AssertCall g_general, g_math;
int32_t GeneralHandler(const char* e, const char* m, const char* f, uint32_t l, void* context) {
    g_general = {e, m, f, l, g_general.calls + 1};
    EXPECT_EQ(context, nullptr);
    return 0;
}
int32_t MathHandler(const char* e, const char* m, const char* f, uint32_t l, void*) {
    g_math = {e, m, f, l, g_math.calls + 1};
    return 0;
}

int CheckedHalf(int value) {
    KESTLE_CHECK_RETURN(value % 2 == 0, "odd", -1);
    return value / 2;
}

TEST(Asserts, HandlersAndFlagsPerKind) {
    g_general = {};
    g_math = {};
    const Kestle::AssertHandler oldGeneral = Kestle::SetAssertHandler(GeneralHandler);
    const Kestle::AssertHandler oldMath = Kestle::SetMathAssertHandler(MathHandler);
    const bool generalWas = Kestle::AreAssertsEnabled();
    const bool mathWas = Kestle::AreMathAssertsEnabled();
    Kestle::EnableAsserts(true);
    Kestle::EnableMathAsserts(true);

    const int one = 1;
    KESTLE_ASSERT(one == 2, "general");
    const uint32_t line = __LINE__ - 1;
    KESTLE_MATH_ASSERT(one > 5, "math");
    KESTLE_ASSERT(one == 1, "holds");
    EXPECT_EQ(g_general.calls, 1);
    EXPECT_EQ(g_general.expression, "one == 2");
    EXPECT_EQ(g_general.message, "general");
    EXPECT_EQ(g_general.line, line);
    EXPECT_NE(g_general.file.find("debugoutput_test.cpp"), std::string::npos);
    EXPECT_EQ(g_math.calls, 1);
    EXPECT_EQ(g_math.expression, "one > 5");

    Kestle::EnableAsserts(false);
    KESTLE_ASSERT(one == 2, "silent");
    KESTLE_MATH_ASSERT(one > 5, "still reported");
    EXPECT_EQ(g_general.calls, 1);
    EXPECT_EQ(g_math.calls, 2);
    // A disabled kind still returns from the failed check.
    EXPECT_EQ(CheckedHalf(3), -1);
    EXPECT_EQ(CheckedHalf(8), 4);
    EXPECT_EQ(g_general.calls, 1);
    Kestle::EnableAsserts(true);
    EXPECT_EQ(CheckedHalf(5), -1);
    EXPECT_EQ(g_general.calls, 2);
    EXPECT_EQ(g_general.message, "odd");

    EXPECT_EQ(Kestle::SetAssertHandler(oldGeneral), &GeneralHandler);
    EXPECT_EQ(Kestle::SetMathAssertHandler(oldMath), &MathHandler);
    Kestle::EnableAsserts(generalWas);
    Kestle::EnableMathAsserts(mathWas);
}

TEST(AssertsDeathTest, BreakingHandlerPrintsTheReportCutTo255AndBreaks) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Kestle::BreakingAssertHandler("a == b", "why", "dir/file.cpp", 42, nullptr),
                ::testing::KilledBySignal(SIGTRAP), "\n\ndir/file.cpp\\(42\\) : ASSERT FAILURE: a == b\\(why\\)\n");
    // 255 characters survive: the report's head and the first part of a long message.
    const std::string longMessage(400, 'm');
    const std::string head = "\n\nf(1) : ASSERT FAILURE: e(";
    const std::string expected = "\n\nf\\(1\\) : ASSERT FAILURE: e\\(" + std::string(255 - head.size(), 'm');
    EXPECT_EXIT(
        {
            Kestle::BreakingAssertHandler("e", longMessage.c_str(), "f", 1, nullptr);
        },
        ::testing::KilledBySignal(SIGTRAP), expected + "$");
}

TEST(AssertsDeathTest, LoggingHandlerPrintsToTheChannelsAndBreaks) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Kestle::LoggingAssertHandler("x > 0", "negative", "a.cpp", 7, nullptr),
                ::testing::KilledBySignal(SIGTRAP), "\n\na.cpp\\(7\\) : ASSERT FAILURE: x > 0\\(negative\\)\n");
}

TEST(AssertsDeathTest, BreakOnNameBreaksOnlyWhenEnabledForThatName) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_FALSE(Kestle::BreakOnName("Player"));
    Kestle::SetBreakName("Player", false);
    EXPECT_FALSE(Kestle::BreakOnName("Player"));
    Kestle::SetBreakName("Player", true);
    EXPECT_FALSE(Kestle::BreakOnName("Enemy"));
    EXPECT_FALSE(Kestle::BreakOnName(nullptr));
    EXPECT_EXIT(Kestle::BreakOnName("Player"), ::testing::KilledBySignal(SIGTRAP), "");
    Kestle::SetBreakName(nullptr, false);
}

// Small known frames: each address must fall inside the function that made the call.
__attribute__((noinline)) void Level1(Kestle::CallStack* stack) {
    stack->Capture(nullptr);
    asm volatile("" ::: "memory");
}
__attribute__((noinline)) void Level2(Kestle::CallStack* stack) {
    Level1(stack);
    asm volatile("" ::: "memory");
}
__attribute__((noinline)) void Level3(Kestle::CallStack* stack) {
    Level2(stack);
    asm volatile("" ::: "memory");
}

bool Inside(uint64_t address, void (*function)(Kestle::CallStack*)) {
    const uint64_t start = reinterpret_cast<uintptr_t>(function);
    return address > start && address < start + 512;
}

TEST(CallStack, CapturesKnownFramesAndHonoursSkipAndMaximum) {
    Kestle::CallStack full;
    full.maxFrames = 33;
    full.skipFrames = 0;
    Kestle::CallStack part;
    part.maxFrames = 5;
    part.skipFrames = 2;
    Kestle::CallStack* stacks[] = {&full, &part};
    // One call site for both captures (a volatile count keeps the loop a loop).
    volatile int count = 2;
    for (int i = 0; i < count; ++i)
        Level3(stacks[i]);

    ASSERT_GE(full.count, 7u);
    EXPECT_TRUE(Inside(full.addresses[1], Level1));
    EXPECT_TRUE(Inside(full.addresses[2], Level2));
    EXPECT_TRUE(Inside(full.addresses[3], Level3));
    // Both captures ran from the same call sites, so the 3rd to 7th frames agree.
    ASSERT_EQ(part.count, 5u);
    for (uint32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(part.addresses[i], full.addresses[i + 2]);
    }
    for (uint32_t i = part.count; i < Kestle::CallStack::kMaxAddresses; ++i)
        EXPECT_EQ(part.addresses[i], 0u);
}

__attribute__((noinline)) void FromContext(Kestle::CallStack* stack) {
    ucontext_t context;
    getcontext(&context);
    stack->Capture(&context);
    asm volatile("" ::: "memory");
}

TEST(CallStack, CapturesFromAMachineContextAndKeepsErrno) {
    Kestle::CallStack stack;
    stack.skipFrames = 0;
    errno = 1234;
    FromContext(&stack);
    EXPECT_EQ(errno, 1234);
    ASSERT_GE(stack.count, 2u);
    // Frame 0 is the context's own program counter, just after getcontext returned.
    EXPECT_TRUE(Inside(stack.addresses[0], FromContext));
}

TEST(ModuleFacts, ExecutableNameAndModuleBase) {
    char name[64];
    Kestle::GetExecutableName(name, sizeof name - 1);
    EXPECT_STREQ(name, "test_kestle");

    char shortName[8];
    std::memset(shortName, '#', sizeof shortName);
    EXPECT_EQ(Kestle::GetExecutableName(shortName, 4), shortName);
    EXPECT_STREQ(shortName, "test");
    EXPECT_EQ(shortName[5], '#');

    const uintptr_t base = Kestle::GetModuleBase(nullptr, reinterpret_cast<uintptr_t>(&Level1));
    EXPECT_NE(base, 0u);
    EXPECT_LE(base, reinterpret_cast<uintptr_t>(&Level1));
    EXPECT_EQ(Kestle::GetModuleBase(nullptr, reinterpret_cast<uintptr_t>(&Level3)), base);
    EXPECT_EQ(Kestle::GetModuleBase(nullptr, 0), 0u);
    EXPECT_NE(Kestle::GetModuleInstance(), nullptr);
}

TEST(MessageBoxes, QuietAnswersNoAndHeadlessAnswersTheDefaultButton) {
    const bool wasHeadless = Platform::AreMessageBoxesHeadless();
    Platform::SetMessageBoxesHeadless(true);
    struct Case {
        uint32_t kind;
        int32_t answer;
    } cases[] = {{0, Kestle::kAnswerOk}, {1, Kestle::kAnswerOk},    {2, Kestle::kAnswerYes},
                 {3, Kestle::kAnswerYes}, {4, Kestle::kAnswerRetry}, {9, Kestle::kAnswerOk}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Kestle::ShowMessage("text", "caption", c.kind), c.answer);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "[caption] text\n");
    }
    testing::internal::CaptureStderr();
    Kestle::ShowExceptionMessage("boom");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Exception Caught] boom\n");

    Kestle::SetQuietMessageBoxes(true);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Kestle::AskYesNo("q", "c"), Kestle::kAnswerNo);
    EXPECT_EQ(Kestle::ShowMessage("q", "c", 0), Kestle::kAnswerNo);
    Kestle::ShowExceptionMessage("hidden");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    Kestle::SetQuietMessageBoxes(false);
    Platform::SetMessageBoxesHeadless(wasHeadless);
}

} // namespace

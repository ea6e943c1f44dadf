#include "ostrel/support.h"

#include "ostrel/core/log.h"
#include "ostrel/core/outputformat.h"
#include "ostrel/core/perfcounter.h"
#include "ostrel/core/time.h"

#include "platform/thread/thread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace Ostrel;

namespace {

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

uint32_t g_providedValue = 0;
uint32_t Provided() { return g_providedValue; }

// Gives the event log a fresh format for one test and puts the default back after it.
struct FreshFormat {
    explicit FreshFormat(Log* log) : log(log) {
        format = new OutputFormat();
        log->SetOutputFormat(format);
    }
    ~FreshFormat() {
        log->SetOutputFormat(new OutputFormat());
        OutputFormat::SetCidProvider(nullptr);
        OutputFormat::SetPidProvider(nullptr);
        OutputFormat::SetSProvider(nullptr);
        OutputFormat::SetCoProvider(nullptr);
        OutputFormat::SetTiProvider(nullptr);
    }
    Log* log;
    OutputFormat* format;
};

class CountingFilter : public LogFilter {
public:
    explicit CountingFilter(bool answer) : m_answer(answer) {}
    bool ShouldPrint() override {
        ++asked;
        return m_answer;
    }
    int asked = 0;

private:
    bool m_answer;
};

} // namespace

TEST(Log, EventLinesByLevelThresholdAndSwitches) {
    const std::string tid = Hex(Platform::GetCurrentThreadId());
    struct Case {
        const char* name;
        int32_t threshold;
        int32_t level;
        void (*configure)(OutputFormat&);
        std::string expected; // empty: nothing printed
    };
    const Case cases[] = {
        {"below the threshold", 2, 1, [](OutputFormat&) {}, ""},
        {"info", 2, 2, [](OutputFormat&) {}, "(Info) msg 7"},
        {"debug at threshold 1", 1, 1, [](OutputFormat&) {}, "(Debug) msg 7"},
        {"fatal", 2, 5, [](OutputFormat&) {}, "(Fatal) msg 7"},
        {"level 6 has no level field", 2, 6, [](OutputFormat&) {}, "msg 7"},
        {"level 9 is unknown", 9, 9, [](OutputFormat&) {}, "(Unknown) msg 7"},
        {"error under threshold 5", 5, 4, [](OutputFormat&) {}, ""},
        {"thread and counter", 2, 3,
         [](OutputFormat& f) {
             f.ShowThread(true);
             f.SetLineCounter(true);
         },
         "(Warning|" + tid + ",#:1) msg 7"},
        {"process", 2, 2, [](OutputFormat& f) { f.ShowProcess(true); }, "(Info|P:0) msg 7"},
        {"prefix", 2, 2, [](OutputFormat& f) { f.SetPrefix("MW"); }, "(Info|MW) msg 7"},
        {"indentation", 2, 2, [](OutputFormat& f) { f.AddIndentation(3); }, "(Info)    msg 7"},
        {"indentation capped at 25", 2, 2, [](OutputFormat& f) { f.AddIndentation(40); },
         "(Info) " + std::string(25, ' ') + "msg 7"},
        {"providers missing", 2, 2,
         [](OutputFormat& f) {
             f.ShowS(true);
             f.ShowCid(true);
             f.ShowPid(true);
             f.ShowCo(true);
             f.ShowProviderTime(true);
         },
         "(Info|S:unknown|CID:unknown|PID:unknown|Co:unknown) msg 7"},
        {"providers installed", 2, 2,
         [](OutputFormat& f) {
             g_providedValue = 26;
             OutputFormat::SetCidProvider(Provided);
             OutputFormat::SetPidProvider(Provided);
             OutputFormat::SetSProvider(Provided);
             OutputFormat::SetTiProvider(Provided);
             f.ShowS(true);
             f.ShowCid(true);
             f.ShowPid(true);
             f.ShowProviderTime(true);
         },
         "(Info|Ti:26|S:1a|CID:26|PID:26) msg 7"},
        {"provider answering 0", 2, 2,
         [](OutputFormat& f) {
             g_providedValue = 0;
             OutputFormat::SetCidProvider(Provided);
             f.ShowCid(true);
         },
         "(Info|CID:unknown) msg 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshFormat fresh(Log::GetInstance());
        c.configure(*fresh.format);
        EventLog::ThresholdScope threshold(c.threshold);
        OstrelTest::Capture().Take();
        Log::Print(c.level, "msg %d", 7);
        const auto lines = OstrelTest::Capture().Take();
        if (c.expected.empty()) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], c.expected);
        }
    }
}

TEST(Log, CounterElapsedAndDateFields) {
    FreshFormat fresh(Log::GetInstance());
    fresh.format->SetLineCounter(true);
    OstrelTest::Capture().Take();
    for (int i = 0; i < 3; ++i)
        Log::Print(Log::kInfo, "x");
    fresh.format->SetLineCounter(true);
    Log::Print(Log::kInfo, "x");
    auto lines = OstrelTest::Capture().Take();
    EXPECT_EQ(lines, (std::vector<std::string>{"(Info|#:1) x", "(Info|#:2) x", "(Info|#:3) x", "(Info|#:1) x"}));

    fresh.format->SetLineCounter(false);
    fresh.format->ShowElapsedTime(true);
    fresh.format->ShowDate(true);
    Log::Print(Log::kInfo, "y");
    lines = OstrelTest::Capture().Take();
    ASSERT_EQ(lines.size(), 1u);
    // (Info|Da:YYYY-MM-DD hh:mm:ss|Ti:<n>) y
    EXPECT_EQ(lines[0].rfind("(Info|Da:", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0][13], '-');
    EXPECT_NE(lines[0].find("|Ti:"), std::string::npos);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 3), ") y");
}

TEST(Log, TraceLinesHaveNoHeaderByDefaultAndIndent) {
    TraceLog* trace = TraceLog::GetInstance();
    OstrelTest::Capture().Take();
    trace->Print("plain %s", "trace");
    {
        TraceLog::IndentScope indent(2);
        trace->Printf("indented");
        {
            TraceLog::IndentScope deeper(3);
            trace->Print("deeper");
        }
    }
    trace->Print("back");
    const auto lines = OstrelTest::Capture().Take();
    EXPECT_EQ(lines, (std::vector<std::string>{"plain trace", "  indented", "     deeper", "back"}));
    OutputFormat format;
    format.AddIndentation(3);
    format.RemoveIndentation(5);
    EXPECT_EQ(format.GetIndentation(), 0u);
}

TEST(Log, EchoCopiesEventLinesToTheTraceLog) {
    Log::GetInstance()->SetEcho(true);
    OstrelTest::Capture().Take();
    Log::Print(Log::kWarning, "both %u", 2u);
    Log::GetInstance()->SetEcho(false);
    const auto lines = OstrelTest::Capture().Take();
    EXPECT_EQ(lines, (std::vector<std::string>{"(Warning) both 2", "both 2"}));
}

TEST(Log, WarningsErrorsAndFatalsAreCountedBelowTheThreshold) {
    Time now;
    const int32_t warnings = Log::GetWarningCounter()->GetTotal(now);
    const int32_t errors = Log::GetErrorCounter()->GetTotal(now);
    const int32_t fatals = Log::GetFatalCounter()->GetTotal(now);
    EXPECT_STREQ(Log::GetErrorCounter()->GetName().CStr(), "Error Event");
    {
        EventLog::ThresholdScope threshold(9);
        OstrelTest::Capture().Take();
        Log::Print(Log::kError, "hidden");
        Log::Print(Log::kWarning, "hidden");
        Log::PrintAtLevel(Log::kFatal, "hidden");
        Log::PrintEvent(Log::kInfo, "hidden");
        EXPECT_TRUE(OstrelTest::Capture().Take().empty());
    }
    EXPECT_EQ(Log::GetWarningCounter()->GetTotal(now), warnings + 1);
    EXPECT_EQ(Log::GetErrorCounter()->GetTotal(now), errors + 1);
    EXPECT_EQ(Log::GetFatalCounter()->GetTotal(now), fatals + 1);
}

TEST(Log, LongMessagesRetryInLargerBuffers) {
    const std::string six(6000, 'm');
    OstrelTest::Capture().Take();
    Log::Print(Log::kInfo, "%s", six.c_str());
    auto lines = OstrelTest::Capture().Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "(Info) " + six);

    // The last attempt has 131072 bytes (131071 of room with the terminator).
    const std::string huge(140000, 'h');
    Log::Print(Log::kInfo, "%s", huge.c_str());
    lines = OstrelTest::Capture().Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 131070u);
    EXPECT_EQ(lines[0].rfind("(Info) hhh", 0), 0u);
}

TEST(Log, AFilterThatSaysNoTouchesNothing) {
    auto* filter = new CountingFilter(false);
    Log::GetInstance()->SetFilter(filter);
    // A format that would crash if used.
    OutputFormat* format = Log::GetInstance()->GetOutputFormat();
    OstrelTest::Capture().Take();
    Log::Print(Log::kError, "filtered");
    EXPECT_EQ(filter->asked, 1);
    EXPECT_TRUE(OstrelTest::Capture().Take().empty());
    EXPECT_EQ(format->GetLineCounter(), 0u);
    Log::GetInstance()->SetFilter(new CountingFilter(true));
    Log::Print(Log::kError, "passed");
    EXPECT_EQ(OstrelTest::Capture().Take().size(), 1u);
    Log::GetInstance()->SetFilter(nullptr);
}

TEST(Log, DevicesAreSharedAndDeletedOnce) {
    auto* mine = new OstrelTest::CapturingDevice();
    Log::GetInstance()->SetLogDevice(mine, false);
    TraceLog::GetInstance()->SetLogDevice(mine, false);
    EXPECT_EQ(mine->GetReferenceCount(), 2);
    // The program's device went back to its owner without being deleted.
    EXPECT_EQ(OstrelTest::Capture().GetReferenceCount(), 0);
    Log::Print(Log::kInfo, "to mine");
    EXPECT_EQ(mine->Take(), (std::vector<std::string>{"(Info) to mine"}));

    Log::GetInstance()->SetLogDevice(&OstrelTest::Capture(), true);
    EXPECT_EQ(mine->GetReferenceCount(), 1); // still in the trace log
    TraceLog::GetInstance()->SetLogDevice(&OstrelTest::Capture(), true); // the last reference deletes it (ASan)
    EXPECT_EQ(OstrelTest::Capture().GetReferenceCount(), 2);
    EXPECT_EQ(Log::GetInstance()->GetLogDevice(), &OstrelTest::Capture());
}

TEST(Log, FlagsByName) {
    TraceLog* trace = TraceLog::GetInstance();
    trace->ResetFlags(TraceLog::TRACE_ALWAYS);
    trace->SetFlagsByNames("TRACE_INIT,TRACE_NAT");
    EXPECT_EQ(trace->GetFlags(), 0x40005u);
    EXPECT_TRUE(trace->HasFlags(0x40004));
    EXPECT_TRUE(trace->HasFlags(0));
    EXPECT_FALSE(trace->HasFlags(0x40008));

    OstrelTest::Capture().Take();
    trace->SetFlagsByNames("TRACE_BOGUS");
    EXPECT_EQ(trace->GetFlags(), 0x40005u);
    auto lines = OstrelTest::Capture().Take();
    EXPECT_EQ(lines, (std::vector<std::string>{"(Warning) Ignoring unknown trace flag name \"TRACE_BOGUS\"."}));
    {
        EventLog::ThresholdScope quiet(4);
        trace->SetFlagsByNames("trace_init");
        EXPECT_TRUE(OstrelTest::Capture().Take().empty());
    }
    trace->SetFlagsByNames("D_TRACE_WAIT, TRACE_USER"); // no trimming: " TRACE_USER" is unknown
    EXPECT_EQ(trace->GetFlags(), 0x440005u);
    uint32_t value = 0;
    EXPECT_TRUE(TraceLog::LookupFlag("TRACE_ALL", &value));
    EXPECT_EQ(value, 0x47bfdu);
    EXPECT_TRUE(TraceLog::LookupFlag("D_TRACE_ROUTING", &value));
    EXPECT_EQ(value, 0x80000000u);
    trace->ResetFlags(TraceLog::TRACE_ALWAYS);
    OstrelTest::Capture().Take();
}

TEST(OutputFormat, AFullBufferTakesNoMoreAndStaysTerminated) {
    OutputFormat format;
    format.SetPrefix("ABCDEFGH");
    char buffer[16];
    std::memset(buffer, 'Z', sizeof buffer);
    const size_t capacity = 8;
    format.Clear(buffer, capacity);
    format.Open(buffer, capacity);
    format.AddFields(buffer, capacity);
    EXPECT_STREQ(buffer, "(ABCDEF");
    format.Close(buffer, capacity);
    format.Indent(buffer, capacity);
    va_list none{};
    EXPECT_FALSE(format.AddMessage(buffer, capacity, "never", none));
    EXPECT_EQ(std::strlen(buffer), capacity - 1);
    EXPECT_EQ(buffer[capacity], 'Z');
}

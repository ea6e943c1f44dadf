// The launcher's page paint: the widget demo page (about 20 widgets at 680x440)
// painted into its surface, against the 33 ms frame budget ("paints_per_budget": paints
// that fit in one frame's budget). WrapLabel's layout of 2 KB of text beside one width
// measurement of the same text.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "demopage.h"
#include "platform/gui2d/gui2d.h"
#include "qv/launcher/font.h"
#include "qv/launcher/label.h"
#include "qv/launcher/pagedcomponent.h"
#include "qv/launcher/surface.h"
#include "qv/launcher/uistate.h"

namespace {

constexpr double kFrameBudgetSeconds = 0.033;

// The 2D layer headless, the demo's data folder as the working folder.
struct PageBenchSetup {
    PageBenchSetup()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        folder = std::filesystem::temp_directory_path() / ("bench_launcherpage_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        LauncherDemo::WriteDemoData(folder.string());
        std::filesystem::current_path(folder);
        Platform::Gui2d::Startup();
        qv::launcher::InstallRedrawCounter(&redraw);
    }
    ~PageBenchSetup()
    {
        qv::launcher::InstallRedrawCounter(nullptr);
        Platform::Gui2d::Shutdown();
        std::filesystem::current_path(folder.parent_path());
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    qv::launcher::RedrawCounter redraw;
};

void BM_FullPagePaint(benchmark::State& state)
{
    PageBenchSetup setup;
    qv::launcher::Font defaultFont("Verdana", qv::launcher::Font::kBold, 13, "en");
    qv::launcher::InstallDefaultFont(&defaultFont);
    {
        qv::launcher::PagedComponent window;
        LauncherDemo::DemoPage page;
        window.AddPage(&page);
        window.SwitchToPage("DemoPage");
        qv::launcher::Surface surface(LauncherDemo::kWidth, LauncherDemo::kHeight);
        for (auto _ : state) {
            page.Paint(surface);
            benchmark::DoNotOptimize(surface.GetPixels());
        }
        int widgets = 0;
        for (int i = 0; i < page.GetRoot().Count(); ++i) {
            auto* child = dynamic_cast<qv::launcher::WidgetContainer*>(page.GetRoot().GetAt(i));
            widgets += 1 + (child ? child->Count() : 0);
        }
        state.counters["widgets"] = widgets;
        state.counters["paints_per_budget"] =
            benchmark::Counter(kFrameBudgetSeconds, benchmark::Counter::kIsIterationInvariantRate);
    }
    qv::launcher::InstallDefaultFont(nullptr);
}
BENCHMARK(BM_FullPagePaint)->Unit(benchmark::kMillisecond);

std::u16string TwoKilobytesOfText()
{
    std::u16string text;
    const std::u16string words[] = {u"launcher ", u"patch ", u"terms ", u"of ", u"service ", u"account ",
                                    u"password ", u"country ", u"download ", u"progress\n"};
    for (size_t i = 0; text.size() < 1024; ++i) // 1024 UTF-16 units: 2 KB
        text += words[i % 10];
    text.resize(1024);
    return text;
}

void BM_WrapLabelLayout(benchmark::State& state)
{
    PageBenchSetup setup;
    qv::launcher::Font font("Arial", 0, 14, "en");
    const std::u16string text = TwoKilobytesOfText();
    for (auto _ : state)
        benchmark::DoNotOptimize(qv::launcher::WrapLabel::Wrap(font, text.c_str(), 300));
}
BENCHMARK(BM_WrapLabelLayout)->Unit(benchmark::kMicrosecond);

void BM_WrapLabelPeerOneMeasurement(benchmark::State& state)
{
    PageBenchSetup setup;
    qv::launcher::Font font("Arial", 0, 14, "en");
    const std::u16string text = TwoKilobytesOfText();
    for (auto _ : state)
        benchmark::DoNotOptimize(font.MeasureWidth(text.c_str(), int(text.size())));
}
BENCHMARK(BM_WrapLabelPeerOneMeasurement)->Unit(benchmark::kMicrosecond);

} // namespace

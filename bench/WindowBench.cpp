// Steps per second of the main window's run (Go ... Stop), offscreen, 48 live mivons under the
// E law, against the engine's bare step measured in the same iteration on the same state with the
// same threads as the window's run; with the listing, the plots window or the trails on, and each
// against the run with all of them off; and the time label's cost on the easy square.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include "bench/RatioReporter.h"
#include "core/Global.h"
#include "core/RunLoop.h"
#include "core/ThreadedAccelerations.h"
#include "persistence/ConfigFiles.h"
#include "ui/MainForm.h"
#include "ui/PlotsWindow.h"
#include "ui/Prompts.h"
#include "view/ViewState.h"

namespace {

// CPU time of this thread: the machine may be shared, and a run of a few mivons stays entirely on
// this thread (the offscreen platform paints here too).
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Processor time of the whole process, the workers' included: on a busy machine the work a run
// costs, whatever the wait for a CPU. Under `taskset -c 0` the run has one thread, and this is
// the work of the window against the bare step's alone.
double ProcessSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Wall-clock time, where the window's run spreads each step over threads: this thread's CPU time
// would not hold the whole of it.
double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class SilentPrompts : public Prompts {
public:
    QString OpenFileName(QWidget*) override { return {}; }
    QString SaveFileName(QWidget*) override { return {}; }
    QString ExportFileName(QWidget*, const FileType&) override { return {}; }
    std::optional<int> AskCount(QWidget*, const QString&, const QString&, int, int, int) override { return {}; }
    void Error(QWidget*, const QString& message) override { qWarning("error box: %s", qPrintable(message)); }
    bool Confirm(QWidget*, const QString&, const QString&) override { return false; }
    Answer AskYesNoCancel(QWidget*, const QString&, const QString&) override { return Answer::No; }
    void Information(QWidget*, const QString&, const QString&) override {}
    int ShowModal(QDialog&) override { return QDialog::Rejected; }
};

constexpr std::int32_t StepsPerIteration = 1000;

// 48 mivons on a 4 x 4 x 3 grid, far enough apart to stay finite for many thousand steps.
bool WriteGrid(const std::string& path) {
    SimState state{};
    state.SlotCount = MaxSlots;
    state.Dt = 0.0001L;
    for (int k = 1; k <= MaxSlots; ++k) {
        const int i = (k - 1) % 4, j = ((k - 1) / 4) % 4, l = (k - 1) / 16;
        state.Gravon[k] = 1;
        state.A[k] = 0.5L;
        state.B[k] = 1.5L;
        state.X[k] = (i - 1.5L) * 0.4L;
        state.Y[k] = (j - 1.5L) * 0.4L;
        state.Z[k] = (l - 1.0L) * 0.4L;
    }
    return WriteConfigFile(state, path).Ok();
}

enum class Figure { Grid, EasySquare };

struct Window {
    QTemporaryDir dir;
    SilentPrompts prompts;
    std::unique_ptr<TMainForm> form;
    SimState start;

    // The grid, or the easy square that start-up builds when the start file names a missing file.
    explicit Window(Figure figure) {
        const std::string config = dir.filePath(QStringLiteral("grid.miv")).toStdString();
        const std::string startFile = dir.filePath(QStringLiteral("Start.048")).toStdString();
        if ((figure == Figure::Grid && !WriteGrid(config)) || !WriteFileSafely(startFile, config).Ok())
            qFatal("cannot write the grid");
        Sim = SimState{};
        View = ViewState{};
        form = std::make_unique<TMainForm>(prompts, QString::fromStdString(startFile));
        form->show();
        QApplication::processEvents();
        start = Sim;
    }
};

std::unique_ptr<Window> theWindow;

// One window at a time: both work on the one Sim and View.
Window& TheWindow(Figure figure = Figure::Grid) {
    static Figure shown = Figure::Grid;
    if (!theWindow || shown != figure) {
        theWindow.reset();
        theWindow = std::make_unique<Window>(figure);
        shown = figure;
    }
    return *theWindow;
}

// Presses Go and lets a timer press Stop from the run's pump once `steps` more steps are done.
void RunWindow(TMainForm& form, StepNumber steps) {
    const StepNumber target = Sim.StepCount + steps;
    QTimer stopper;
    stopper.setInterval(0);
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (Sim.StepCount >= target && !Sim.Stopped) form.Go->click();
    });
    stopper.start();
    form.Go->click();
}

// Turns the listing, the plots window and the trails on or off; trails that were on start afresh,
// so that every row with trails draws them from the same first sample on.
void Choose(TMainForm& form, bool listing, bool plots, bool trails) {
    form.ShowList->setChecked(listing);
    if (plots) {
        form.Plots1->trigger();
    } else if (form.Plots()) {
        form.Plots()->close();
    }
    if (form.Trails1->isChecked()) form.Trails1->trigger();
    if (trails) form.Trails1->trigger();
    QApplication::processEvents();
}

// One long run per row, as a user lets it go on: each iteration continues where the last one
// stopped, and the bare steps continue their own copy through the same states.
void BM_WindowRun(benchmark::State& state) {
    Window& window = TheWindow();
    TMainForm& form = *window.form;
    Sim = window.start;
    Choose(form, state.range(0) != 0, state.range(1) != 0, state.range(2) != 0);
    ThreadedAccelerations team(AutomaticThreadCount());
    SimState bare = window.start;
    StepNumber bareSteps = 0;
    double windowSeconds = 0, bareSeconds = 0, windowWork = 0, bareWork = 0;
    for (auto _ : state) {
        const double t0 = WallSeconds(), w0 = ProcessSeconds();
        RunWindow(form, StepsPerIteration);
        windowSeconds += WallSeconds() - t0;
        windowWork += ProcessSeconds() - w0;

        // The same steps on the same states and threads, without the window.
        state.PauseTiming();
        const double b0 = WallSeconds(), bw0 = ProcessSeconds();
        for (std::int32_t n = 1; n <= StepsPerIteration; ++n) {
            benchmark::DoNotOptimize(AdvanceOneStep(bare, LawKind::EGravons, ++bareSteps, &team));
        }
        bareSeconds += WallSeconds() - b0;
        bareWork += ProcessSeconds() - bw0;
        state.ResumeTiming();
    }
    if (Sim.StepCount != bareSteps) state.SkipWithError("the window's run stopped early");
    const double steps = double(state.iterations()) * StepsPerIteration;
    state.SetItemsProcessed(std::int64_t(steps));
    state.counters["window_steps_per_s"] = steps / windowSeconds;
    state.counters["bare_steps_per_s"] = steps / bareSeconds;
    state.counters["window_vs_bare"] = bareSeconds / windowSeconds;
    state.counters["work_window_vs_bare"] = bareWork / windowWork;
    state.counters["threads"] = team.Threads();
}
BENCHMARK(BM_WindowRun)
    ->ArgNames({"listing", "plots", "trails"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 1, 0})
    ->Args({0, 0, 1})
    ->Args({0, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

// The time label's cost on the easy square, where a step is cheapest: the same steps with the
// label following the count and without, alternately in each iteration. counter_on_vs_off is the
// rate with the label over the rate without; the label is shown at the picture's pace, so it
// should stay at 0.9 or above.
void BM_WindowRunTimeLabel(benchmark::State& state) {
    Window& window = TheWindow(Figure::EasySquare);
    TMainForm& form = *window.form;
    form.ShowList->setChecked(state.range(0) != 0);
    double onSeconds = 0, offSeconds = 0;
    for (auto _ : state) {
        for (const bool showTime : {false, true}) {
            state.PauseTiming();
            Sim = window.start;
            Sim.ShowTime = showTime;
            state.ResumeTiming();
            const double t0 = ThreadSeconds();
            RunWindow(form, StepsPerIteration * 20);
            (showTime ? onSeconds : offSeconds) += ThreadSeconds() - t0;
        }
    }
    const double steps = double(state.iterations()) * StepsPerIteration * 20;
    state.SetItemsProcessed(std::int64_t(2 * steps));
    state.counters["off_steps_per_s"] = steps / offSeconds;
    state.counters["on_steps_per_s"] = steps / onSeconds;
    state.counters["counter_on_vs_off"] = offSeconds / onSeconds;
}
BENCHMARK(BM_WindowRunTimeLabel)->ArgName("listing")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);

// The engine alone on `threads` threads (0: as the window chooses), for reference.
void BM_BareStep(benchmark::State& state) {
    Window& window = TheWindow();
    ThreadedAccelerations team(state.range(0) > 0 ? static_cast<int>(state.range(0)) : AutomaticThreadCount());
    SimState sim = window.start;
    std::int32_t n = 0;
    for (auto _ : state) {
        if (n == 20000) {
            sim = window.start;
            n = 0;
        }
        benchmark::DoNotOptimize(AdvanceOneStep(sim, LawKind::EGravons, ++n, &team));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["threads"] = team.Threads();
}
BENCHMARK(BM_BareStep)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The console table, then each window run against the run with everything off. Both are taken
// as a share of the bare step's rate measured beside them, which the machine's other work slows
// as much as the window's; and the same in processor time, which on a busy machine is the steadier
// figure for a run on one thread (taskset -c 0).
class WindowRatios : public RatioReporter {
public:
    void Keep(const Run& run) override {
        const auto share = run.counters.find("window_vs_bare");
        if (share != run.counters.end()) shares_[run.run_name.args] = share->second.value;
        const auto work = run.counters.find("work_window_vs_bare");
        if (work != run.counters.end()) works_[run.run_name.args] = work->second.value;
    }
    void Finalize() override {
        const auto off = shares_.find("listing:0/plots:0/trails:0");
        if (off != shares_.end() && off->second > 0) {
            for (const auto& [args, share] : shares_) {
                char line[128];
                std::snprintf(line, sizeof line, "%-28s %5.3f of the bare step  %6.1f %% of all off", args.c_str(),
                              share, 100 * share / off->second);
                GetOutputStream() << line;
                const auto work = works_.find(args), offWork = works_.find(off->first);
                if (work != works_.end() && offWork != works_.end() && offWork->second > 0) {
                    std::snprintf(line, sizeof line, "   (processor time: %5.3f, %6.1f %%)", work->second,
                                  100 * work->second / offWork->second);
                    GetOutputStream() << line;
                }
                GetOutputStream() << "\n";
            }
        }
        ConsoleReporter::Finalize();
    }

private:
    std::map<std::string, double> shares_;
    std::map<std::string, double> works_;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    WindowRatios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    theWindow.reset();
    return 0;
}

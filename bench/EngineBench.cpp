#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <time.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench/RatioReporter.h"
#include "core/Global.h"
#include "core/Laws.h"
#include "core/NumberText.h"
#include "core/Observables.h"
#include "core/RunLoop.h"
#include "core/ObservableHistory.h"
#include "core/ThreadedAccelerations.h"
#include "core/Timeline.h"
#include "figures/FigureGenerator.h"
#include "persistence/ConfigFiles.h"
#include "persistence/MivonFileRecord.h"
#include "reference/LiteralLaws.h"

namespace {

// 48 live mivons, spread so that no step of the measurement comes near a blow-up, every slot
// with parameters of its own: no partner's exponential can be reused for another.
SimState FullConfiguration() {
    std::mt19937_64 rng(48);
    std::uniform_real_distribution<long double> unit(0.0L, 1.0L);
    SimState sim;
    sim.SlotCount = MaxSlots;
    sim.Dt = 0.0001L;
    sim.AnnDistance = 0.01L;
    for (int k = 1; k <= MaxSlots; ++k) {
        sim.Gravon[k] = 1;
        sim.A[k] = 0.5L + unit(rng);
        sim.B[k] = 0.2L + 2 * unit(rng);
        sim.X[k] = 8 * unit(rng) - 4;
        sim.Y[k] = 8 * unit(rng) - 4;
        sim.Z[k] = 8 * unit(rng) - 4;
        sim.V[k] = unit(rng) - 0.5L;
        sim.U[k] = unit(rng) - 0.5L;
        sim.W[k] = unit(rng) - 0.5L;
        SyncSlot(sim, k);
    }
    return sim;
}

const SimState Start = FullConfiguration();

// Each iteration steps the same starting state, so that every law is measured on one configuration.
void LiteralStep(benchmark::State& state, LawKind law) {
    for (auto _ : state) {
        SimState sim = Start;
        LiteralAdvanceOneStep(sim, law);
        benchmark::DoNotOptimize(sim.X[1]);
    }
}

void SharedPairStep(benchmark::State& state, LawKind law) {
    for (auto _ : state) {
        SimState sim = Start;
        auto fault = AdvanceOneStep(sim, law, 1);
        benchmark::DoNotOptimize(fault);
        benchmark::DoNotOptimize(sim.X[1]);
    }
}

// The first `live` slots of the full configuration live, the others dead.
SimState FirstLive(int live) {
    SimState sim = Start;
    for (int k = live + 1; k <= MaxSlots; ++k) sim.Gravon[k] = 0;
    return sim;
}

// One step from `start` on `threads` threads, the team kept from one iteration to the next.
void StepFromConfiguration(benchmark::State& state, LawKind law, int threads, const SimState& start) {
    ThreadedAccelerations team(threads, StepSharing::Always);
    for (auto _ : state) {
        SimState sim = start;
        auto fault = AdvanceOneStep(sim, law, 1, &team);
        benchmark::DoNotOptimize(fault);
        benchmark::DoNotOptimize(sim.X[1]);
    }
}

// One step on `threads` threads, the team kept from one iteration to the next as a run keeps it,
// always working whatever the live count. Wall-clock time: the work is spread over threads.
void ThreadedStep(benchmark::State& state, LawKind law, int threads, int live) {
    StepFromConfiguration(state, law, threads, FirstLive(live));
}

// The same on a configuration read from a file (KINETARIUM_BENCH_CONFIGURATION), as the batch
// tool runs it: bench/measure-threads.sh names its cloud, so that the tool's gain on two threads
// is set against the step's own on the very same mivons. None when the variable names nothing.
std::optional<SimState> ConfigurationFromEnvironment() {
    const char* path = std::getenv("KINETARIUM_BENCH_CONFIGURATION");
    if (path == nullptr || *path == '\0') return std::nullopt;
    SimState sim;
    sim.SlotCount = MaxSlots;
    if (!ReadConfigFile(sim, path).Ok()) {
        std::fprintf(stderr, "KINETARIUM_BENCH_CONFIGURATION: cannot read %s\n", path);
        return std::nullopt;
    }
    LoadFromRecord(sim);
    return sim;
}

// What else runs on the machine during a batch run.
enum class Load {
    Idle,
    Spinner,  // another process spinning on one CPU
    Twin,     // the same run started at the same time beside it, as a sweep runs them
};

const char* LoadName(Load load) {
    switch (load) {
    case Load::Idle: return "Idle";
    case Load::Spinner: return "Spinner";
    case Load::Twin: return "Twin";
    }
    return "";
}

// A process of the benchmark's own that spins on the last CPU this process may use, for as long
// as the object lives.
class SpinningProcess {
public:
    SpinningProcess() {
        cpu_set_t mask;
        if (sched_getaffinity(0, sizeof mask, &mask) != 0) return;
        int last = -1;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &mask)) last = cpu;
        pid_ = fork();
        if (pid_ == 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(last, &one);
            sched_setaffinity(0, sizeof one, &one);
            for (unsigned long n = 0;; ++n) benchmark::DoNotOptimize(n);
        }
    }
    ~SpinningProcess() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    SpinningProcess(const SpinningProcess&) = delete;
    SpinningProcess& operator=(const SpinningProcess&) = delete;
    bool Running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// A batch run as kinetarium-cli makes it: RunLoop over `steps` steps of the 48 live mivons.
constexpr int BatchSteps = 2000;

void BatchRunOnce(LawKind law, int threads, StepSharing sharing) {
    struct Hooks : RunHooks {
        LawKind law;
        int left = BatchSteps;
        explicit Hooks(LawKind l) : law(l) {}
        LawKind SelectedLaw() override { return law; }
        void StepDone(SimState&) override {}
        void PumpEvents(SimState& sim) override {
            if (--left == 0) sim.Stopped = true;
        }
    } hooks(law);
    SimState sim = Start;
    sim.Stopped = false;
    benchmark::DoNotOptimize(RunLoop(sim, hooks, 0, threads, sharing));
    benchmark::DoNotOptimize(sim.X[1]);
}

// Whole runs, wall-clock: on two threads the run chooses for itself, as the batch tool's does,
// unless `sharing` says to share every step; under a load of its own.
void BatchRun(benchmark::State& state, LawKind law, int threads, StepSharing sharing, Load load) {
    std::unique_ptr<SpinningProcess> spinner;
    if (load == Load::Spinner) {
        spinner = std::make_unique<SpinningProcess>();
        if (!spinner->Running()) {
            state.SkipWithError("no spinning process");
            return;
        }
    }
    for (auto _ : state) {
        if (load == Load::Twin) {
            std::thread twin(BatchRunOnce, law, threads, sharing);
            BatchRunOnce(law, threads, sharing);
            twin.join();
        } else {
            BatchRunOnce(law, threads, sharing);
        }
    }
    state.SetItemsProcessed(state.iterations() * BatchSteps);
}

// What the plots and the stats command measure after every step, on the same 48 live mivons.
void MeasureAll(benchmark::State& state) {
    const SimState sim = Start;
    for (auto _ : state) {
        const Observables o = MeasureObservables(sim);
        benchmark::DoNotOptimize(o.minDistance);
    }
}

// What going back costs at worst: 256 steps replayed from a checkpoint, the longest a history
// keeps up to a million steps, under SE, whose pairs are the dearest.
void Replay256(benchmark::State& state, int threads) {
    const Checkpoint from = TakeCheckpoint(Start, LawKind::SEGravons, CheckpointKind::Start);
    ThreadedAccelerations team(threads, StepSharing::Always);
    SimState sim = Start;
    for (auto _ : state) {
        RestoreCheckpoint(from, sim);
        auto fault = Replay(sim, LawKind::SEGravons, 256, threads > 1 ? &team : nullptr);
        benchmark::DoNotOptimize(fault);
        benchmark::DoNotOptimize(sim.X[1]);
    }
}

// A run of E steps, bare and with what the window records after every step: the timeline (its
// periodic checkpoints included) and the observables into their history. The two runs go side by
// side from the same start, in blocks of steps that alternate, each block timed on this thread's
// CPU clock, so that a busy machine weighs on both alike; the counter is the recorded run's extra
// time in per cent of the bare run's.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void RunERecordedAgainstBare(benchmark::State& state) {
    constexpr int Block = 25;
    SimState bare = Start, recorded = Start;
    Timeline timeline;
    ObservableHistory observables;
    Annihilations pairs;
    timeline.Start(recorded, LawKind::EGravons);
    observables.Add(MeasureRow(recorded, 0));
    double bareSeconds = 0, recordedSeconds = 0;
    StepNumber step = 0;
    const auto bareBlock = [&] {
        for (int i = 1; i <= Block; ++i) {
            auto fault = AdvanceOneStep(bare, LawKind::EGravons, step + i, nullptr, &pairs);
            benchmark::DoNotOptimize(fault);
            bare.StepCount = step + i;
        }
    };
    const auto recordedBlock = [&] {
        for (int i = 1; i <= Block; ++i) {
            auto fault = AdvanceOneStep(recorded, LawKind::EGravons, step + i, nullptr, &pairs);
            benchmark::DoNotOptimize(fault);
            recorded.StepCount = step + i;
            if (pairs.count > 0) timeline.RecordAnnihilations(step + i, pairs);
            timeline.RecordStep(recorded);
            observables.Add(MeasureRow(recorded, step + i));
        }
    };
    bool bareFirst = true;
    for (auto _ : state) {
        // Each goes first every other time, so that neither gains from what the other left behind.
        for (const bool bareNow : {bareFirst, !bareFirst}) {
            const double before = ThreadSeconds();
            bareNow ? bareBlock() : recordedBlock();
            (bareNow ? bareSeconds : recordedSeconds) += ThreadSeconds() - before;
        }
        bareFirst = !bareFirst;
        step += Block;
    }
    state.counters["extra%"] = bareSeconds > 0 ? 100 * (recordedSeconds - bareSeconds) / bareSeconds : 0;
    state.counters["steps"] = static_cast<double>(step);
}

// The recording alone, on a state that does not move: the timeline's step and the observables.
void RecordOnly(benchmark::State& state) {
    SimState sim = Start;
    Timeline timeline;
    ObservableHistory observables;
    timeline.Start(sim, LawKind::EGravons);
    for (auto _ : state) {
        ++sim.StepCount;
        timeline.RecordStep(sim);
        observables.Add(MeasureRow(sim, sim.StepCount));
    }
}

// One listing: A, B and the three positions of 48 slots.
void Listing240(benchmark::State& state) {
    const SimState sim = FullConfiguration();
    std::size_t length = 0;
    for (auto _ : state) {
        for (int k = 1; k <= MaxSlots; ++k)
            for (const SlotValues* column : {&sim.A, &sim.B, &sim.X, &sim.Y, &sim.Z})
                length += NumberToText((*column)[k], '.').size();
        benchmark::DoNotOptimize(length);
    }
}

void RecordEncodeDecode(benchmark::State& state) {
    SimState sim = FullConfiguration();
    SnapshotToRecord(sim);
    for (auto _ : state) {
        const RecordBytes bytes = EncodeRecord(sim.FileRec);
        MivonFileRecord back = DecodeRecord(bytes);
        benchmark::DoNotOptimize(back.X[48]);
    }
}

void RecordFileRoundTrip(benchmark::State& state) {
    SimState sim = FullConfiguration();
    char folder[] = "/tmp/kinetarium-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/round.miv";
    for (auto _ : state) {
        FileStatus written = WriteConfigFile(sim, path);
        FileStatus read = ReadConfigFile(sim, path);
        if (!written.Ok() || !read.Ok()) {
            state.SkipWithError("file round trip failed");
            break;
        }
    }
    std::filesystem::remove_all(folder);
}

// One figure made from its options, as the generator dialog's preview does on every change.
void MakeFigureCase(benchmark::State& state, FigureOptions options) {
    for (auto _ : state) {
        const MadeFigure made = MakeFigure(options);
        benchmark::DoNotOptimize(made.mivons.data());
    }
}

FigureOptions RandomCloud(Extended minDistance) {
    FigureOptions options = DefaultFigureOptions(FigureShape::Random);
    options.minDistance = minDistance;
    return options;
}

struct NamedLaw {
    const char* name;
    LawKind law;
};
constexpr NamedLaw Laws[] = {{"E", LawKind::EGravons},
                             {"P", LawKind::PGravons},
                             {"SE", LawKind::SEGravons},
                             {"SP", LawKind::SPGravons},
                             {"Zero", LawKind::AcceleratZero}};

// Live counts around the one below which a run keeps one thread.
constexpr int CrossoverLive[] = {4, 6, 8, 10, 12, 14, 16, 20, 24};

std::string ThreadedName(int live, int threads, const char* law) {
    return "Live" + std::to_string(live) + "/Threads" + std::to_string(threads) + "/" + law;
}

std::string ConfigurationName(int threads, const char* law) {
    return "Configuration/Threads" + std::to_string(threads) + "/" + law;
}

struct RunMode {
    const char* name;
    int threads;
    StepSharing sharing;
};
constexpr RunMode RunModes[] = {{"Threads1", 1, StepSharing::Adaptive},
                                {"Threads2", 2, StepSharing::Adaptive},
                                {"Threads2Shared", 2, StepSharing::Always}};

std::string RunName(const char* law, Load load, const RunMode& mode) {
    return std::string("Run48/") + law + "/" + LoadName(load) + "/" + mode.name;
}

const bool Registered = [] {
    for (const NamedLaw& l : Laws) {
        benchmark::RegisterBenchmark((std::string("Step48/Literal/") + l.name).c_str(), LiteralStep, l.law)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("Step48/SharedPair/") + l.name).c_str(), SharedPairStep, l.law)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("Observables48", MeasureAll)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Timeline/Replay256/SE/Threads1", Replay256, 1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Timeline/Replay256/SE/Threads2", Replay256, 2)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Timeline/RunE/RecordedAgainstBare", RunERecordedAgainstBare)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(3);
    benchmark::RegisterBenchmark("Timeline/RecordStepAndObservables", RecordOnly)->Unit(benchmark::kMicrosecond);
    // Without interaction there is nothing to share out: the threaded step is the one-thread step.
    for (const NamedLaw& l : Laws) {
        if (l.law == LawKind::AcceleratZero) continue;
        for (int threads : {1, 2})
            benchmark::RegisterBenchmark(ThreadedName(48, threads, l.name).c_str(), ThreadedStep, l.law, threads, 48)
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
    }
    if (static const std::optional<SimState> configuration = ConfigurationFromEnvironment(); configuration) {
        for (const NamedLaw& l : Laws) {
            if (l.law == LawKind::AcceleratZero) continue;
            for (int threads : {1, 2})
                benchmark::RegisterBenchmark(ConfigurationName(threads, l.name).c_str(), StepFromConfiguration, l.law,
                                             threads, *configuration)
                    ->Unit(benchmark::kMicrosecond)
                    ->UseRealTime();
        }
    }
    for (const NamedLaw& l : Laws) {
        if (l.law == LawKind::AcceleratZero) continue;
        for (int live : CrossoverLive)
            for (int threads : {1, 2})
                benchmark::RegisterBenchmark(ThreadedName(live, threads, l.name).c_str(), ThreadedStep, l.law,
                                             threads, live)
                    ->Unit(benchmark::kMicrosecond)
                    ->UseRealTime()
                    ->MinTime(0.2);
    }
    // Whole runs: each law on an idle machine, E under the two loads, where two threads sharing
    // every step show what the run's own choice saves.
    for (const NamedLaw& l : Laws) {
        if (l.law == LawKind::AcceleratZero) continue;
        for (const Load load : {Load::Idle, Load::Spinner, Load::Twin}) {
            if (load != Load::Idle && l.law != LawKind::EGravons) continue;
            for (const RunMode& mode : RunModes) {
                if (load == Load::Idle && mode.sharing == StepSharing::Always) continue;
                benchmark::RegisterBenchmark(RunName(l.name, load, mode).c_str(), BatchRun, l.law, mode.threads,
                                             mode.sharing, load)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->Iterations(1);
            }
        }
    }
    benchmark::RegisterBenchmark("Record/EncodeDecode", RecordEncodeDecode)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Record/FileRoundTrip", RecordFileRoundTrip)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Listing/NumberToText240", Listing240)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Figure/Icosahedron", MakeFigureCase, DefaultFigureOptions(FigureShape::Polyhedron))
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Figure/RandomCloud48", MakeFigureCase, RandomCloud(0.1L))
        ->Unit(benchmark::kMicrosecond);
    // The slowest answer: 45 points fit at this distance, the 46th is refused after all its tries.
    benchmark::RegisterBenchmark("Figure/RandomCloud48Refused", MakeFigureCase, RandomCloud(0.46L))
        ->Unit(benchmark::kMicrosecond);
    return true;
}();

// The console table, then from the times of the same run (medians when repeated): the ratio
// literal/shared-pair per law (CPU times), one thread against two at 48 live mivons (wall-clock
// times), the smallest live count from which two threads stay faster than one, and for whole
// runs the gain of two threads on an idle machine and their time against one thread's under load.
class EngineRatios : public RatioReporter {
public:
    void Keep(const Run& run) override {
        cpuTime_[run.run_name.function_name] = run.GetAdjustedCPUTime();
        realTime_[run.run_name.function_name] = run.GetAdjustedRealTime();
        if (const auto extra = run.counters.find("extra%"); extra != run.counters.end()) runExtra_ = extra->second.value;
    }
    void Finalize() override {
        char line[160];
        for (const NamedLaw& l : Laws) {
            const auto literal = cpuTime_.find(std::string("Step48/Literal/") + l.name);
            const auto shared = cpuTime_.find(std::string("Step48/SharedPair/") + l.name);
            if (literal == cpuTime_.end() || shared == cpuTime_.end() || shared->second <= 0) continue;
            std::snprintf(line, sizeof line, "Step48 %-4s literal/shared-pair: %6.2f x (cpu)\n", l.name,
                          literal->second / shared->second);
            GetOutputStream() << line;
        }
        const auto observables = cpuTime_.find("Observables48");
        const auto stepE = cpuTime_.find("Step48/SharedPair/E");
        if (observables != cpuTime_.end() && stepE != cpuTime_.end() && stepE->second > 0) {
            std::snprintf(line, sizeof line, "Observables48 / Step48 E: %6.2f %% (cpu)\n",
                          100 * observables->second / stepE->second);
            GetOutputStream() << line;
        }
        if (runExtra_) {
            std::snprintf(line, sizeof line,
                          "Run E with the timeline and the observables against bare: %+.2f %% (cpu; budget 4 %%)\n",
                          *runExtra_);
            GetOutputStream() << line;
        }
        const auto recordOnly = cpuTime_.find("Timeline/RecordStepAndObservables");
        if (recordOnly != cpuTime_.end() && stepE != cpuTime_.end() && stepE->second > 0) {
            std::snprintf(line, sizeof line, "Timeline step and observables / Step48 E: %6.2f %% (cpu)\n",
                          100 * recordOnly->second / stepE->second);
            GetOutputStream() << line;
        }
        for (const NamedLaw& l : Laws) {
            const auto one = realTime_.find(ThreadedName(48, 1, l.name));
            const auto two = realTime_.find(ThreadedName(48, 2, l.name));
            if (one == realTime_.end() || two == realTime_.end() || two->second <= 0) continue;
            std::snprintf(line, sizeof line,
                          "Step48 %-4s one thread/two threads: %6.2f x (wall; %.0f us against %.0f us)\n", l.name,
                          one->second / two->second, one->second, two->second);
            GetOutputStream() << line;
        }
        for (const NamedLaw& l : Laws) {
            const auto one = realTime_.find(ConfigurationName(1, l.name));
            const auto two = realTime_.find(ConfigurationName(2, l.name));
            if (one == realTime_.end() || two == realTime_.end() || two->second <= 0) continue;
            std::snprintf(line, sizeof line,
                          "Configuration %-4s one thread/two threads: %6.2f x (wall; %.0f us against %.0f us)\n",
                          l.name, one->second / two->second, one->second, two->second);
            GetOutputStream() << line;
        }
        for (const NamedLaw& l : Laws) {
            int from = 0;  // smallest measured count from which two threads win at every larger one
            bool measured = false;
            for (int live : CrossoverLive) {
                const auto one = realTime_.find(ThreadedName(live, 1, l.name));
                const auto two = realTime_.find(ThreadedName(live, 2, l.name));
                if (one == realTime_.end() || two == realTime_.end()) continue;
                measured = true;
                if (two->second >= one->second)
                    from = 0;
                else if (from == 0)
                    from = live;
            }
            if (!measured) continue;
            if (from == 0)
                std::snprintf(line, sizeof line, "Live   %-4s two threads faster from: not within %d live\n", l.name,
                              CrossoverLive[std::size(CrossoverLive) - 1]);
            else
                std::snprintf(line, sizeof line, "Live   %-4s two threads faster from: %d live (one thread below %d)\n",
                              l.name, from, MinLiveForThreads);
            GetOutputStream() << line;
        }
        for (const NamedLaw& l : Laws) {
            const auto one = realTime_.find(RunName(l.name, Load::Idle, RunModes[0]));
            const auto two = realTime_.find(RunName(l.name, Load::Idle, RunModes[1]));
            if (one == realTime_.end() || two == realTime_.end() || two->second <= 0) continue;
            const double gain = one->second / two->second;
            std::snprintf(line, sizeof line, "Run48  %-4s idle, one thread/two threads: %6.2f x (wall)", l.name, gain);
            GetOutputStream() << line;
            const auto stepOne = realTime_.find(ThreadedName(48, 1, l.name));
            const auto stepTwo = realTime_.find(ThreadedName(48, 2, l.name));
            if (stepOne != realTime_.end() && stepTwo != realTime_.end() && stepTwo->second > 0) {
                const double stepGain = stepOne->second / stepTwo->second;
                std::snprintf(line, sizeof line, ", %5.1f %% of the step's own %.2f x", 100 * gain / stepGain, stepGain);
                GetOutputStream() << line;
            }
            GetOutputStream() << "\n";
        }
        for (const Load load : {Load::Spinner, Load::Twin}) {
            const auto one = realTime_.find(RunName("E", load, RunModes[0]));
            if (one == realTime_.end() || one->second <= 0) continue;
            for (const RunMode& mode : {RunModes[1], RunModes[2]}) {
                const auto other = realTime_.find(RunName("E", load, mode));
                if (other == realTime_.end()) continue;
                std::snprintf(line, sizeof line, "Run48  E    %-7s %-14s time/one thread's: %6.2f (wall)\n",
                              LoadName(load), mode.name, other->second / one->second);
                GetOutputStream() << line;
            }
        }
        ConsoleReporter::Finalize();
    }

private:
    std::map<std::string, double> cpuTime_;
    std::map<std::string, double> realTime_;
    std::optional<double> runExtra_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    EngineRatios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/Global.h"
#include "core/Laws.h"
#include "core/NumberText.h"
#include "core/RunLoop.h"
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

const bool Registered = [] {
    for (const NamedLaw& l : Laws) {
        benchmark::RegisterBenchmark((std::string("Step48/Literal/") + l.name).c_str(), LiteralStep, l.law)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("Step48/SharedPair/") + l.name).c_str(), SharedPairStep, l.law)
            ->Unit(benchmark::kMicrosecond);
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

// The console table, then the ratio literal/shared-pair per law from the CPU times of the same
// run (medians when repeated).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            cpuTime_[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        for (const NamedLaw& l : Laws) {
            const auto literal = cpuTime_.find(std::string("Step48/Literal/") + l.name);
            const auto shared = cpuTime_.find(std::string("Step48/SharedPair/") + l.name);
            if (literal == cpuTime_.end() || shared == cpuTime_.end() || shared->second <= 0) continue;
            char line[96];
            std::snprintf(line, sizeof line, "Step48 %-4s literal/shared-pair: %6.2f x (cpu)\n", l.name,
                          literal->second / shared->second);
            GetOutputStream() << line;
        }
        ConsoleReporter::Finalize();
    }

private:
    std::map<std::string, double> cpuTime_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

#pragma once

// The library's own run of a start record, as the window would do it: the reference the batch
// tool must equal byte for byte.

#include <memory>
#include <optional>
#include <ostream>

#include "CliHarness.h"
#include "core/RunLoop.h"
#include "persistence/MivonFileRecord.h"

namespace clitest {

struct LibraryOverrides {
    std::optional<Extended> dt;
    std::optional<Extended> annDistance;
    std::optional<std::uint8_t> annOn;
};

class StopAfter : public RunHooks {
public:
    StopAfter(LawKind law, StepNumber last) : law_(law), last_(last) {}
    LawKind SelectedLaw() override { return law_; }
    void StepDone(SimState&) override {}
    void PumpEvents(SimState& sim) override {
        if (sim.StepCount >= last_) sim.Stopped = true;
    }

private:
    LawKind law_;
    StepNumber last_;
};

// The batch tool's name of a pair law and the law; test names and failure reports show the name.
struct LawCase {
    const char* name;
    LawKind law;
};
inline void PrintTo(const LawCase& c, std::ostream* os) { *os << c.name; }
inline const LawCase PairLawCases[] = {
    {"e", LawKind::EGravons}, {"p", LawKind::PGravons}, {"se", LawKind::SEGravons}, {"sp", LawKind::SPGravons}};

struct LibraryResult {
    RecordBytes bytes{};
    std::optional<StepFault> fault;
    StepNumber stepCount = 0;
};

// The state a run starts from: the record loaded, with the overrides.
inline std::unique_ptr<SimState> StartInLibrary(const RawRecord& start, const LibraryOverrides& overrides = {}) {
    auto sim = std::make_unique<SimState>();
    sim->SlotCount = MaxSlots;
    sim->FileRec = DecodeRecord(start.Bytes());
    LoadFromRecord(*sim);
    if (overrides.dt) sim->Dt = *overrides.dt;
    if (overrides.annDistance) sim->AnnDistance = *overrides.annDistance;
    if (overrides.annOn) sim->AnnOn = *overrides.annOn;
    return sim;
}

inline LibraryResult RunInLibrary(const RawRecord& start, LawKind law, StepNumber steps,
                                  const LibraryOverrides& overrides = {}) {
    const std::unique_ptr<SimState> sim = StartInLibrary(start, overrides);
    LibraryResult result;
    if (steps > 0) {
        StopAfter hooks(law, steps);
        sim->Stopped = false;
        result.fault = RunLoop(*sim, hooks, 0);
    }
    result.stepCount = sim->StepCount;
    SnapshotToRecord(*sim);
    result.bytes = EncodeRecord(sim->FileRec);
    return result;
}

}  // namespace clitest

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/Global.h"
#include "core/Laws.h"
#include "core/ThreadedAccelerations.h"

// Why a step was refused: it would have made a working value of a live mivon non-finite.
struct StepFault {
    enum class Kind { Coincident, Overflow };
    Kind kind = Kind::Overflow;
    StepNumber step = 0;  // the number the refused step would have had
    int first = 0;          // Coincident: the two slots at one place; Overflow: the first slot hit
    int second = 0;
    std::string Message() const;
};

// The pairs one step annihilated, in the order they formed (lower slot of the outer loop first).
// Each mivon goes with at most one partner, so a step forms at most MaxSlots / 2 pairs.
struct Annihilations {
    struct Pair {
        int first = 0;   // the slot of the outer loop
        int second = 0;  // its partner
    };
    int count = 0;
    std::array<Pair, MaxSlots / 2> pairs{};
};

// One step of a run: integrate every live mivon, commit, annihilate. StepCount is not touched.
// A step that would leave any working value of a live mivon non-finite is not committed: the
// state stays exactly as it was and the fault says why. With a team of threads the accelerations
// are spread over it; the bits are the same. When `annihilated` is given, it receives the step's
// pairs (none for a refused step).
std::optional<StepFault> AdvanceOneStep(SimState& sim, LawKind law, StepNumber stepNumber,
                                        ThreadedAccelerations* team = nullptr,
                                        Annihilations* annihilated = nullptr);

// What a run needs from whoever drives it (the main window, the batch tool, a test).
class RunHooks {
public:
    virtual ~RunHooks() = default;
    // The law in force for the next step.
    virtual LawKind SelectedLaw() = 0;
    // After StepCount was set: time label, drawing, listing.
    virtual void StepDone(SimState& sim) = 0;
    // Before StepDone, for a step that annihilated pairs; StepCount is already the step's number.
    virtual void Annihilated(const SimState& sim, const Annihilations& pairs) {
        (void)sim;
        (void)pairs;
    }
    // Lets pending events run; this is where a stop request arrives.
    virtual void PumpEvents(SimState& sim) = 0;
};

// Runs steps from startCount until Stopped is found true after a step's event pump. When the
// configuration is replaced during the run (ConfigurationReplaced, from the pump or a hook), the
// steps go on from the new configuration's count.
// A refused step sets Stopped and ends the run with its fault; the state is the last good one.
// Up to `threads` (1..MaxStepThreads) share each step's accelerations, where the run measures that
// to be faster than one; their workers live for the run.
std::optional<StepFault> RunLoop(SimState& sim, RunHooks& hooks, StepNumber startCount, int threads = 1,
                                 StepSharing sharing = StepSharing::Adaptive);
// The same on a team that the caller keeps, for a run made of many short parts (a script's calls),
// which would otherwise start and end the workers for each part.
std::optional<StepFault> RunLoop(SimState& sim, RunHooks& hooks, StepNumber startCount, ThreadedAccelerations& team);

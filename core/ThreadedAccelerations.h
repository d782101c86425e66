#pragma once

#include <cstdint>
#include <memory>

#include "core/Global.h"
#include "core/Laws.h"
#include "core/SharingChoice.h"

// The most threads a step uses: beyond four, 48 mivons leave each thread too little to do.
inline constexpr int MaxStepThreads = 4;

// Below this many live mivons a step stays on one thread without measuring. On two quiet cores two
// threads win from about 6 live mivons under E and P and 4 under SE and SP, but below 8 by a
// quarter at most, a gain that a busy machine turns into a loss.
inline constexpr int MinLiveForThreads = 8;

// The CPUs this process may run on (its affinity mask), from 1 to MaxStepThreads.
int AutomaticThreadCount();

enum class StepSharing {
    // A step of enough live mivons is shared whenever that is measured to be faster (SharingChoice).
    Adaptive,
    // Every step of interacting mivons is shared, whatever their number (tests and benchmarks).
    Always,
};

// ComputeAccelerations spread over a team of threads, with the same bits. Each step is cut into
// chunks: rows of the triangle of pairs, whose exponentials, logarithms and sines are the
// expensive part, and then groups of slots, each summing its partners in ascending slot order and
// in the laws' operation order, exactly as the one-thread step does. The threads claim the chunks
// from a shared counter as they come, so a thread that the system has put aside delays nobody:
// the others take its chunks. Each pair's terms and each slot's sum are computed by one thread.
//
// The workers live as long as the object: it belongs to a run, not to a step. Between hand-offs
// they spin for a moment and then sleep, so a stopped or paused run costs no CPU.
class ThreadedAccelerations {
public:
    // threads is held to 1..MaxStepThreads; with 1 no thread is started.
    explicit ThreadedAccelerations(int threads, StepSharing sharing = StepSharing::Adaptive);
    ~ThreadedAccelerations();
    ThreadedAccelerations(const ThreadedAccelerations&) = delete;
    ThreadedAccelerations& operator=(const ThreadedAccelerations&) = delete;

    int Threads() const;
    void Compute(const SimState& sim, LawKind law, Accelerations& out);
    // How many of the steps computed so far were shared.
    std::int64_t SharedSteps() const { return sharedSteps_; }

private:
    class Team;
    std::unique_ptr<Team> team_;  // none with one thread
    StepSharing sharing_;
    SharingChoice choice_;
    // What the choice was measured on: another law or live count is other work.
    LawKind chosenLaw_ = LawKind::AcceleratZero;
    int chosenLive_ = -1;
    std::int64_t sharedSteps_ = 0;
};

#pragma once

#include <memory>

#include "core/Global.h"
#include "core/Laws.h"

// The most threads a step uses: beyond four, 48 mivons leave each thread too little to do.
inline constexpr int MaxStepThreads = 4;

// Below this many live mivons a step stays on one thread. On two quiet cores two threads win from
// about 6 live mivons under E and P and 4 under SE and SP, but below 8 by a quarter at most, a
// gain that a busy machine turns into a loss.
inline constexpr int MinLiveForThreads = 8;

// The CPUs this process may run on (its affinity mask), from 1 to MaxStepThreads.
int AutomaticThreadCount();

// ComputeAccelerations spread over a team of threads, with the same bits. The expensive part, the
// pairs' exponentials, logarithms and sines, is split between the threads by estimated cost; then
// each thread sums the partners of its own slots, in ascending slot order and in the laws'
// operation order, exactly as the one-thread step does. No sum is shared between threads.
//
// The workers live as long as the object: it belongs to a run, not to a step. Between hand-offs
// they spin for a moment and then sleep, so a stopped or paused run costs no CPU.
class ThreadedAccelerations {
public:
    // threads is held to 1..MaxStepThreads; with 1 no thread is started. With fewer than minLive
    // live mivons the caller's thread does the whole step (tests pass 0 to force the team on).
    explicit ThreadedAccelerations(int threads, int minLive = MinLiveForThreads);
    ~ThreadedAccelerations();
    ThreadedAccelerations(const ThreadedAccelerations&) = delete;
    ThreadedAccelerations& operator=(const ThreadedAccelerations&) = delete;

    int Threads() const;
    void Compute(const SimState& sim, LawKind law, Accelerations& out);

private:
    class Team;
    std::unique_ptr<Team> team_;  // none with one thread
    int minLive_;
};

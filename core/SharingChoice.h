#pragma once

#include <chrono>
#include <cstdint>

// Whether a run's steps are shared between its threads or computed on one, chosen from the time
// the steps take. The run measures the mode it is in over a window of steps, tries the other mode
// for a window, and keeps the faster. It holds that choice for a while, twice as long each time
// the same mode wins again, and then measures both anew. A busy machine, where a thread of the
// team waits for a CPU, makes one thread win; a quiet one gives the team its steps back. The
// choice only decides who computes the accelerations, never how: the results are the same bits.
class SharingChoice {
public:
    using Duration = std::chrono::nanoseconds;
    // A window ends once it holds this many steps and this much time. Under load the system
    // hands out the CPUs in slices of a few milliseconds, so a window spans several of them.
    static constexpr int WindowSteps = 8;
    static constexpr Duration WindowTime = std::chrono::milliseconds(20);
    // How long a choice is held before both modes are measured again: the first hold after a
    // switch is short, and each confirmation doubles it, up to the longest. At the longest, the
    // other mode costs at most one window in a hundred.
    static constexpr Duration ShortestHold = std::chrono::milliseconds(100);
    static constexpr Duration LongestHold = std::chrono::milliseconds(2000);

    // Whether the next step is to be shared. A run starts shared.
    bool Shared() const { return shared_; }
    // The step just computed, in the mode that Shared() gave, took this long.
    void Took(Duration time);
    // The work changed (another law or live count): both modes are measured again from now,
    // beginning with the one in force.
    void Restart();

private:
    enum class Phase { Hold, Measure, Try };
    void StartWindow(Phase phase);
    bool WindowFull() const { return steps_ >= WindowSteps && time_ >= WindowTime; }

    bool shared_ = true;
    Phase phase_ = Phase::Measure;
    Duration hold_ = ShortestHold;
    // The window being filled.
    Duration time_{0};
    std::int64_t steps_ = 0;
    // The window of the mode in force, measured just before the other was tried.
    Duration measuredTime_{0};
    std::int64_t measuredSteps_ = 0;
};

#include <chrono>
#include <functional>

#include <gtest/gtest.h>

#include "core/SharingChoice.h"

namespace {

using namespace std::chrono_literals;
using Duration = SharingChoice::Duration;

// What a step costs in each mode at a moment of the run.
struct Costs {
    Duration shared, alone;
};
using Machine = std::function<Costs(Duration now)>;

// The time a run spends in each mode between two moments, and its last mode.
struct Spent {
    Duration shared{0}, alone{0};
    bool lastShared = true;
    Duration Total() const { return shared + alone; }
};

// Drives a choice through the steps of a run on a machine whose costs may change with time, from
// `now` until `until`; returns the time spent in each mode from `from` on.
Spent Drive(SharingChoice& choice, Duration& now, Duration until, const Machine& machine, Duration from = 0s) {
    Spent spent;
    while (now < until) {
        const bool shared = choice.Shared();
        const Costs costs = machine(now);
        const Duration step = shared ? costs.shared : costs.alone;
        if (now >= from) (shared ? spent.shared : spent.alone) += step;
        choice.Took(step);
        now += step;
        spent.lastShared = shared;
    }
    return spent;
}

Machine Steady(Duration shared, Duration alone) {
    return [=](Duration) { return Costs{shared, alone}; };
}

struct SteadyCase {
    const char* name;
    Duration shared, alone;
    bool sharedWins;
};

void PrintTo(const SteadyCase& c, std::ostream* os) {
    *os << c.name;
}

class SharingChoiceOnASteadyMachine : public ::testing::TestWithParam<SteadyCase> {};

// Over a long run the faster mode takes nearly all the time: the slower one only has its short
// trials, at most a window in every longest hold once the choice has settled.
TEST_P(SharingChoiceOnASteadyMachine, TheFasterModeTakesNearlyAllTheTime) {
    const SteadyCase& c = GetParam();
    SharingChoice choice;
    Duration now{0};
    const Spent spent = Drive(choice, now, 20s, Steady(c.shared, c.alone));
    EXPECT_EQ(spent.lastShared, c.sharedWins);
    const Duration slower = c.sharedWins ? spent.alone : spent.shared;
    EXPECT_LT(double(slower.count()) / double(spent.Total().count()), 0.02)
        << "slower mode " << slower.count() << " ns of " << spent.Total().count();
    // Settled: from the fifth second on, the slower mode has one window per longest hold.
    Duration later = now;
    SharingChoice settled = choice;
    const Spent tail = Drive(settled, later, now + 10s, Steady(c.shared, c.alone));
    const Duration tailSlower = c.sharedWins ? tail.alone : tail.shared;
    EXPECT_LE(tailSlower, (10s / SharingChoice::LongestHold + 1) * (SharingChoice::WindowTime + std::max(c.shared, c.alone)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SharingChoiceOnASteadyMachine,
    ::testing::Values(SteadyCase{"QuietMachineSharedTwiceAsFast", 250us, 450us, true},
                      SteadyCase{"BusyMachineSharedTwiceAsSlow", 800us, 450us, false},
                      SteadyCase{"SmallConfigurationSharedSlower", 12us, 10us, false},
                      SteadyCase{"SlowLawSharedFaster", 700us, 1200us, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The machine gets busy and then quiet again: each time the choice follows within a longest hold
// and two windows, and stays.
TEST(SharingChoice, FollowsTheMachineWhenItsLoadChanges) {
    const Duration busyFrom = 5s, quietFrom = 12s;
    const Machine machine = [&](Duration now) {
        return now >= busyFrom && now < quietFrom ? Costs{900us, 450us} : Costs{260us, 450us};
    };
    const Duration followWithin = SharingChoice::LongestHold + 3 * SharingChoice::WindowTime;
    SharingChoice choice;
    Duration now{0};
    Drive(choice, now, busyFrom, machine);
    EXPECT_TRUE(choice.Shared());
    Drive(choice, now, busyFrom + followWithin, machine);
    EXPECT_FALSE(choice.Shared()) << "still shared on the busy machine";
    const Spent busy = Drive(choice, now, quietFrom, machine);
    EXPECT_LT(double(busy.shared.count()) / double(busy.Total().count()), 0.03);
    Drive(choice, now, quietFrom + followWithin, machine);
    EXPECT_TRUE(choice.Shared()) << "not shared again on the quiet machine";
    const Spent quiet = Drive(choice, now, quietFrom + 8s, machine);
    EXPECT_LT(double(quiet.alone.count()) / double(quiet.Total().count()), 0.03);
}

// After other work is announced (another law, another live count), both modes are measured
// within two windows, however long the choice had been held.
TEST(SharingChoice, RestartMeasuresBothModesAtOnce) {
    SharingChoice choice;
    Duration now{0};
    Drive(choice, now, 10s, Steady(300us, 450us));
    ASSERT_TRUE(choice.Shared());
    // The new work is cheaper on one thread: found out within two windows of steps.
    choice.Restart();
    const Duration restartedAt = now;
    Drive(choice, now, restartedAt + 2 * SharingChoice::WindowTime + 1ms, Steady(500us, 300us));
    EXPECT_FALSE(choice.Shared());
    // Without the restart the same change is seen only at the end of the hold.
    SharingChoice held;
    Duration heldNow{0};
    Drive(held, heldNow, 10s, Steady(300us, 450us));
    const Duration changedAt = heldNow;
    Drive(held, heldNow, changedAt + 2 * SharingChoice::WindowTime + 1ms, Steady(500us, 300us));
    EXPECT_TRUE(held.Shared());
}

// A window holds at least a few steps however long each takes: one slow step decides nothing.
TEST(SharingChoice, AWindowHoldsSeveralSteps) {
    SharingChoice choice;
    for (int step = 1; step < SharingChoice::WindowSteps; ++step) {
        choice.Took(50ms);
        EXPECT_TRUE(choice.Shared()) << step;
    }
    choice.Took(50ms);
    EXPECT_FALSE(choice.Shared()) << "one thread is tried once the window is full";
}

}  // namespace

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingCanvas.h"
#include "core/RunLoop.h"
#include "core/Timeline.h"
#include "view/Camera.h"
#include "view/Trails.h"

namespace {

using Kind = RecordingCanvas::Kind;

// Slot `slot` live at (x, 0, z), as the run loop leaves a moved mivon: shown and display points alike.
void PlaceInXZPlane(SimState& sim, int slot, Extended x, Extended z) {
    sim.Gravon[slot] = 1;
    sim.X[slot] = sim.ViewX[slot] = x;
    sim.Z[slot] = sim.ViewZ[slot] = z;
}

struct SamplingCase {
    const char* name;
    std::int64_t interval;
    std::int64_t steps;       // steps 1..steps are offered
    std::size_t expected;     // samples kept
    Extended oldestX;         // the oldest kept sample's x (x is the step number)
};

void PrintTo(const SamplingCase& c, std::ostream* os) { *os << c.name; }

class TrailSampling : public ::testing::TestWithParam<SamplingCase> {};

TEST_P(TrailSampling, KeepsEveryKthStepUpToItsCapacity) {
    const SamplingCase& c = GetParam();
    TrailHistory trails;
    trails.SetInterval(c.interval);
    SimState sim = EmptySim();
    for (std::int64_t step = 1; step <= c.steps; ++step) {
        PlaceInXZPlane(sim, 1, static_cast<Extended>(step), 0);
        trails.Record(sim, step);
    }
    ASSERT_EQ(trails.Count(), c.expected);
    EXPECT_EQ(trails.At(0).x[1], c.oldestX);
    EXPECT_EQ(trails.At(trails.Count() - 1).x[1], static_cast<Extended>(c.steps - c.steps % trails.Interval()));
}

constexpr std::int64_t Cap = static_cast<std::int64_t>(TrailHistory::Capacity);

INSTANTIATE_TEST_SUITE_P(
    Intervals, TrailSampling,
    ::testing::Values(SamplingCase{"EveryStep", 1, 50, 50, 1},
                      SamplingCase{"EveryHundredth", 100, 1050, 10, 100},
                      SamplingCase{"FullRingDropsTheOldest", 3, 3 * (Cap + 5), TrailHistory::Capacity, 3 * 6},
                      SamplingCase{"ZeroIntervalMeansEveryStep", 0, 7, 7, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Slot 1 moved along x at z = 1 through three samples and now stands at x = 0.75.
struct MovedMivon {
    SimState sim = EmptySim();
    TrailHistory trails;
    MovedMivon() {
        trails.SetInterval(1);
        for (int step = 1; step <= 3; ++step) {
            PlaceInXZPlane(sim, 1, 0.25L * (step - 1), 1);
            trails.Record(sim, step);
        }
        PlaceInXZPlane(sim, 1, 0.75L, 1);
    }
};

TEST(DrawTrails, RunsFromTheOldestSampleToTheMivonNowFadingWithAge) {
    MovedMivon m;
    const ViewState view = StartupView();
    RecordingCanvas canvas;
    DrawTrails(m.trails, m.sim, view, canvas);
    // x = 0, 0.25, 0.5 and 0.75 are 0, 15, 30 and 45 pixels right of the centre; z = 1 is 60 below.
    const auto lines = canvas.Only(Kind::Line);
    ASSERT_EQ(canvas.First(Kind::Move), 0);
    EXPECT_EQ(canvas.ops[0].x1, 302);
    EXPECT_EQ(canvas.ops[0].y1, 162);
    ASSERT_EQ(lines.size(), 3u);
    const int ends[] = {317, 332, 347};
    for (std::size_t k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(lines[k].x2, ends[k]) << k;
        EXPECT_EQ(lines[k].y2, 162) << k;
    }
    // Newest in the slot's own colour, each older stretch darker.
    EXPECT_EQ(lines[2].color, TrailColour(1));
    EXPECT_LT(lines[0].color.red, lines[1].color.red);
    EXPECT_LT(lines[1].color.red, lines[2].color.red);
}

// The points are kept in 3D: after a quarter turn about the vertical axis the trail along x
// is seen end on, at the centre column; the samples themselves are unchanged.
TEST(DrawTrails, TurnWithTheView) {
    MovedMivon m;
    ViewState view = StartupView();
    view.Phi = static_cast<Extended>(M_PI) / 2;
    RecordingCanvas canvas;
    DrawTrails(m.trails, m.sim, view, canvas);
    const auto lines = canvas.Only(Kind::Line);
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.x1, 302);
        EXPECT_EQ(line.x2, 302);
        EXPECT_EQ(line.y2, 162);
    }
    EXPECT_EQ(m.trails.At(2).x[1], 0.5L);
}

// No trail for a mivon that is gone; a slot that was gone for a while starts its line afresh.
TEST(DrawTrails, FollowOnlyLiveMivons) {
    SimState sim = EmptySim();
    TrailHistory trails;
    trails.SetInterval(1);
    PlaceInXZPlane(sim, 2, 0, 0);
    PlaceInXZPlane(sim, 3, 1, 1);
    trails.Record(sim, 1);
    sim.Gravon[2] = 0;
    trails.Record(sim, 2);
    sim.Gravon[2] = 1;
    trails.Record(sim, 3);
    sim.Gravon[3] = 0;
    RecordingCanvas canvas;
    DrawTrails(trails, sim, StartupView(), canvas);
    int moves = 0;
    for (const auto& op : canvas.ops) moves += op.kind == Kind::Move;
    EXPECT_EQ(moves, 2);  // sample 1, then again at sample 3 after the gap
    const auto lines = canvas.Only(Kind::Line);
    ASSERT_EQ(lines.size(), 1u);  // sample 3 to the mivon now; slot 3 is gone
    EXPECT_EQ(lines[0].color, TrailColour(2));
}

TEST(TrailColour, NeighboursDiffer) {
    for (int slot = 1; slot < MaxSlots; ++slot) {
        EXPECT_NE(TrailColour(slot), TrailColour(slot + 1)) << slot;
        EXPECT_NE(TrailColour(slot), Lime) << slot;
        EXPECT_NE(TrailColour(slot), Black) << slot;
    }
}

// Going back along a run: the samples of later steps are left out of the drawing, and cut when the
// run goes on from there.
TEST(DrawTrails, EndAtTheStepShown) {
    MovedMivon m;  // samples of steps 1, 2 and 3
    RecordingCanvas upTo2;
    DrawTrails(m.trails, m.sim, StartupView(), upTo2, 2);
    EXPECT_EQ(upTo2.Only(Kind::Line).size(), 2u);  // sample 1 to 2, sample 2 to the mivon now
    m.trails.CutAfter(1);
    ASSERT_EQ(m.trails.Count(), 1u);
    EXPECT_EQ(m.trails.At(0).step, 1);
    m.trails.CutAfter(0);
    EXPECT_EQ(m.trails.Count(), 0u);
}

// Trails made afresh from a timeline hold what trails recorded during the run hold at the same
// step, a change by hand included, and TrailsHold tells when trails recorded so far still do.
TEST(RebuildTrails, HoldWhatTheRunLeftAtTheStep) {
    SimState sim = EmptySim();
    sim.Dt = 0.01L;
    for (int k = 1; k <= 6; ++k) {
        PlaceInXZPlane(sim, k, 0.3L * k, -0.2L * k);
        sim.A[k] = 1;
        sim.B[k] = 0.5L;
        sim.V[k] = sim.VNew[k] = 0.1L * (k % 3);
        sim.XNew[k] = sim.X[k];
        sim.ZNew[k] = sim.Z[k];
    }
    Timeline timeline(TimelineLimits{std::size_t{1} << 26, 16});
    timeline.Start(sim, LawKind::EGravons);
    TrailHistory run;
    run.SetInterval(3);
    run.RecordNow(sim);
    const std::vector<StepNumber> checked = {0, 1, 299, 300, 301, 598, 599, 700};
    std::map<StepNumber, TrailHistory> at;
    at[0] = run;
    for (StepNumber n = 1; n <= 700; ++n) {
        ASSERT_FALSE(AdvanceOneStep(sim, LawKind::EGravons, n));
        sim.StepCount = n;
        timeline.RecordStep(sim);
        if (n == 300) {
            sim.V[2] = sim.VNew[2] = -1;
            timeline.RecordChange(sim, LawKind::EGravons);
        }
        run.Record(sim, n);
        if (std::find(checked.begin(), checked.end(), n) != checked.end()) at[n] = run;
    }
    for (const StepNumber step : checked) {
        TrailHistory made;
        made.SetInterval(3);
        RebuildTrails(made, timeline, step, nullptr);
        const TrailHistory& expected = at[step];
        ASSERT_EQ(made.Count(), expected.Count()) << step;
        for (std::size_t k = 0; k < made.Count(); ++k) {
            ASSERT_EQ(made.At(k).step, expected.At(k).step) << step;
            EXPECT_EQ(made.At(k).x, expected.At(k).x) << step;
            EXPECT_EQ(made.At(k).z, expected.At(k).z) << step;
            EXPECT_EQ(made.At(k).live, expected.At(k).live) << step;
        }
    }
    // The trails at step 700 hold samples 102 to 699: those for 699 too, not those for 698,
    // which begin at 99, nor those for 90.
    EXPECT_TRUE(TrailsHold(run, 700, timeline, 700));
    EXPECT_TRUE(TrailsHold(run, 700, timeline, 699));
    EXPECT_FALSE(TrailsHold(run, 700, timeline, 698));
    EXPECT_FALSE(TrailsHold(run, 700, timeline, 90));
    EXPECT_FALSE(TrailsHold(run, 650, timeline, 660));
    EXPECT_FALSE(TrailsHold(TrailHistory{}, 700, timeline, 700));
}

TEST(TrailHistory, ClearForgetsTheSamples) {
    MovedMivon m;
    m.trails.Clear();
    EXPECT_EQ(m.trails.Count(), 0u);
    RecordingCanvas canvas;
    DrawTrails(m.trails, m.sim, StartupView(), canvas);
    EXPECT_TRUE(canvas.ops.empty());
}

}  // namespace

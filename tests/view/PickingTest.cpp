#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingCanvas.h"
#include "view/Camera.h"
#include "view/PixelCanvas.h"
#include "view/Picking.h"
#include "view/SceneDrawing.h"
#include "ViewTestValues.h"

namespace {


void ShowAt(SimState& sim, int slot, Extended x, Extended y, Extended z) {
    sim.Gravon[slot] = 1;
    sim.ViewX[slot] = x;
    sim.ViewY[slot] = y;
    sim.ViewZ[slot] = z;
}

// Scattered mivons in a cube of the given edge, some of them on one spot and some on one line of
// sight, so that pixels are shared; every third slot stays dead.
void Scatter(SimState& sim, unsigned seed, Extended edge) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> coordinate(-0.5, 0.5);
    for (int slot = 1; slot <= MaxSlots; ++slot) {
        if (slot % 3 == 0) continue;
        ShowAt(sim, slot, edge * coordinate(rng), edge * coordinate(rng), edge * coordinate(rng));
    }
    ShowAt(sim, 40, sim.ViewX[10], sim.ViewY[10], sim.ViewZ[10]);  // one spot: the lower slot, 10
    ShowAt(sim, 41, sim.ViewX[11], sim.ViewY[11] + edge / 8, sim.ViewZ[11]);
}

// The pixels the drawing sets, and a scene to draw them in.
struct PickScene {
    const char* name;
    Extended teta, psi, phi;
    Extended scale;
    Extended shiftX, shiftY;
    void (*place)(SimState&);
};

void PrintTo(const PickScene& s, std::ostream* os) { *os << s.name; }

const PickScene PickScenes[] = {
    {"StartupView", 0, 0, 0, 120, 0, 0, [](SimState& sim) { Scatter(sim, 1, 1.5L); }},
    {"Turned", 0.3L, 0.2L, 0.1L, 120, 0, 0, [](SimState& sim) { Scatter(sim, 2, 1.5L); }},
    {"TurnedZoomedShifted", -1.1L, 2.5L, 0.7L, 310, 17.5L, -8.25L, [](SimState& sim) { Scatter(sim, 3, 0.6L); }},
    {"MirroredByNegativeScale", 1.0L, -0.7L, 2.2L, -150, -40, 12, [](SimState& sim) { Scatter(sim, 4, 1.2L); }},
    // Many mivons a few pixels apart: equal distances to two of them are common.
    {"Crowded", 0.4L, 0.9L, -1.3L, 24, 3, -2, [](SimState& sim) { Scatter(sim, 5, 1.0L); }},
    {"QuarterTurnAboutTheHorizontal", HalfPi, 0, 0, 90, 0, 0, [](SimState& sim) { Scatter(sim, 6, 1.6L); }},
    // Partly beyond the drawing area and beyond the 32-bit range.
    {"FarOut", 0.2L, 0.1L, 0.3L, 2000, 0, 0,
     [](SimState& sim) {
         Scatter(sim, 7, 0.3L);
         ShowAt(sim, 45, 1e12L, 0, 0);
         ShowAt(sim, 46, -1e12L, 0, 1e12L);
     }},
};

// Nearest drawn pixel by Euclidean distance, then the larger depth, then the lower slot: what
// PickSlot must give, worked out from what the drawing stored in ScreenX/ScreenY.
std::optional<int> ExpectedPick(const SimState& sim, const ViewState& drawn, int x, int y, int radius) {
    std::optional<int> best;
    std::int64_t bestSquared = 0;
    Extended bestDepth = 0;
    for (int slot = 1; slot <= MaxSlots; ++slot) {
        if (!sim.Gravon[slot]) continue;
        const std::int64_t dx = std::int64_t{drawn.ScreenX[slot]} - x, dy = std::int64_t{drawn.ScreenY[slot]} - y;
        if (dx * dx > 1'000'000 || dy * dy > 1'000'000) continue;
        const std::int64_t squared = dx * dx + dy * dy;
        if (squared > std::int64_t{radius} * radius) continue;
        const Extended depth = RotatePoint(drawn.RotMatrix, sim.ViewX[slot], sim.ViewY[slot], sim.ViewZ[slot]).ry;
        if (!best || squared < bestSquared || (squared == bestSquared && depth > bestDepth)) {
            best = slot;
            bestSquared = squared;
            bestDepth = depth;
        }
    }
    return best;
}

class PickAgainstDrawingTest : public ::testing::TestWithParam<PickScene> {
protected:
    void SetUp() override {
        const PickScene& s = GetParam();
        view = TurnedView(s.teta, s.psi, s.phi, s.scale, s.shiftX, s.shiftY);
        s.place(sim);
        DrawMivons(sim, view, canvas, Area);
    }
    SimState sim = EmptySim();
    ViewState view;
    PixelCanvas canvas{Area.width, Area.height};
};

TEST_P(PickAgainstDrawingTest, EveryLitPixelPicksAMivonDrawnThereByTheTieRule) {
    int lit = 0;
    for (int y = 0; y < Area.height; ++y)
        for (int x = 0; x < Area.width; ++x) {
            if (canvas.Pixel(x, y) != Lime) continue;
            ++lit;
            const std::optional<int> picked = PickSlot(view, sim, x, y);
            ASSERT_TRUE(picked) << x << ", " << y;
            EXPECT_EQ(view.ScreenX[*picked], x) << "slot " << *picked;
            EXPECT_EQ(view.ScreenY[*picked], y) << "slot " << *picked;
            EXPECT_EQ(picked, ExpectedPick(sim, view, x, y, 0)) << x << ", " << y;
        }
    EXPECT_GT(lit, 10);
}

// Every pixel within 10 of a lit one, and every fifth row and column elsewhere.
std::vector<std::pair<int, int>> PixelsWorthAsking(const PixelCanvas& canvas) {
    std::vector<char> near(static_cast<std::size_t>(canvas.Width() * canvas.Height()), 0);
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x) {
            if (canvas.Pixel(x, y) != Lime) continue;
            for (int ny = y - 10; ny <= y + 10; ++ny)
                for (int nx = x - 10; nx <= x + 10; ++nx)
                    if (canvas.Contains(nx, ny)) near[static_cast<std::size_t>(ny * canvas.Width() + nx)] = 1;
        }
    std::vector<std::pair<int, int>> asked;
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x)
            if (near[static_cast<std::size_t>(y * canvas.Width() + x)] || (x % 5 == 0 && y % 5 == 0))
                asked.emplace_back(x, y);
    return asked;
}

TEST_P(PickAgainstDrawingTest, EveryPixelPicksTheNearestDrawnMivonWithinTheRadius) {
    int picked = 0;
    for (const int radius : {DefaultPickRadius, 0, 9}) {
        for (const auto& [x, y] : PixelsWorthAsking(canvas)) {
            const std::optional<int> got =
                radius == DefaultPickRadius ? PickSlot(view, sim, x, y) : PickSlot(view, sim, x, y, radius);
            ASSERT_EQ(got, ExpectedPick(sim, view, x, y, radius)) << x << ", " << y << " radius " << radius;
            picked += got.has_value();
        }
    }
    EXPECT_GT(picked, 100);
}

TEST_P(PickAgainstDrawingTest, MivonPixelIsWhereTheDrawingPutsEachSlot) {
    for (int slot = 1; slot <= MaxSlots; ++slot) {
        const auto pixel = MivonPixel(view, sim, slot);
        if (!sim.Gravon[slot]) {
            EXPECT_FALSE(pixel) << slot;
            continue;
        }
        ASSERT_TRUE(pixel) << slot;
        EXPECT_EQ(*pixel, std::make_pair(view.ScreenX[slot], view.ScreenY[slot])) << slot;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, PickAgainstDrawingTest, ::testing::ValuesIn(PickScenes),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ the tie rule by hand

struct Mivon {
    int slot;
    Extended x, y, z;
};

struct TieCase {
    const char* name;
    Extended teta, scale;
    std::vector<Mivon> mivons;
    int clickX, clickY;  // from the centre (302, 102)
    std::optional<int> expected;
};

void PrintTo(const TieCase& c, std::ostream* os) { *os << c.name; }

// At scale 120 a model unit is 60 pixels; with all angles zero a larger y is nearer the viewer.
const TieCase TieCases[] = {
    {"OneSpotTheLargerYIsNearer", 0, 120, {{2, 0.5L, -0.1L, 0}, {5, 0.5L, 0.4L, 0}, {9, 0.5L, 0.2L, 0}}, 30, 0, 5},
    {"OneSpotOneDepthTheLowerSlot", 0, 120, {{12, 0.5L, 0.3L, 0}, {11, 0.5L, 0.3L, 0}, {30, 0.5L, 0.3L, 0}}, 30, 0,
     11},
    // The mirror of a negative scale is a half turn in the screen's plane: y still faces the viewer.
    {"NegativeScaleKeepsTheSide", 0, -120, {{2, 0.5L, -0.1L, 0}, {5, 0.5L, 0.4L, 0}}, -30, 0, 5},
    // A quarter turn about the screen's horizontal puts the model's -z towards the viewer.
    {"QuarterTurnNegativeZIsNearer", HalfPi, 120, {{3, 0, 0.2L, 0.5L}, {4, 0, 0.2L, -0.5L}}, 0, 12, 4},
    {"NearerPixelBeatsNearerDepth", 0, 120, {{1, 0.05L, 0.9L, 0}, {2, 0, -0.9L, 0}}, 1, 0, 2},
    {"EqualDistancesTheNearerDepth", 0, 120, {{1, -0.05L, -0.2L, 0}, {2, 0.05L, 0.7L, 0}}, 0, 0, 2},
    {"EqualDistancesAndDepthsTheLowerSlot", 0, 120, {{7, 0.05L, 0.2L, 0}, {6, -0.05L, 0.2L, 0}}, 0, 0, 6},
    // 3 across and 3 down is 4.24 pixels: outside a radius of 4, while 4 straight across is inside.
    {"DiagonalBeyondTheRadius", 0, 120, {{1, 0.05L, 0, 0.05L}}, 0, 0, std::nullopt},
    {"StraightAtTheRadius", 0, 120, {{1, 0.0666666666666666L, 0, 0}}, 0, 0, 1},
    {"ZeroScalePicksNothing", 0, 0, {{1, 0, 0, 0}}, 0, 0, std::nullopt},
};

class PickTieTest : public ::testing::TestWithParam<TieCase> {};

TEST_P(PickTieTest, PicksTheExpectedSlot) {
    const TieCase& c = GetParam();
    SimState sim = EmptySim();
    ViewState view = StartupView();
    view.Teta = c.teta;
    view.Scale = c.scale;
    for (const Mivon& m : c.mivons) ShowAt(sim, m.slot, m.x, m.y, m.z);
    EXPECT_EQ(PickSlot(view, sim, 302 + c.clickX, 102 + c.clickY), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PickTieTest, ::testing::ValuesIn(TieCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ what is never picked

class PickNothingTest : public ::testing::Test {
protected:
    void SetUp() override { ShowAt(sim, 1, 0, 0, 0); }  // at the centre, (302, 102)
    bool AnythingPickedNearTheCentre() const {
        for (int y = 90; y <= 114; ++y)
            for (int x = 290; x <= 314; ++x)
                if (PickSlot(view, sim, x, y)) return true;
        return false;
    }
    SimState sim = EmptySim();
    ViewState view = StartupView();
};

TEST_F(PickNothingTest, TheLiveMivonAloneIsPickedAtTheCentre) {
    EXPECT_EQ(PickSlot(view, sim, 302, 102), 1);
    EXPECT_TRUE(AnythingPickedNearTheCentre());
}

TEST_F(PickNothingTest, ADeadSlotIsNeverPicked) {
    sim.Gravon[1] = 0;
    EXPECT_FALSE(AnythingPickedNearTheCentre());
}

TEST_F(PickNothingTest, SlotsBeyondSlotCountAreNeverPicked) {
    sim.SlotCount = 0;
    EXPECT_FALSE(AnythingPickedNearTheCentre());
    EXPECT_FALSE(MivonPixel(view, sim, 1));
}

TEST_F(PickNothingTest, NothingInSpiralMode) {
    sim.SpiralMode = true;
    EXPECT_FALSE(AnythingPickedNearTheCentre());
    EXPECT_FALSE(MivonPixel(view, sim, 1));
}

TEST_F(PickNothingTest, NothingAtZeroOrNonFiniteScale) {
    for (const Extended scale : {Extended{0}, -Extended{0}, std::numeric_limits<Extended>::infinity(),
                                 std::numeric_limits<Extended>::quiet_NaN()}) {
        view.Scale = scale;
        EXPECT_FALSE(AnythingPickedNearTheCentre()) << static_cast<double>(scale);
    }
}

TEST_F(PickNothingTest, NothingWithANegativeRadius) { EXPECT_FALSE(PickSlot(view, sim, 302, 102, -1)); }

TEST_F(PickNothingTest, NonFiniteDisplayPointsAreNeverPicked) {
    const Extended inf = std::numeric_limits<Extended>::infinity();
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    // Turned a little, so that every coordinate reaches the screen.
    view.Teta = 0.3L;
    view.Psi = 0.2L;
    view.Phi = 0.1L;
    for (const Mivon& m : {Mivon{1, nan, 0, 0}, Mivon{1, 0, inf, 0}, Mivon{1, 0, 0, -inf}, Mivon{1, inf, -inf, 0}}) {
        ShowAt(sim, m.slot, m.x, m.y, m.z);
        EXPECT_FALSE(AnythingPickedNearTheCentre());
        for (const int x : {0, 604})
            for (const int y : {0, 203}) EXPECT_FALSE(PickSlot(view, sim, x, y, 1000)) << x << ", " << y;
    }
}

}  // namespace

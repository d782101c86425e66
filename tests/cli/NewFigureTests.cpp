// `new` with the figure options: the file holds what the library's generator makes of the same
// options, and every unusable combination is a usage error that writes nothing.

#include <gtest/gtest.h>

#include <memory>

#include "CliHarness.h"
#include "figures/FigureGenerator.h"

using namespace clitest;

namespace {

// One successful `new` run. expected is the FigureOptions the generator is given to build the
// reference file.
struct FigureCase {
    const char* name;
    std::vector<std::string> args;  // after "new OUT"
    FigureOptions expected;
};

void PrintTo(const FigureCase& c, std::ostream* os) { *os << c.name; }

// Builds the reference bytes from a fresh state with all MaxSlots slots. A true result from
// GenerateFigure marks a refusal; it returns "refused", which can never equal a file of RecordSize
// bytes, so the comparison fails.
std::string GeneratedBytes(const FigureOptions& options) {
    auto sim = std::make_unique<SimState>();
    sim->SlotCount = MaxSlots;
    if (GenerateFigure(*sim, options)) return "refused";
    SnapshotToRecord(*sim);
    const RecordBytes bytes = EncodeRecord(sim->FileRec);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Runs "new figure.miv" followed by the given options.
Outcome RunNew(const TempFolder& f, const std::vector<std::string>& options) {
    // The output is always figure.miv in the folder. Tests check for it by that name.
    std::vector<std::string> args{"new", f.Path("figure.miv").string()};
    args.insert(args.end(), options.begin(), options.end());
    return RunCli(args, f);
}

// Starts from the shape's defaults and changes only what a case sets. Captureless lambdas convert
// to this function pointer.
FigureOptions Figure(FigureShape shape, void (*change)(FigureOptions&) = nullptr) {
    FigureOptions options = DefaultFigureOptions(shape);
    if (change) change(options);
    return options;
}

class NewFigure : public ::testing::TestWithParam<FigureCase> {};

}  // namespace

// Success means exit 0 with an empty standard error and exactly one record. That record must hold
// the same bytes the generator makes from the expected options.
TEST_P(NewFigure, WritesWhatTheGeneratorMakes) {
    TempFolder f;
    const Outcome outcome = RunNew(f, GetParam().args);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    const std::string written = ReadFile(f.Path("figure.miv"));
    ASSERT_EQ(written.size(), RecordSize);
    // EXPECT_TRUE on == reports a mismatch without printing two binary records of RecordSize bytes
    // each.
    EXPECT_TRUE(written == GeneratedBytes(GetParam().expected));
}

// The cases without --figure expect Square, so that is the default figure. --spin sets Spin motion
// with its angular speed, and --speed sets Random motion. --A 3 followed by --A-even 2.5 ends with
// aOdd 3 and aEven 2.5. 18446744073709551615 is 2^64−1, the largest seed taken.
INSTANTIATE_TEST_SUITE_P(
    Figures, NewFigure,
    ::testing::Values(
        FigureCase{"SquareByName", {"--figure", "square"}, Figure(FigureShape::Square)},
        FigureCase{"RingDefaults", {"--figure", "ring"}, Figure(FigureShape::Ring)},
        FigureCase{"RingEverything",
                   {"--figure", "ring", "--count", "7", "--radius", "2", "--A-odd", "4", "--A-even", "6", "--B", "1",
                    "--spin", "0.5", "--dt", "0.001", "--ann", "on", "--ann-distance", "0.05"},
                   Figure(FigureShape::Ring,
                          [](FigureOptions& o) {
                              // The comma operator chains these assignments into a single
                              // statement.
                              o.count = 7, o.radius = 2, o.aOdd = 4, o.aEven = 6, o.b = 1;
                              o.motion = FigureMotion::Spin, o.angularSpeed = 0.5L;
                              o.dt = 0.001L, o.annOn = true, o.annDistance = 0.05L;
                          })},
        FigureCase{"DodecahedronWithOneA",
                   {"--figure", "polyhedron", "--count", "20", "--radius", "0.75", "--A", "3", "--A-even", "2.5"},
                   Figure(FigureShape::Polyhedron,
                          [](FigureOptions& o) { o.count = 20, o.radius = 0.75L, o.aOdd = 3, o.aEven = 2.5L; })},
        FigureCase{"LatticeSpacing", {"--figure", "lattice", "--count", "8", "--spacing", "0.25"},
                   Figure(FigureShape::Lattice, [](FigureOptions& o) { o.count = 8, o.spacing = 0.25L; })},
        FigureCase{"RandomSeeded",
                   {"--figure", "random", "--count", "30", "--radius", "1.5", "--seed", "18446744073709551615",
                    "--min-distance", "0.2", "--speed", "0.3"},
                   Figure(FigureShape::Random,
                          [](FigureOptions& o) {
                              o.count = 30, o.radius = 1.5L, o.seed = 18446744073709551615ull, o.minDistance = 0.2L;
                              o.motion = FigureMotion::Random, o.speed = 0.3L;
                          })},
        FigureCase{"SquareSentOffWithASeed", {"--speed", "1", "--seed", "9"},
                   Figure(FigureShape::Square,
                          [](FigureOptions& o) { o.motion = FigureMotion::Random, o.speed = 1, o.seed = 9; })}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// One refused combination of figure options. reason is text that the first line of standard error
// must contain.
struct NewUsageCase {
    const char* name;
    std::vector<std::string> args;  // after "new OUT"
    const char* reason;
};

// Test names and failure reports show the case by its name.
void PrintTo(const NewUsageCase& c, std::ostream* os) { *os << c.name; }

// The parameter is a NewUsageCase.
class NewUsageErrors : public ::testing::TestWithParam<NewUsageCase> {};

}  // namespace

// Each refusal exits 2 with its reason on the first line, is followed somewhere by a usage line,
// and leaves no figure.miv.
TEST_P(NewUsageErrors, ExitTwoWithTheReasonOnOneLineAndNoFile) {
    TempFolder f;
    const Outcome outcome = RunNew(f, GetParam().args);
    EXPECT_EQ(outcome.exitCode, 2);
    // When standard error holds no newline, find returns npos and substr keeps all of it.
    const std::string firstLine = outcome.err.substr(0, outcome.err.find('\n'));
    EXPECT_NE(firstLine.find(GetParam().reason), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("usage: kinetarium-cli"), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(f.Path("figure.miv")));
}

// Counts run from 1 to 48, a polyhedron takes only 4, 6, 8, 12 or 20, and the default square only
// 4. Radius, spacing and min-distance each apply only to some figures. A seed needs random
// placement or --speed, so a ring at rest refuses it. --spin and --speed exclude each other. A
// min-distance of 1 leaves too few of the 48 points room.
INSTANTIATE_TEST_SUITE_P(
    Combinations, NewUsageErrors,
    ::testing::Values(
        NewUsageCase{"CountZero", {"--figure", "ring", "--count", "0"}, "between 1 and 48"},
        NewUsageCase{"CountFortyNine", {"--figure", "random", "--count", "49"}, "between 1 and 48"},
        NewUsageCase{"CountNotANumber", {"--figure", "ring", "--count", "many"}, "--count"},
        NewUsageCase{"CountHexadecimal", {"--figure", "ring", "--count", "0x10"},
                     "--count: expected a whole number, not '0x10'"},
        NewUsageCase{"PolyhedronOfSeven", {"--figure", "polyhedron", "--count", "7"}, "4, 6, 8, 12 or 20"},
        NewUsageCase{"SquareOfFive", {"--count", "5"}, "4 mivons"},
        NewUsageCase{"RadiusZero", {"--figure", "ring", "--radius", "0"}, "radius must be positive"},
        NewUsageCase{"RadiusNegative", {"--figure", "polyhedron", "--radius", "-2"}, "radius must be positive"},
        NewUsageCase{"SpacingNegative", {"--figure", "lattice", "--spacing", "-0.5"}, "spacing must be positive"},
        NewUsageCase{"RadiusOfALattice", {"--figure", "lattice", "--radius", "2"}, "--radius applies to"},
        NewUsageCase{"SpacingOfARing", {"--figure", "ring", "--spacing", "2"}, "--spacing applies to the lattice"},
        NewUsageCase{"MinDistanceOfASquare", {"--min-distance", "0.1"}, "--min-distance applies to the random"},
        NewUsageCase{"SeedAtRest", {"--figure", "ring", "--seed", "4"}, "--seed applies to"},
        NewUsageCase{"NegativeSeed", {"--figure", "random", "--seed", "-1"}, "is not a seed"},
        NewUsageCase{"SeedBeyondSixtyFourBits", {"--figure", "random", "--seed", "18446744073709551616"},
                     "is not a seed"},
        NewUsageCase{"SpinAndSpeed", {"--spin", "1", "--speed", "1"}, "excludes"},
        NewUsageCase{"NegativeSpeed", {"--speed", "-1"}, "speed must not be negative"},
        NewUsageCase{"CommaInRadius", {"--figure", "ring", "--radius", "1,5"}, "'1,5' is not a valid floating point"},
        NewUsageCase{"UnknownFigure", {"--figure", "cube"}, "--figure"},
        NewUsageCase{"AnnMaybe", {"--ann", "maybe"}, "--ann"},
        NewUsageCase{"CloudTooDense", {"--figure", "random", "--min-distance", "1"}, "of the 48 points fit"}),
    [](const auto& info) { return std::string(info.param.name); });

// The help for new must name the figure flag, the polyhedron figure and every option that shapes a
// figure.
TEST(NewFigureHelp, NamesTheFiguresAndTheirOptions) {
    TempFolder f;
    const Outcome outcome = RunCli({"new", "--help"}, f);
    EXPECT_EQ(outcome.exitCode, 0);
    for (const char* word : {"--figure", "polyhedron", "--count", "--radius", "--spacing", "--min-distance", "--seed",
                             "--A-odd", "--A-even", "--spin", "--speed", "--dt", "--ann-distance", "--ann"})
        EXPECT_NE(outcome.out.find(word), std::string::npos) << word;
}

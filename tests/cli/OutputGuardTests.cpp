// The batch tool never destroys a file: outputs are checked before the first step, a trajectory
// never lands on the input or the result, streams are written to and never replaced.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "CliHarness.h"
#include "LibraryRun.h"

using namespace clitest;

namespace {

// The folder every case starts from: an input, a JSON form of it, outputs that must survive, a
// directory, a read-only folder, a read-only file and a FIFO.
void PrepareGuardedFolder(const TempFolder& f) {
    // The folder is shared before anything is created in it. This lets the unprivileged cases
    // reach its files and be refused only where a permission says so.
    f.ShareWithEveryone();
    ThreeMivons().Save(f.Path("good.miv"));
    // The JSON copy is made by the tool's own export, so the import cases start from a file the
    // tool accepts.
    ASSERT_EQ(RunCli({"export", f.Path("good.miv").string(), "-o", f.Path("good.json").string()}, f).exitCode, 0);
    WriteFile(f.Path("out.miv"), "keep me");
    WriteFile(f.Path("locked.miv"), "keep me");
    // Read-only bits on locked.miv; cases marked unprivileged must be refused when they try to
    // write it.
    fs::permissions(f.Path("locked.miv"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directory(f.Path("adir"));
    fs::create_directory(f.Path("ro"));
    // old.miv must be created before ro is locked below, since a new file needs write permission
    // on its folder.
    WriteFile(f.Path("ro/old.miv"), "keep me");
    fs::permissions(f.Path("ro/old.miv"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(f.Path("ro"), ReadOnlyFolder);
    // The FIFO must still be a FIFO at the end (see the last check of the test); any replacement
    // by a regular file fails it.
    ASSERT_EQ(mkfifo(f.Path("pipe").c_str(), 0666), 0);
}

// One refused output: the command to run, the name and message the error must carry, and whether
// the run drops privileges.
struct RefusedOutputCase {
    const char* name;
    std::vector<std::string> args;  // "@x" stands for the path of x in the test's folder
    const char* file;               // the name the message must carry
    // Checked as the text after "': ", e.g. "...adir': File access denied".
    const char* message;
    bool unprivileged;              // permissions must apply, also when the tests run as root
};

// gtest prints the case by its name in failure output instead of dumping the struct.
void PrintTo(const RefusedOutputCase& c, std::ostream* os) { *os << c.name; }

class RefusedOutput : public ::testing::TestWithParam<RefusedOutputCase> {};

// Appends extra after the fixed arguments, e.g. Run({"-o", "@adir"}) gives run @good.miv --law e
// --steps EndlessSteps --quiet -o @adir.
std::vector<std::string> Run(std::vector<std::string> extra) {
    std::vector<std::string> args{"run", "@good.miv", "--law", "e", "--steps", EndlessSteps, "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// Same layout as Run, with the stats command, whose -o names the table.
std::vector<std::string> Stats(std::vector<std::string> extra) {
    std::vector<std::string> args{"stats", "@good.miv", "--law", "e", "--steps", EndlessSteps, "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

}  // namespace

TEST_P(RefusedOutput, BeforeTheFirstStepWithExitOneAndNothingWritten) {
    const RefusedOutputCase& c = GetParam();
    TempFolder f;
    PrepareGuardedFolder(f);
    // Snapshots taken before the run: the folder's names and the input's bytes.
    const std::vector<std::string> before = f.Names();
    const std::string input = ReadFile(f.Path("good.miv"));

    // The options pass the case's unprivileged flag; the second member is left empty here, while
    // TrajectoryOverInputOrResult gives the folder's root there so that relative names resolve.
    const Outcome outcome = RunCli(Expand(c.args, f), f, {c.unprivileged, {}});
    EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
    EXPECT_NE(outcome.err.find(c.file), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(std::string("': ") + c.message), std::string::npos) << outcome.err;
    // Comparing the whole listing catches any new output or temporary file left in the folder.
    EXPECT_EQ(f.Names(), before);
    // A file written inside adir would not change the folder's own listing, so adir is checked on
    // its own.
    EXPECT_TRUE(fs::is_empty(f.Path("adir")));
    EXPECT_EQ(ReadFile(f.Path("good.miv")), input);
    EXPECT_EQ(ReadFile(f.Path("out.miv")), "keep me");
    EXPECT_EQ(ReadFile(f.Path("locked.miv")), "keep me");
    // Only old.miv may be in ro; no new or temporary file may appear there.
    EXPECT_EQ(NamesIn(f.Path("ro")), std::vector<std::string>{"old.miv"});
    EXPECT_TRUE(fs::is_fifo(f.Path("pipe")));
}

// Missing folders and a path under a regular file must give "Invalid filename"; directories and
// permission cases give "File access denied". Only the permission cases run unprivileged. The name
// lambda makes each case's name the test's suffix, so names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOutput,
    ::testing::Values(
        RefusedOutputCase{"RunResultIsADirectory", Run({"-o", "@adir"}), "adir", "File access denied", false},
        RefusedOutputCase{"RunTrajectoryIsADirectory", Run({"-o", "@new.miv", "--trajectory", "@adir"}), "adir",
                          "File access denied", false},
        RefusedOutputCase{"RunResultInAMissingFolder", Run({"-o", "@missing/new.miv"}), "missing/new.miv",
                          "Invalid filename", false},
        RefusedOutputCase{"RunTrajectoryInAMissingFolder",
                          Run({"-o", "@new.miv", "--trajectory", "@missing/run.xyz"}), "missing/run.xyz",
                          "Invalid filename", false},
        RefusedOutputCase{"RunResultUnderAFile", Run({"-o", "@good.miv/new.miv"}), "good.miv/new.miv",
                          "Invalid filename", false},
        RefusedOutputCase{"RunResultInAReadOnlyFolder", Run({"-o", "@ro/new.miv"}), "ro/new.miv",
                          "File access denied", true},
        RefusedOutputCase{"RunResultOverAReadOnlyFileInAReadOnlyFolder", Run({"-o", "@ro/old.miv"}), "ro/old.miv",
                          "File access denied", true},
        RefusedOutputCase{"RunTrajectoryInAReadOnlyFolder", Run({"-o", "@new.miv", "--trajectory", "@ro/run.xyz"}),
                          "ro/run.xyz", "File access denied", true},
        RefusedOutputCase{"RunResultOverAReadOnlyFile", Run({"-o", "@locked.miv"}), "locked.miv",
                          "File access denied", true},
        RefusedOutputCase{"StatsTableIsADirectory", Stats({"-o", "@adir"}), "adir", "File access denied", false},
        RefusedOutputCase{"StatsTableInAReadOnlyFolder", Stats({"-o", "@ro/table.csv"}), "ro/table.csv",
                          "File access denied", true},
        RefusedOutputCase{"NewIntoADirectory", {"new", "@adir"}, "adir", "File access denied", false},
        RefusedOutputCase{"NewInAReadOnlyFolder", {"new", "@ro/new.miv"}, "ro/new.miv", "File access denied", true},
        RefusedOutputCase{"ExportIntoADirectory", {"export", "@good.miv", "-o", "@adir"}, "adir",
                          "File access denied", false},
        RefusedOutputCase{"ImportIntoADirectory", {"import", "@good.json", "-o", "@adir"}, "adir",
                          "File access denied", false},
        RefusedOutputCase{"ImportIntoAMissingFolder", {"import", "@good.json", "-o", "@missing/new.miv"},
                          "missing/new.miv", "Invalid filename", false}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// setUp runs after in.miv and the empty folder sub exist, and adds the links a case needs. args
// are expanded only where they start with "@".
struct SameFileCase {
    const char* name;
    void (*setUp)(const TempFolder& f);
    std::vector<std::string> args;
    const char* message;
};

void PrintTo(const SameFileCase& c, std::ostream* os) { *os << c.name; }

class TrajectoryOverInputOrResult : public ::testing::TestWithParam<SameFileCase> {};

void NoSetUp(const TempFolder&) {}

}  // namespace

// Exit 2 marks a usage error, unlike the exit 1 of a refused output.
TEST_P(TrajectoryOverInputOrResult, IsAUsageErrorAndTouchesNothing) {
    const SameFileCase& c = GetParam();
    TempFolder f;
    ThreeMivons().Save(f.Path("in.miv"));
    fs::create_directory(f.Path("sub"));
    c.setUp(f);
    const std::vector<std::string> before = f.Names();
    const std::string input = ReadFile(f.Path("in.miv"));

    // Relative names are taken from the test's folder, as a user in it would type them.
    std::vector<std::string> args{"run", "in.miv", "--law", "p", "--steps", EndlessSteps, "--quiet"};
    // Expand replaces only "@" names, so names such as "sub/../out.miv" stay relative and are
    // resolved from the root given to RunCli.
    const std::vector<std::string> extra = Expand(c.args, f);
    args.insert(args.end(), extra.begin(), extra.end());
    const Outcome outcome = RunCli(args, f, {false, f.Root()});
    EXPECT_EQ(outcome.exitCode, 2) << outcome.err;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    // The listing must not change: neither the result nor the trajectory may be created.
    EXPECT_EQ(f.Names(), before);
    EXPECT_EQ(ReadFile(f.Path("in.miv")), input);
}

// Each case names one file in two ways that the tool must see through: absolute against relative
// for a file that does not exist yet, a ".." path, a dangling relative symlink from sub, a symlink
// with an absolute target, and a hard link that shares the input's file. The empty name is
// rejected on its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrajectoryOverInputOrResult,
    ::testing::Values(
        SameFileCase{"AbsoluteNameOfANewResult", NoSetUp, {"-o", "t2.miv", "--trajectory", "@t2.miv"},
                     "the trajectory and the result cannot be the same file"},
        SameFileCase{"ResultThroughDotDot", NoSetUp, {"-o", "@out.miv", "--trajectory", "sub/../out.miv"},
                     "the trajectory and the result cannot be the same file"},
        SameFileCase{"DanglingLinkToTheResult",
                     [](const TempFolder& f) { fs::create_symlink("../out.miv", f.Path("sub/link.xyz")); },
                     {"-o", "out.miv", "--trajectory", "sub/link.xyz"},
                     "the trajectory and the result cannot be the same file"},
        SameFileCase{"TheInput", NoSetUp, {"-o", "out.miv", "--trajectory", "in.miv"},
                     "the trajectory cannot be written over the input file"},
        SameFileCase{"LinkToTheInput", [](const TempFolder& f) { fs::create_symlink(f.Path("in.miv"), f.Path("sub/in")); },
                     {"-o", "out.miv", "--trajectory", "@sub/in"}, "the trajectory cannot be written over the input file"},
        SameFileCase{"HardLinkOfTheInput", [](const TempFolder& f) { fs::create_hard_link(f.Path("in.miv"), f.Path("sub/in")); },
                     {"-o", "out.miv", "--trajectory", "sub/in"}, "the trajectory cannot be written over the input file"},
        SameFileCase{"EmptyName", NoSetUp, {"-o", "out.miv", "--trajectory", ""}, "--trajectory: expected a file name"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each conversion is aimed at its own input, and both files are compared only after both attempts.
TEST(ConversionOverItsInput, IsAUsageErrorAndTheInputStays) {
    TempFolder f;
    ThreeMivons().Save(f.Path("in.miv"));
    ASSERT_EQ(RunCli({"export", f.Path("in.miv").string(), "-o", f.Path("in.json").string()}, f).exitCode, 0);
    const std::string miv = ReadFile(f.Path("in.miv"));
    const std::string json = ReadFile(f.Path("in.json"));
    for (const std::vector<std::string>& args : {std::vector<std::string>{"export", "@in.miv", "-o", "@in.miv"},
                                                 std::vector<std::string>{"import", "@in.json", "-o", "@in.json"}}) {
        const Outcome outcome = RunCli(Expand(args, f), f);
        EXPECT_EQ(outcome.exitCode, 2) << args[0];
        EXPECT_NE(outcome.err.find("cannot be written over the input file"), std::string::npos) << outcome.err;
        // A usage error also prints the usage line.
        EXPECT_NE(outcome.err.find("usage: kinetarium-cli"), std::string::npos) << outcome.err;
    }
    EXPECT_EQ(ReadFile(f.Path("in.miv")), miv);
    EXPECT_EQ(ReadFile(f.Path("in.json")), json);
}

namespace {

// One folder mode for the folder that holds an existing, writable result.
struct ResultInPlaceCase {
    const char* name;
    fs::perms folder;  // of the folder that holds the result, a file anybody may write
};

void PrintTo(const ResultInPlaceCase& c, std::ostream* os) { *os << c.name; }

class ResultInPlace : public ::testing::TestWithParam<ResultInPlaceCase> {};

}  // namespace

// The checks before the run agree with the writer: a file that may be written but not replaced
// passes them and is rewritten where it is.
TEST_P(ResultInPlace, WhenNoNewFileMayReplaceIt) {
    // The result must be written into the existing file, because in either folder a new file
    // cannot take its place.
    TempFolder f;
    f.ShareWithEveryone();
    ThreeMivons().Save(f.Path("in.miv"));
    fs::create_directory(f.Path("held"));
    WriteFile(f.Path("held/out.miv"), "old result");
    // Mode all lets the unprivileged run write the file itself.
    fs::permissions(f.Path("held/out.miv"), fs::perms::all);
    // The folder's mode is set last, because a read-only folder would block creating out.miv.
    fs::permissions(f.Path("held"), GetParam().folder);

    const Outcome outcome = RunCli(Expand({"run", "@in.miv", "--law", "e", "--steps", "3", "-o", "@held/out.miv"}, f),
                                   f, {true, {}});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    // The rewritten file must hold exactly the library's three-step result.
    EXPECT_EQ(RawRecord(ReadFile(f.Path("held/out.miv"))).Bytes(), RunInLibrary(ThreeMivons(), LawKind::EGravons, 3).bytes);
    // out.miv alone must remain: no temporary file and no second copy.
    EXPECT_EQ(NamesIn(f.Path("held")), std::vector<std::string>{"out.miv"});
}

// In a read-only folder no file can be created or renamed. In a sticky folder, a user who owns
// neither the folder nor the file cannot rename or remove it, yet the file's own mode still allows
// writing.
INSTANTIATE_TEST_SUITE_P(
    Folders, ResultInPlace,
    ::testing::Values(ResultInPlaceCase{"ReadOnly", ReadOnlyFolder},
                      ResultInPlaceCase{"StickyOfAnotherUser", fs::perms::all | fs::perms::sticky_bit}),
    [](const auto& info) { return std::string(info.param.name); });

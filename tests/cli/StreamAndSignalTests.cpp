// Trajectories into FIFOs, devices, links and standard output, and the ends of a run by a signal
// or by a reader that goes away: the state reached is written, whole frames only, no litter.

#include <gtest/gtest.h>

#include <csignal>
#include <limits>
#include <regex>
#include <sstream>
#include <string_view>
#include <sys/stat.h>

#include "CliHarness.h"
#include "LibraryRun.h"

using namespace clitest;

namespace {

// Every run here uses law e and writes its result to out.miv, with the trajectory target and
// --every as given.
std::vector<std::string> RunArgs(const TempFolder& f, const std::string& steps, const std::string& trajectory,
                                  const std::string& every = "1") {
    return {"run", f.Path("in.miv").string(), "--law", "e", "--steps", steps, "-o", f.Path("out.miv").string(),
            "--quiet", "--trajectory", trajectory, "--every", every};
}

// The trajectory that a run of the given steps writes into a regular file, the form every stream
// must carry too.
std::string TrajectoryInAFile(const TempFolder& f, int steps, const std::string& every = "1") {
    // The reference run writes reference.xyz, a regular file. Both reference files are removed so
    // later folder listings never see them.
    const Outcome outcome = RunCli({"run", f.Path("in.miv").string(), "--law", "e", "--steps", std::to_string(steps),
                                    "-o", f.Path("reference.miv").string(), "--trajectory",
                                    f.Path("reference.xyz").string(), "--every", every, "--quiet"},
                                   f);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    const std::string text = ReadFile(f.Path("reference.xyz"));
    fs::remove(f.Path("reference.miv"));
    fs::remove(f.Path("reference.xyz"));
    return text;
}

// The steps of the frames of an extended-XYZ text; a frame cut short fails the test.
std::vector<int> FrameSteps(const std::string& text) {
    // getline drops the final newline without adding an empty line, so a text cut inside its last
    // line is caught only by the check below.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "the last line is cut short";

    std::vector<int> steps;
    // The step must stand between spaces in the comment line, as in "... step=40 ...".
    const std::regex comment(".* step=([0-9]+) .*");
    for (std::size_t top = 0; top < lines.size();) {
        // A frame is its atom count, one comment line and that many atom lines. A count of 3
        // covers 5 lines, and the next frame starts 5 lines on. A count line that is not a number
        // makes stoul throw, which fails the test.
        const std::size_t count = std::stoul(lines[top]);
        std::smatch step;
        // top + 2 + count past the end means the frame's atom lines run off the text.
        if (top + 2 + count > lines.size() || !std::regex_match(lines[top + 1], step, comment)) {
            ADD_FAILURE() << "the trajectory ends inside the frame at line " << top;
            break;
        }
        // Each atom line must start with "X ".
        for (std::size_t i = top + 2; i < top + 2 + count; ++i) EXPECT_EQ(lines[i].rfind("X ", 0), 0u) << lines[i];
        steps.push_back(std::stoi(step[1]));
        top += 2 + count;
    }
    return steps;
}

int StepReached(const std::string& message, const char* pattern) {
    std::smatch match;
    if (!std::regex_search(message, match, std::regex(pattern))) {
        ADD_FAILURE() << "no step in: " << message;
        // -1 lets the caller's ASSERT_GE stop the test.
        return -1;
    }
    return std::stoi(match[1]);
}

bool IsTemporaryOf(const std::string& name, const std::string& target) {
    constexpr std::string_view suffix = ".partial-";
    // The name must be '.', the target, ".partial-" and possibly more: for run.xyz, any name
    // starting ".run.xyz.partial-". The length check keeps both compares inside the name.
    return name.size() >= target.size() + 1 + suffix.size() && name[0] == '.' &&
           name.compare(1, target.size(), target) == 0 && name.compare(1 + target.size(), suffix.size(), suffix) == 0;
}

struct StreamCase {
    const char* name;
    bool unprivileged;  // as root, a device replaced by mistake would be replaced for the whole machine
    // Prepares the folder and gives the --trajectory argument.
    std::string (*setUp)(const TempFolder& f);
    // Where the frames can be read back afterwards; empty: nowhere (a device that swallows them).
    const char* readBack;
    // Checks, after the run, that the target is still what it was.
    void (*afterwards)(const TempFolder& f);
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class TrajectoryTarget : public ::testing::TestWithParam<StreamCase> {};

void DevNullStaysADevice(const TempFolder&) {
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

}  // namespace

TEST_P(TrajectoryTarget, GetsEveryFrameAndStaysWhatItWas) {
    const StreamCase& c = GetParam();
    TempFolder f;
    f.ShareWithEveryone();
    ThreeMivons().Save(f.Path("in.miv"));
    // 40 steps every 4 give frames at steps 0, 4, ..., 40, eleven in all, written to a regular
    // file for comparison.
    const std::string expected = TrajectoryInAFile(f, 40, "4");
    const std::string trajectory = c.setUp(f);

    // c.unprivileged goes into the spawn options, so the device cases run without the rights to
    // replace what they write to.
    const Outcome outcome = RunCli(RunArgs(f, "40", trajectory, "4"), f, {c.unprivileged, {}});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const std::string readBack = c.readBack;
    if (readBack == "-") {
        // For standard output the frames are compared with what the tool printed. An empty
        // readBack compares nothing, since /dev/null keeps nothing.
        EXPECT_EQ(outcome.out, expected);
    } else if (!readBack.empty()) {
        EXPECT_EQ(ReadFile(f.Path(readBack)), expected);
    }
    // Whatever the trajectory's target, the result must equal the library's 40 steps of law e.
    EXPECT_EQ(RawRecord(ReadFile(f.Path("out.miv"))).Bytes(), RunInLibrary(ThreeMivons(), LawKind::EGravons, 40).bytes);
    // No temporary file may be left in the folder after a run that ended well.
    for (const std::string& name : f.Names()) EXPECT_EQ(name.find(".partial-"), std::string::npos) << name;
    c.afterwards(f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrajectoryTarget,
    ::testing::Values(
        StreamCase{"StandardOutput", false, [](const TempFolder&) { return std::string("-"); }, "-",
                   [](const TempFolder&) {}},
        StreamCase{"DevNull", true, [](const TempFolder&) { return std::string("/dev/null"); }, "",
                   DevNullStaysADevice},
        StreamCase{"LinkToDevNull", true,
                   [](const TempFolder& f) {
                       fs::create_symlink("/dev/null", f.Path("null.xyz"));
                       return f.Path("null.xyz").string();
                   },
                   "",
                   [](const TempFolder& f) {
                       EXPECT_TRUE(fs::is_symlink(f.Path("null.xyz")));
                       DevNullStaysADevice(f);
                   }},
        StreamCase{"LinkToAFileElsewhere", false,
                   [](const TempFolder& f) {
                       fs::create_directory(f.Path("sub"));
                       fs::permissions(f.Path("sub"), fs::perms::all);
                       WriteFile(f.Path("sub/real.xyz"), "old frames\n");
                       fs::create_symlink("sub/real.xyz", f.Path("link.xyz"));
                       return f.Path("link.xyz").string();
                   },
                   "sub/real.xyz",
                   [](const TempFolder& f) {
                       // The link must stay a link with the same text, and only the file it points
                       // to gets the frames, with no temporary beside it.
                       EXPECT_TRUE(fs::is_symlink(f.Path("link.xyz")));
                       EXPECT_EQ(fs::read_symlink(f.Path("link.xyz")), "sub/real.xyz");
                       EXPECT_EQ(NamesIn(f.Path("sub")), std::vector<std::string>{"real.xyz"});
                   }},
        // A file the user may write in a folder the user may not: rewritten in place.
        StreamCase{"WritableFileInAReadOnlyFolder", true,
                   [](const TempFolder& f) {
                       fs::create_directory(f.Path("ro"));
                       WriteFile(f.Path("ro/run.xyz"), "old frames\n");
                       fs::permissions(f.Path("ro/run.xyz"), fs::perms::all);
                       // With the folder read-only, no new file can be made beside run.xyz, so the
                       // frames can only go into the file itself.
                       fs::permissions(f.Path("ro"), ReadOnlyFolder);
                       return f.Path("ro/run.xyz").string();
                   },
                   "ro/run.xyz",
                   [](const TempFolder& f) { EXPECT_EQ(NamesIn(f.Path("ro")), std::vector<std::string>{"run.xyz"}); }},
        // A sticky folder (/tmp) lets nobody but its owners replace a file: rewritten in place.
        StreamCase{"WritableFileOfAnotherUserInAStickyFolder", true,
                   [](const TempFolder& f) {
                       fs::create_directory(f.Path("sticky"));
                       WriteFile(f.Path("sticky/run.xyz"), "old frames\n");
                       fs::permissions(f.Path("sticky/run.xyz"), fs::perms::all);
                       // Open to all, with the sticky bit set. Since the tool runs unprivileged,
                       // it may write run.xyz but not replace it.
                       fs::permissions(f.Path("sticky"), fs::perms::all | fs::perms::sticky_bit);
                       return f.Path("sticky/run.xyz").string();
                   },
                   "sticky/run.xyz",
                   [](const TempFolder& f) { EXPECT_EQ(NamesIn(f.Path("sticky")), std::vector<std::string>{"run.xyz"}); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrajectoryIntoAFifo, StreamsEveryFrameAndTheFifoStays) {
    TempFolder f;
    ThreeMivons().Save(f.Path("in.miv"));
    // 300 steps every 1: 301 frames, which the FIFO must carry in full.
    const std::string expected = TrajectoryInAFile(f, 300);
    ASSERT_EQ(mkfifo(f.Path("frames").c_str(), 0600), 0);

    std::string received;
    // RunCliReadingFifo reads the FIFO while the tool writes into it. Opening a FIFO for writing
    // waits until such a reader is there.
    const Outcome outcome = RunCliReadingFifo(RunArgs(f, "300", f.Path("frames").string()), f, f.Path("frames"), received);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(received, expected);
    // The FIFO must still be a FIFO, not replaced by a regular file, and nothing else is left in
    // the folder.
    EXPECT_TRUE(fs::is_fifo(f.Path("frames")));
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"frames", "in.miv", "out.miv"}));
}

// The shell's way to name the pipe a command writes into: a link whose text is no path.
TEST(TrajectoryIntoDevStdout, StreamsEveryFrameIntoThePipe) {
    TempFolder f;
    ThreeMivons().Save(f.Path("in.miv"));
    const std::string expected = TrajectoryInAFile(f, 300);

    std::string received;
    // The largest size_t as the byte count lets the reader take everything, so the pipe never
    // closes early.
    const Outcome outcome =
        RunCliIntoClosingPipe(RunArgs(f, "300", "/dev/stdout"), f, std::numeric_limits<std::size_t>::max(), received);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(received, expected);
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"in.miv", "out.miv"}));
}

namespace {

struct SignalCase {
    const char* name;
    int signalNumber;
    int exitCode;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class StopSignal : public ::testing::TestWithParam<SignalCase> {};

}  // namespace

TEST_P(StopSignal, WritesTheStateReachedAndTheWholeFramesAndLeavesNoTemporaryFile) {
    const SignalCase& c = GetParam();
    TempFolder f;
    ThreeMivons().Save(f.Path("in.miv"));
    WriteFile(f.Path("run.xyz"), "old frames\n");

    // The signal comes while the frames are being written to a temporary file beside the
    // trajectory, a hidden one that says whose it is.
    bool temporarySeen = false;
    // The predicate polls the folder's names, and the signal goes out once the hidden temporary of
    // run.xyz has been seen. The stop therefore falls while frames are going to it.
    const Outcome outcome = SignalCli(RunArgs(f, EndlessSteps, f.Path("run.xyz").string(), "100"), f, c.signalNumber, [&] {
        for (const std::string& name : f.Names()) temporarySeen = temporarySeen || IsTemporaryOf(name, "run.xyz");
        return temporarySeen;
    });
    EXPECT_TRUE(temporarySeen);
    ASSERT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
    const int reached = StepReached(outcome.err, "interrupted after step ([0-9]+)");
    // c.name, such as "SIGINT", must appear in the one-line message.
    EXPECT_NE(outcome.err.find(c.name), std::string::npos) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    ASSERT_GE(reached, 1);

    // out.miv must hold the state reached: the library's run of exactly that many steps.
    EXPECT_EQ(RawRecord(ReadFile(f.Path("out.miv"))).Bytes(), RunInLibrary(ThreeMivons(), LawKind::EGravons, reached).bytes);
    const std::vector<int> steps = FrameSteps(ReadFile(f.Path("run.xyz")));
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), 0);
    // With frames every 100, reaching step 357 gives frames 0, 100, 200 and 300. The last is at
    // 357 - 57 = 300, and there are 357 / 100 + 1 = 4 of them.
    EXPECT_EQ(steps.back(), reached - reached % 100);
    EXPECT_EQ(static_cast<int>(steps.size()), reached / 100 + 1);
    // Only the three expected names remain, so the temporary was not left behind.
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"in.miv", "out.miv", "run.xyz"}));
}

// Each exit is 128 plus the signal number: SIGINT 2, SIGTERM 15, SIGHUP 1.
INSTANTIATE_TEST_SUITE_P(Signals, StopSignal,
                         ::testing::Values(SignalCase{"SIGINT", SIGINT, 130}, SignalCase{"SIGTERM", SIGTERM, 143},
                                           SignalCase{"SIGHUP", SIGHUP, 129}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct GoneReaderCase {
    const char* name;
    std::size_t bytesRead;  // what the reader takes before it goes
};

void PrintTo(const GoneReaderCase& c, std::ostream* os) { *os << c.name; }

class GoneReader : public ::testing::TestWithParam<GoneReaderCase> {};

}  // namespace

TEST_P(GoneReader, EndsTheRunLikeCtrlCWithExit141) {
    TempFolder f;
    ThreeMivons().Save(f.Path("in.miv"));
    std::string received;
    // The reader takes bytesRead bytes of the trajectory on standard output, then closes. 141 is
    // 128 plus SIGPIPE's 13.
    const Outcome outcome = RunCliIntoClosingPipe(RunArgs(f, EndlessSteps, "-"), f, GetParam().bytesRead, received);
    ASSERT_EQ(outcome.exitCode, 141) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    const int reached = StepReached(outcome.err, "reader has gone after step ([0-9]+)");
    // 0 is allowed, since a reader that takes nothing can go before the first step.
    ASSERT_GE(reached, 0);
    EXPECT_EQ(RawRecord(ReadFile(f.Path("out.miv"))).Bytes(), RunInLibrary(ThreeMivons(), LawKind::EGravons, reached).bytes);
    // What the reader took is the start of the frames of that run.
    EXPECT_EQ(received.size(), GetParam().bytesRead);
    // The bytes received must be the start of the trajectory that a run of exactly reached steps
    // writes.
    EXPECT_EQ(TrajectoryInAFile(f, reached).substr(0, received.size()), received);
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"in.miv", "out.miv"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, GoneReader,
                         ::testing::Values(GoneReaderCase{"BeforeTheFirstFrame", 0},
                                           GoneReaderCase{"AfterSomeFrames", 20000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GoneReader, OfShowAndExportIsReportedWithExit141) {
    TempFolder f;
    ThreeMivons().Save(f.Path("in.miv"));
    for (const char* command : {"show", "export"}) {
        std::string received;
        // A reader that takes 0 bytes and goes; show and export must both report it with the same
        // message and exit.
        const Outcome outcome = RunCliIntoClosingPipe({command, f.Path("in.miv").string()}, f, 0, received);
        EXPECT_EQ(outcome.exitCode, 141) << command << ": " << outcome.err;
        EXPECT_NE(outcome.err.find("standard output: its reader has gone"), std::string::npos) << outcome.err;
    }
}

TEST(ResultIntoAFifo, GetsTheWholeRecordOnceItsReaderCame) {
    TempFolder f;
    ThreeMivons().Save(f.Path("in.miv"));
    ASSERT_EQ(mkfifo(f.Path("result").c_str(), 0600), 0);
    std::string received;
    // Law sp for 25 steps: the FIFO's reader must get one whole record, equal to the library's.
    const Outcome outcome = RunCliReadingFifo(
        {"run", f.Path("in.miv").string(), "--law", "sp", "--steps", "25", "-o", f.Path("result").string(), "--quiet"},
        f, f.Path("result"), received);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(RawRecord(received).Bytes(), RunInLibrary(ThreeMivons(), LawKind::SPGravons, 25).bytes);
    // The FIFO stays a FIFO and no file is made beside it.
    EXPECT_TRUE(fs::is_fifo(f.Path("result")));
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"in.miv", "result"}));
}

namespace {

struct WaitCase {
    const char* name;
    std::vector<std::string> args;  // "@x" stands for the path of x; "fifo" has no reader
    int signalNumber;
    int exitCode;
    const char* ending;             // the end of the message, OUT standing for out.miv's path
    bool resultHoldsTheStart;       // out.miv is written, with the start state
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class StopWhileWaitingForAReader : public ::testing::TestWithParam<WaitCase> {};

}  // namespace

// A FIFO is opened before the first step; a stop while it waits for its reader makes no step.
TEST_P(StopWhileWaitingForAReader, MakesNoStepAndWritesTheStartState) {
    const WaitCase& c = GetParam();
    TempFolder f;
    ThreeMivons().Save(f.Path("in.miv"));
    ASSERT_EQ(mkfifo(f.Path("fifo").c_str(), 0600), 0);
    // ErrorsSoFar reads the tool's standard error while it runs. The signal is sent once the tool
    // says it is waiting for a reader of the FIFO, before the first step.
    const Outcome outcome = SignalCli(Expand(c.args, f), f, c.signalNumber, [&] {
        return ErrorsSoFar(f).find("waiting for a reader of '" + f.Path("fifo").string() + "'") != std::string::npos;
    });
    ASSERT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
    std::string ending = c.ending;
    // OUT in the expected text becomes out.miv's full path.
    if (const auto out = ending.find("OUT"); out != std::string::npos) ending.replace(out, 3, f.Path("out.miv").string());
    EXPECT_NE(outcome.err.find(ending), std::string::npos) << outcome.err;
    EXPECT_TRUE(fs::is_fifo(f.Path("fifo")));
    // While the trajectory waits, the result is still written with the start state, byte for byte
    // the input record. When the result or the table is the FIFO itself, no out.miv is made.
    if (c.resultHoldsTheStart) {
        EXPECT_TRUE(ReadFile(f.Path("out.miv")) == ThreeMivons().Text()) << "out.miv is not the start state";
        EXPECT_EQ(f.Names(), (std::vector<std::string>{"fifo", "in.miv", "out.miv"}));
    } else {
        EXPECT_EQ(f.Names(), (std::vector<std::string>{"fifo", "in.miv"}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopWhileWaitingForAReader,
    ::testing::Values(
        WaitCase{"TrajectoryBySIGINT",
                 {"run", "@in.miv", "--law", "e", "--steps", EndlessSteps, "-o", "@out.miv", "--trajectory", "@fifo"},
                 SIGINT, 130, "interrupted while waiting for a reader (SIGINT); 'OUT' holds the start state", true},
        WaitCase{"TrajectoryBySIGTERM",
                 {"run", "@in.miv", "--law", "e", "--steps", EndlessSteps, "-o", "@out.miv", "--trajectory", "@fifo"},
                 SIGTERM, 143, "(SIGTERM); 'OUT' holds the start state", true},
        WaitCase{"ResultBySIGINT", {"run", "@in.miv", "--law", "e", "--steps", EndlessSteps, "-o", "@fifo"}, SIGINT,
                 130, "interrupted while waiting for a reader (SIGINT); nothing was written", false},
        WaitCase{"TableBySIGTERM", {"stats", "@in.miv", "--law", "e", "--steps", EndlessSteps, "-o", "@fifo"}, SIGTERM,
                 143, "interrupted while waiting for a reader (SIGTERM); nothing was written", false}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

struct FullDiskCase {
    const char* name;
    std::vector<std::string> args;  // "@x" stands for the path of x; ro/kept is the output
    const char* pieces;             // what the output is made of
    int every;
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class InPlaceOnAFullDisk : public ::testing::TestWithParam<FullDiskCase> {};

}  // namespace

// A file that no new file may replace is rewritten where it is, so a full disk finds its old
// content gone: it keeps what reached it whole, and the message says so.
TEST_P(InPlaceOnAFullDisk, KeepsTheWholePiecesAndSaysWhatTheFileHolds) {
    const FullDiskCase& c = GetParam();
    TempFolder f;
    f.ShareWithEveryone();
    ThreeMivons().Save(f.Path("in.miv"));
    fs::create_directory(f.Path("ro"));
    // 30001 old bytes, more than the 20000-byte limit set below, so the in-place rewrite cannot
    // end with the old text intact.
    WriteFile(f.Path("ro/kept"), std::string(30000, 'o') + "\n");
    fs::permissions(f.Path("ro/kept"), fs::perms::all);
    // With the folder read-only, no temporary can be made beside kept, so the tool has to rewrite
    // the file where it is.
    fs::permissions(f.Path("ro"), ReadOnlyFolder);

    SpawnOptions options;
    options.unprivileged = true;
    // The limit stops writes at 20000 bytes, long before 100000 steps of output would end.
    options.fileSizeLimit = 20000;
    const Outcome outcome = RunCli(Expand(c.args, f), f, options);
    ASSERT_EQ(outcome.exitCode, 1) << outcome.err;
    std::smatch match;
    std::string pattern = f.Path("ro/kept").string();
    pattern += "': I/O error 27; the file was rewritten in place and holds the ";
    pattern += c.pieces;
    pattern += " up to step ([0-9]+)";
    const std::regex said(pattern);
    ASSERT_TRUE(std::regex_search(outcome.err, match, said)) << outcome.err;
    // The step named in the message is the last whole piece in the file, and it must be a multiple
    // of every.
    const int last = std::stoi(match[1]);
    EXPECT_GT(last, 0);
    EXPECT_EQ(last % c.every, 0);

    const std::string kept = ReadFile(f.Path("ro/kept"));
    ASSERT_FALSE(kept.empty());
    // A cut last line would mean a piece was kept only in part.
    EXPECT_EQ(kept.back(), '\n') << "the last piece is cut short";
    if (std::string(c.pieces) == "frames") {
        const std::vector<int> steps = FrameSteps(kept);
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back(), last);
        // Frames every 3: a last step of 300 gives frames 0, 3, ..., 300, 101 of them, the last at
        // 300.
        EXPECT_EQ(static_cast<int>(steps.size()), last / c.every + 1);
    } else {
        const std::vector<std::string> rows = Lines(kept);
        // Rows every step: the header plus rows 0 to last, so 1 + last + 1 lines, the last
        // starting with "last,".
        EXPECT_EQ(static_cast<int>(rows.size()), 1 + last / c.every + 1);
        EXPECT_EQ(rows.back().rfind(std::to_string(last) + ",", 0), 0u) << rows.back();
    }
    EXPECT_EQ(NamesIn(f.Path("ro")), std::vector<std::string>{"kept"});
    // The trajectory case names @out.miv too, yet no out.miv is left when its trajectory fails.
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"in.miv", "ro"}));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, InPlaceOnAFullDisk,
    ::testing::Values(FullDiskCase{"Trajectory",
                                  {"run", "@in.miv", "--law", "e", "--steps", "100000", "-o", "@out.miv", "--quiet",
                                   "--trajectory", "@ro/kept", "--every", "3"},
                                  "frames", 3},
                      FullDiskCase{"Table",
                                  {"stats", "@in.miv", "--law", "e", "--steps", "100000", "-o", "@ro/kept", "--quiet"},
                                  "rows", 1}),
    [](const auto& info) { return std::string(info.param.name); });

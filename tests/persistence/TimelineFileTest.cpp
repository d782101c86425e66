/*
 * Checks the timeline file format from several sides: the byte layout of the header and of a
 * checkpoint record; that the bytes a TimelineAppender streams during a run equal EncodeTimeline
 * of a Timeline fed the same steps; that decoding and loading give the same history back; that a
 * torn tail is trimmed; that damaged files are refused with a reason; and that files are
 * recognised by name or magic number. RecordRun drives RunLoop with BothRecorders, so both
 * recorders see identical hooks in identical order, and most tests start from its output. As read
 * here, a record is a type byte, a 4-byte little-endian length, the body and a 4-byte CRC.
 */
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "core/RunLoop.h"
#include "core/Timeline.h"
#include "persistence/ConfigFiles.h"
#include "persistence/TimelineFile.h"
#include "tests/BitwiseCrc32.h"
#include "tests/core/EngineTestSupport.h"

namespace {

// Reads `size` bytes starting at `at` as an unsigned little-endian integer, the byte order every
// field is checked in; for example, the bytes 0x20 0x00 give 32. There is no bounds check, so at +
// size must lie inside `bytes`.
std::uint64_t LittleAt(const std::string& bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes[at + i])) << (8 * i);
    return value;
}

// Writes the low `size` bytes of `value` little-endian over existing bytes. It never grows the
// string, so the range must already exist.
void PutLittle(std::string& bytes, std::size_t at, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Records the run of `steps` steps into the timeline and into the appender, as the batch tool does.
class BothRecorders : public RunHooks {
public:
    BothRecorders(Timeline& timeline, TimelineAppender& appender, LawKind law, StepNumber last)
        : timeline_(timeline), appender_(appender), law_(law), last_(last) {}
    LawKind SelectedLaw() override { return law_; }
    // Each hook passes the same event to both recorders in the same order, so any difference
    // between the two outputs comes from the encoders and not from what they were given.
    void Annihilated(const SimState& sim, const Annihilations& pairs) override {
        timeline_.RecordAnnihilations(sim.StepCount, pairs);
        // The appender returns the bytes to append, and `stream` collects them as the batch tool
        // would write them out.
        stream += appender_.Annihilated(sim.StepCount, pairs);
    }
    void StepDone(SimState& sim) override {
        timeline_.RecordStep(sim);
        stream += appender_.StepDone(sim);
    }
    void PumpEvents(SimState& sim) override {
        // Ends the run once step `last` is reached; with last = 120 the run stops at step 120
        // unless a refusal ends it sooner.
        if (sim.StepCount >= last_) sim.Stopped = true;
    }
    // RecordRun seeds this with Begin's bytes before the run starts, and the hooks add to it from
    // there.
    std::string stream;

private:
    Timeline& timeline_;
    TimelineAppender& appender_;
    LawKind law_;
    StepNumber last_;
};

// A run of 48 slots with annihilation on; or, withRefusal, a pair that annihilates in step 1 and
// another that meets after step 2, so that step 3 is refused. Mivons with A = 0 exert no force.
struct RecordedRun {
    std::string appended;  // what the batch tool writes
    std::string encoded;   // the in-memory history written whole
    std::size_t checkpoints = 0, events = 0;
};

// With refusal, dt is 0.5, and slots 1 and 2 start 2 apart, closing at 1 + 1 = 2 per unit time:
// they are at 0.5 and 1.5 after step 1 and both at 1 after step 2. They differ in B (1 and 2).
// Slots 5 and 6 share A = 0 and B = 1 and start 0.125 apart, well inside the 0.75 reach.
SimState StartOfRun(bool withRefusal) {
    if (withRefusal) {
        SimState sim = EmptyState(0.5L);
        sim.AnnOn = 1;
        sim.AnnDistance = 0.75L;
        PlaceMivon(sim, 1, 0, 1, 0, 0, 0, 1);
        PlaceMivon(sim, 2, 0, 2, 2, 0, 0, -1);
        PlaceMivon(sim, 5, 0, 1, 10, 10, 10);
        PlaceMivon(sim, 6, 0, 1, 10.125L, 10, 10);
        return sim;
    }
    // The fixed seed makes RandomState repeatable, so two calls of RecordRun build the same start,
    // which the append test's second comparison depends on.
    std::mt19937_64 rng(31);
    SimState sim = RandomState(rng, 0.8, 8.0L, 0.002L);
    sim.AnnOn = 1;
    sim.AnnDistance = 0.75L;
    // Non-zero reserved bytes show that they are carried into the records rather than zeroed.
    sim.FileRec.Reserved = {7, 0, 255};
    // Slot 10 copies slot 9's A, B, Y, Z, U and W, starts one unit further along X, and moves 10
    // slower in V, so the gap between the two closes. The append test expects such a run to end on
    // an annihilation event.
    PlaceMivon(sim, 10, sim.A[9], sim.B[9], sim.X[9] + 1.0L, sim.Y[9], sim.Z[9], sim.V[9] - 10, sim.U[9], sim.W[9]);
    sim.Gravon[9] = 3;
    return sim;
}

RecordedRun RecordRun(StepNumber steps, StepNumber every, bool withRefusal) {
    SimState sim = StartOfRun(withRefusal);
    // The memory limit is 64 << 20 bytes (64 MiB). The same `every` goes to the appender, so both
    // recorders are given the same checkpoint spacing.
    Timeline timeline(TimelineLimits{std::size_t{64} << 20, every});
    TimelineAppender appender(every);
    timeline.Start(sim, LawKind::EGravons);
    RecordedRun run;
    BothRecorders hooks(timeline, appender, LawKind::EGravons, steps);
    // Begin's bytes must open the stream before any step hook appends to it.
    hooks.stream = appender.Begin(sim, LawKind::EGravons);
    timeline.RunStarted(sim, LawKind::EGravons);
    // Cleared before the run because PumpEvents sets it to end the run.
    sim.Stopped = false;
    const auto fault = RunLoop(sim, hooks, 0);
    // A returned fault reaches the timeline through RecordRefusal and the appender through End;
    // the two paths must still produce identical bytes.
    if (fault) timeline.RecordRefusal(*fault);
    timeline.RunEnded(sim);
    run.appended = hooks.stream + appender.End(sim, fault);
    run.encoded = EncodeTimeline(timeline);
    // These counts are later compared with what DecodeTimeline reads back from the encoding.
    run.checkpoints = timeline.Checkpoints().size();
    run.events = timeline.Events().size();
    return run;
}

TEST(TimelineFile, TheHeaderAndARecordSitAtTheirDocumentedOffsets) {
    const std::string header = TimelineFileHeader();
    ASSERT_EQ(header.size(), 32u);
    EXPECT_EQ(header.substr(0, 8), std::string("\x89MIVT\r\n\x1a", 8));
    EXPECT_EQ(LittleAt(header, 8, 2), 1u);      // version
    EXPECT_EQ(LittleAt(header, 10, 2), 32u);    // header size
    EXPECT_EQ(LittleAt(header, 12, 2), 48u);    // slots
    EXPECT_EQ(LittleAt(header, 14, 2), 10u);    // bytes of an extended value
    // The body size 8242 = 34 leading bytes + 17 arrays × 480 (48 slots × 10 bytes) + 48 one-byte
    // flags, as the offsets checked below bear out.
    EXPECT_EQ(LittleAt(header, 16, 4), 8242u);  // checkpoint body
    EXPECT_EQ(LittleAt(header, 20, 4), 12u);    // event body
    EXPECT_EQ(LittleAt(header, 24, 4), 0u);
    // The last 4 bytes of the 32-byte header are a CRC of the 28 bytes before them.
    EXPECT_EQ(LittleAt(header, 28, 4), BitwiseCrc32(header.substr(0, 28)));

    SimState sim = EmptyState(0.125L);
    PlaceMivon(sim, 2, 1, 2, 3, 4, 5, 6, 7, 8);
    sim.XNew[2] = -1;
    sim.Gravon[2] = 0x7F;
    sim.FileRec.Reserved = {0xA, 0xB, 0xC};
    // Five distinct non-zero bytes show that the step is written low byte first across its 8-byte
    // field.
    sim.StepCount = 0x0102030405;
    const std::string record = CheckpointRecord(TakeCheckpoint(sim, LawKind::SPGravons, CheckpointKind::Change));
    // The 9 extra bytes are framing: a type byte and a 4-byte length before the body, and a 4-byte
    // CRC after it.
    ASSERT_EQ(record.size(), 9u + 8242u);
    EXPECT_EQ(LittleAt(record, 0, 1), 1u);
    EXPECT_EQ(LittleAt(record, 1, 4), 8242u);
    const std::string body = record.substr(5, 8242);
    EXPECT_EQ(LittleAt(body, 0, 8), 0x0102030405u);
    EXPECT_EQ(LittleAt(body, 8, 1), 1u);  // a change
    EXPECT_EQ(LittleAt(body, 9, 1), 3u);  // SP
    Extended dt = 0;
    std::memcpy(&dt, body.data() + 10, 10);
    EXPECT_EQ(dt, 0.125L);
    EXPECT_EQ(body.substr(31, 3), "\x0a\x0b\x0c");
    // The arrays, 480 bytes each from byte 34: A, B, X, XNew, ... ; slot 2 is the second value.
    const auto valueAt = [&](int array, int slot) {
        Extended v = 0;
        // For example, XNew (array 3) at slot 2 lies at 34 + 3 × 480 + 10 = 1484.
        std::memcpy(&v, body.data() + 34 + 480 * array + 10 * (slot - 1), 10);
        return v;
    };
    EXPECT_EQ(valueAt(0, 2), 1);   // A
    EXPECT_EQ(valueAt(2, 2), 3);   // X
    EXPECT_EQ(valueAt(3, 2), -1);  // XNew
    EXPECT_EQ(valueAt(13, 2), 8);  // WNew
    EXPECT_EQ(valueAt(14, 2), 3);  // ViewX
    // The flag bytes start at 34 + 17 × 480 = 8194, and + 1 selects slot 2, stored as a single
    // byte.
    EXPECT_EQ(LittleAt(body, 34 + 17 * 480 + 1, 1), 0x7Fu);
    // The record's CRC covers the type, the length and the body, 5 + 8242 bytes in all.
    EXPECT_EQ(LittleAt(record, 5 + 8242, 4), BitwiseCrc32(record.substr(0, 5 + 8242)));
}

// The batch tool appends as it goes what the window's history writes whole: the same bytes, and
// the same again for the same run.
TEST(TimelineFile, AnAppendedRunEqualsTheHistoryWrittenWhole) {
    for (const bool withRefusal : {false, true}) {
        const RecordedRun run = RecordRun(120, 25, withRefusal);
        EXPECT_EQ(run.appended, run.encoded) << (withRefusal ? "with" : "without") << " a refusal";
        // A second identical run must give identical bytes, so the output depends on nothing but
        // the recorded steps.
        EXPECT_EQ(RecordRun(120, 25, withRefusal).appended, run.appended);
        TimelineFileContents contents;
        std::string error;
        ASSERT_TRUE(DecodeTimeline(run.appended, contents, error)) << error;
        // With refusal, the step-1 annihilation comes before the refusal event, so more than one
        // event must exist.
        EXPECT_GT(contents.events.size(), withRefusal ? 1u : 0u) << "no annihilation";
        EXPECT_EQ(contents.events.back().kind,
                  withRefusal ? TimelineEvent::Kind::RefusedStep : TimelineEvent::Kind::Annihilation);
    }
}

TEST(TimelineFile, ReadingBackGivesTheSameHistory) {
    for (const bool withRefusal : {false, true}) {
        const RecordedRun run = RecordRun(120, 16, withRefusal);
        TimelineFileContents contents;
        std::string error;
        ASSERT_TRUE(DecodeTimeline(run.encoded, contents, error)) << error;
        EXPECT_EQ(contents.tornBytes, 0u);
        EXPECT_EQ(contents.checkpoints.size(), run.checkpoints);
        EXPECT_EQ(contents.events.size(), run.events);
        // With refusal, the last step is 2, the last step before the refused step 3.
        EXPECT_EQ(contents.lastStep, withRefusal ? 2 : 120);
        Timeline loaded;
        ASSERT_TRUE(LoadTimeline(contents, loaded));
        // Loading and then encoding again must reproduce the file byte for byte, so the loaded
        // Timeline keeps every checkpoint and event.
        EXPECT_EQ(EncodeTimeline(loaded), run.encoded);
        EXPECT_EQ(loaded.LastStep(), contents.lastStep);
    }
}

// A file cut anywhere inside its last record loses that record only, and says how much it left out.
TEST(TimelineFile, ATornTailIsCutBackToTheLastWholeRecord) {
    const std::string file = RecordRun(60, 20, false).encoded;
    TimelineFileContents whole;
    std::string error;
    ASSERT_TRUE(DecodeTimeline(file, whole, error)) << error;
    // Offset of the last record, which this line takes to be a whole checkpoint of 9 + 8242 = 8251
    // bytes.
    const std::size_t lastRecord = file.size() - (9 + 8242);
    // A keep of 1 leaves only the type byte; 4 leaves part of the length; 5 leaves the framing
    // head with no body; 400 leaves part of the body; 8250 leaves all but the last CRC byte.
    for (const std::size_t keep : {std::size_t{1}, std::size_t{4}, std::size_t{5}, std::size_t{400}, std::size_t{8250}}) {
        TimelineFileContents contents;
        ASSERT_TRUE(DecodeTimeline(std::string_view(file).substr(0, lastRecord + keep), contents, error))
            << keep << ": " << error;
        EXPECT_EQ(contents.tornBytes, keep);
        EXPECT_EQ(contents.checkpoints.size(), whole.checkpoints.size() - 1);
        // After a cut, lastStep falls back to the step of the last whole checkpoint.
        EXPECT_EQ(contents.lastStep, contents.checkpoints.back().step);
    }
}

struct Damage {
    const char* name;
    // at: where the second checkpoint's record begins
    void (*apply)(std::string& file, std::size_t at);
    const char* says;
};

// Rewrites the CRC after a record's body, so a deliberate change passes the checksum and only the
// decoder's content checks can refuse it.
void RecomputeCrc(std::string& file, std::size_t record) {
    const std::size_t length = LittleAt(file, record + 1, 4);
    PutLittle(file, record + 5 + length, BitwiseCrc32(file.substr(record, 5 + length)), 4);
}

constexpr std::size_t FirstRecord = 32;

// Skips the header and the first checkpoint, then walks the records by their stored lengths until
// it reaches a type byte of 1, the checkpoint type seen in the header test.
std::size_t SecondCheckpoint(const std::string& file) {
    std::size_t at = FirstRecord + 9 + 8242;
    while (file[at] != 1) at += 9 + LittleAt(file, at + 1, 4);
    return at;
}

// Body offsets, as in the header test: bytes 0–7 hold the step, byte 8 the kind and byte 9 the
// law. `says` is a fragment the error message must contain.
const Damage Damages[] = {
    {"a flipped bit in a checkpoint", [](std::string& f, std::size_t at) { f[at + 500] ^= 0x10; }, "CRC"},
    {"a flipped bit in the header", [](std::string& f, std::size_t) { f[13] ^= 0x01; }, "header"},
    {"a header CRC that does not match", [](std::string& f, std::size_t) { f[30] ^= 0x01; }, "header"},
    {"another magic number", [](std::string& f, std::size_t) { f[1] = 'N'; }, "header"},
    {"another version", [](std::string& f, std::size_t) { PutLittle(f, 8, 2, 2); }, "header"},
    {"shorter than the header", [](std::string& f, std::size_t) { f.resize(31); }, "header"},
    {"a header alone", [](std::string& f, std::size_t) { f.resize(32); }, "no checkpoint"},
    {"a record of an unknown type", [](std::string& f, std::size_t at) { f[at] = 9; }, "unknown type"},
    {"a record of another length", [](std::string& f, std::size_t at) { PutLittle(f, at + 1, 8243, 4); }, "length"},
    {"an unknown law, its CRC recomputed",
     [](std::string& f, std::size_t at) {
         // Puts 5 in the law byte, a value the decoder must reject.
         f[at + 5 + 9] = 5;
         RecomputeCrc(f, at);
     },
     "unknown kind or law"},
    {"a second start, its CRC recomputed",
     [](std::string& f, std::size_t at) {
         // Per the case name, kind 0 marks a start, and only the first record may be one.
         f[at + 5 + 8] = 0;
         RecomputeCrc(f, at);
     },
     "out of order"},
    {"a checkpoint of an earlier step, its CRC recomputed",
     [](std::string& f, std::size_t at) {
         // Step 0 is earlier than the first checkpoint's step, so the order check refuses it.
         PutLittle(f, at + 5, 0, 8);
         RecomputeCrc(f, at);
     },
     "out of order"},
    {"a first record that is no start, its CRC recomputed",
     [](std::string& f, std::size_t) {
         // Damages the first record instead of the one at `at`.
         f[FirstRecord + 5 + 8] = 2;
         RecomputeCrc(f, FirstRecord);
     },
     "out of order"},
};

class DamagedTimelineFile : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedTimelineFile, IsRefusedWithItsReason) {
    std::string file = RecordRun(60, 20, false).encoded;
    GetParam().apply(file, SecondCheckpoint(file));
    TimelineFileContents contents;
    std::string error;
    EXPECT_FALSE(DecodeTimeline(file, contents, error));
    // Matching a fragment keeps the test independent of the exact wording of the message.
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedTimelineFile, ::testing::ValuesIn(Damages), [](const auto& info) {
    std::string name;
    // gtest parameter names may hold only letters, digits and underscores, so "a flipped bit in a
    // checkpoint" becomes "aflippedbitinacheckpoint".
    for (const char* c = info.param.name; *c != 0; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
});

// Open knows a timeline by its name or by its first bytes, and a configuration by neither; a pipe
// is not waited on.
TEST(TimelineFile, IsKnownByItsNameOrItsMagicNumber) {
    std::string folder = "/tmp/kinetarium-timeline-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so `folder` then holds the real path.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string timeline = RecordRun(10, 5, false).encoded;
    // Every byte is 0x89, which matches only the magic number's first byte, so these bytes alone
    // never mark a timeline.
    const std::string configuration(3912, '\x89');
    struct Case {
        const char* name;
        std::string bytes;
        bool timeline;
    } cases[] = {
        {"run.mivt", timeline, true},
        {"renamed.miv", timeline, true},
        {"upper.MIVT", configuration, true},
        {"damaged.mivt", "not a timeline", true},
        {"plain.miv", configuration, false},
        {"short.miv", timeline.substr(0, 7), false},
    };
    // A .mivt name is enough whatever the letter case ("upper.MIVT") and whatever the content
    // ("damaged.mivt"). A .miv file needs all 8 magic bytes, so 7 of them fail.
    for (const Case& c : cases) {
        const std::string path = folder + "/" + c.name;
        ASSERT_TRUE(WriteFileSafely(path, c.bytes).Ok());
        EXPECT_EQ(IsTimelineFile(path), c.timeline) << c.name;
    }
    EXPECT_FALSE(IsTimelineFile(folder + "/missing.miv"));
    EXPECT_FALSE(IsTimelineFile(folder));
    const std::string pipe = folder + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // A FIFO with no writer would block an ordinary open for reading; the check must return false
    // without hanging.
    EXPECT_FALSE(IsTimelineFile(pipe));
    // Cleanup: unlink removes the files and the pipe, and rmdir only succeeds on the then-empty
    // folder.
    for (const Case& c : cases) unlink((folder + "/" + c.name).c_str());
    unlink(pipe.c_str());
    rmdir(folder.c_str());
}

}  // namespace

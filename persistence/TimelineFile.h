#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Timeline.h"
#include "persistence/ConfigFiles.h"

// A timeline file (.mivt): a header, then records, each a checkpoint or an event, each with its
// length and a CRC-32. A run appends records as it goes, so a file cut short by a crash ends in a
// torn record, which reading leaves out. Nothing in it depends on when or where it was written:
// the same run gives the same bytes. The README gives the byte layout.

namespace TimelineFormat {
inline constexpr std::array<std::uint8_t, 8> Magic = {0x89, 'M', 'I', 'V', 'T', '\r', '\n', 0x1A};
inline constexpr std::uint16_t Version = 1;
inline constexpr std::size_t HeaderSize = 32;
inline constexpr std::size_t ExtendedSize = 10;
// A record: type (1 byte), body length (4), body, CRC-32 of the type, length and body (4).
inline constexpr std::size_t RecordOverhead = 9;
inline constexpr std::uint8_t CheckpointType = 1;
inline constexpr std::uint8_t EventType = 2;
inline constexpr std::size_t CheckpointBodySize = 8 + 1 + 1 + 10 + 10 + 1 + 3 + 17 * MaxSlots * ExtendedSize + MaxSlots;
inline constexpr std::size_t EventBodySize = 12;
}  // namespace TimelineFormat

std::string TimelineFileHeader();
// Whether a file is meant to be a timeline: its name ends in ".mivt" (in any case), or it begins
// with a timeline file's magic number, whatever follows. A file that cannot be read is none.
bool IsTimelineFile(const std::string& path);
std::string CheckpointRecord(const Checkpoint& checkpoint);
std::string EventRecord(const TimelineEvent& event);
// The whole history as a file: the header, then checkpoints and events in step order (the events
// of a step before its checkpoint).
std::string EncodeTimeline(const Timeline& timeline);

// What a timeline file holds. Checkpoints come one per step in ascending steps, the first the
// history's start; events in ascending steps, each after the checkpoints before its step.
struct TimelineFileContents {
    std::vector<Checkpoint> checkpoints;
    std::vector<TimelineEvent> events;
    // The last step made: that of the last checkpoint, or of a later annihilation.
    StepNumber lastStep = 0;
    // Bytes at the end that did not form a whole record (a torn tail) and were left out.
    std::size_t tornBytes = 0;
};

// Reads a timeline file's bytes. False for a damaged file, with the reason in `error`: a bad
// header, a record whose CRC does not match, one of an unknown type or length, values out of
// range, records out of order. A torn tail is no damage: it is left out and counted in tornBytes.
bool DecodeTimeline(std::string_view bytes, TimelineFileContents& contents, std::string& error);

// Replaces the timeline's history with the file's.
bool LoadTimeline(TimelineFileContents contents, Timeline& timeline);

// Why a timeline file gave no history or no state. Messages name the file as `shown`, the name as
// the caller's messages show it ("'run.mivt'").
struct TimelineFileProblem {
    enum class Kind {
        Unreadable,     // the file could not be read: `file` says why
        Damaged,        // its bytes form no history
        StepNotHeld,    // the step asked for is outside the history
        NotReplayable,  // the history does not replay to the step
    };
    Kind kind = Kind::Unreadable;
    FileStatus file;
    std::string message;  // the whole message: "'run.mivt': File not found", "step 9 is not in 'run.mivt', ..."
};

// Reads a whole timeline file. A torn tail is no problem: it is left out and `warning` says so
// ("'run.mivt' ends in an incomplete record (12 bytes, left out); it is read up to step 40"),
// which stays empty otherwise.
std::optional<TimelineFileProblem> ReadTimelineFile(const std::string& path, const std::string& shown,
                                                    TimelineFileContents& contents, std::string& warning);

// The steps a history read from a file covers, as messages say it: "steps 0 to 500".
std::string HeldSteps(const TimelineFileContents& contents);

// The state after `step` steps of a history read from a file, StepCount included: restored from
// the nearest checkpoint at or before it, then replayed on team (none: on this thread).
std::optional<TimelineFileProblem> RestoreTimelineStep(TimelineFileContents contents, const std::string& shown,
                                                       StepNumber step, SimState& sim, ThreadedAccelerations* team);

// What a timeline file that was rewritten in place holds after a write failed part-way, as the
// message about it says.
inline constexpr const char* TimelineWholeRecords = "the timeline up to its last whole record";

// The records a run appends to a timeline file as it goes: the header and the start, a checkpoint
// every `every` steps, annihilations, and at the end the last step and a refused one.
class TimelineAppender {
public:
    explicit TimelineAppender(StepNumber every) : every_(every < 1 ? 1 : every) {}
    std::string Begin(const SimState& sim, LawKind law);
    std::string Annihilated(StepNumber step, const Annihilations& pairs);
    std::string StepDone(const SimState& sim);
    std::string End(const SimState& sim, const std::optional<StepFault>& refused);

private:
    StepNumber every_;
    LawKind law_ = LawKind::EGravons;
    StepNumber lastCheckpoint_ = 0;
};

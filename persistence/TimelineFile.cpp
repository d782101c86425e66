/*
 * Encodes and decodes a binary timeline file: a fixed header, then records that are each a type
 * byte, a 32-bit little-endian body length, the body, and a CRC-32 over those three. Writer and
 * Reader put and take little-endian integers and 10-byte extended values. CheckpointRecord and
 * EventRecord build the records; EncodeTimeline interleaves them by step for a whole Timeline, and
 * TimelineAppender emits them one by one as a run goes. DecodeTimeline checks the header, each
 * type, length, CRC and the order of steps, and stops without error at a torn last record.
 * ReadTimelineFile adds file reading and messages, and RestoreTimelineStep loads the result into a
 * Timeline to replay one step.
 */
#include "persistence/TimelineFile.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>

#include <zlib.h>

#include "persistence/ConfigFiles.h"

using namespace TimelineFormat;

namespace {

// Extended values go out as their raw bytes, and the stored header CRC is copied into a native
// integer, so both read correctly only on a little-endian host.
static_assert(std::endian::native == std::endian::little, "the timeline layout assumes a little-endian host");

// Returns the CRC-32 of the whole buffer. zlib takes at most 2^30 bytes per call here, so a 3 GiB
// buffer takes three calls, each continuing the previous CRC.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes a length of 32 bits at a time.
    while (size > 0) {
        const auto chunk = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        crc = crc32(crc, data, chunk);
        data += chunk;
        size -= chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

// Appends to a string the caller owns and keeps alive; nothing is written anywhere else.
class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}
    void Byte(std::uint8_t value) { out_.push_back(static_cast<char>(value)); }
    void Bytes(const void* data, std::size_t size) { out_.append(static_cast<const char*>(data), size); }
    template <typename Integer>
    void Little(Integer value) {
        for (std::size_t i = 0; i < sizeof(Integer); ++i)
            Byte(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
    }
    // Its 10 bytes as held: significand, then sign and exponent.
    void Value(const Extended& value) { Bytes(&value, ExtendedSize); }

private:
    std::string& out_;
};

// Reads with no bounds checks: the caller must build it over bytes that hold everything it will
// read. DecodeTimeline makes a body reader only after checking that the record's full length is
// present.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Byte() { return data_[at_++]; }
    template <typename Integer>
    Integer Little() {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < sizeof(Integer); ++i) value |= static_cast<std::uint64_t>(data_[at_++]) << (8 * i);
        return static_cast<Integer>(value);
    }
    void Value(Extended& value) {
        // Zeroing first leaves any bytes of the object past its ExtendedSize held bytes at zero.
        std::memset(&value, 0, sizeof value);
        std::memcpy(&value, data_ + at_, ExtendedSize);
        at_ += ExtendedSize;
    }
    void Bytes(void* to, std::size_t size) {
        std::memcpy(to, data_ + at_, size);
        at_ += size;
    }
    std::size_t Remaining() const { return size_ - at_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The CRC is computed over out as it stands, so it covers the type and length as well as the body:
// 5 bytes before the body and 4 after, as DecodeTimeline expects.
std::string Record(std::uint8_t type, const std::string& body) {
    std::string out;
    Writer w(out);
    w.Byte(type);
    w.Little(static_cast<std::uint32_t>(body.size()));
    w.Bytes(body.data(), body.size());
    w.Little(Crc32(reinterpret_cast<const std::uint8_t*>(out.data()), out.size()));
    return out;
}

constexpr std::uint8_t LawCode(LawKind law) { return static_cast<std::uint8_t>(law); }
// DecodeCheckpoint accepts every code from 0 up to these last ones and refuses anything above.
constexpr std::uint8_t LastLawCode = LawCode(LawKind::AcceleratZero);
constexpr std::uint8_t LastKindCode = static_cast<std::uint8_t>(CheckpointKind::RunEnd);

// Reads the fields in exactly the order CheckpointRecord writes them; a change to one must be made
// to both.
bool DecodeCheckpoint(Reader& r, Checkpoint& c, std::string& error) {
    c.step = r.Little<std::int64_t>();
    const std::uint8_t kind = r.Byte();
    const std::uint8_t law = r.Byte();
    if (kind > LastKindCode || law > LastLawCode) {
        error = "a checkpoint of an unknown kind or law";
        return false;
    }
    c.kind = static_cast<CheckpointKind>(kind);
    c.law = static_cast<LawKind>(law);
    r.Value(c.Dt);
    r.Value(c.AnnDistance);
    c.AnnOn = r.Byte();
    r.Bytes(c.Reserved.data(), c.Reserved.size());
    // Slots are numbered from 1 to MaxSlots. Element 0 of each array is neither written nor read.
    for (const auto array : CheckpointArrays)
        for (int k = 1; k <= MaxSlots; ++k) r.Value((c.*array)[k]);
    for (int k = 1; k <= MaxSlots; ++k) c.Gravon[k] = r.Byte();
    return true;
}

bool DecodeEvent(Reader& r, TimelineEvent& e, std::string& error) {
    e.step = r.Little<std::int64_t>();
    const std::uint8_t kind = r.Byte();
    e.first = r.Byte();
    e.second = r.Byte();
    const std::uint8_t fault = r.Byte();
    // An annihilation needs two different slots, both in 1..MaxSlots, and a fault byte of 0. A
    // refused step takes first in 1..MaxSlots, second from 0 to MaxSlots, and a fault byte of 0 or
    // 1.
    const bool slotsFit = e.first >= 1 && e.first <= MaxSlots && e.second <= MaxSlots;
    if (kind == static_cast<std::uint8_t>(TimelineEvent::Kind::Annihilation) && slotsFit && e.second >= 1 &&
        e.first != e.second && fault == 0) {
        e.kind = TimelineEvent::Kind::Annihilation;
        return true;
    }
    if (kind == static_cast<std::uint8_t>(TimelineEvent::Kind::RefusedStep) && slotsFit && fault <= 1) {
        e.kind = TimelineEvent::Kind::RefusedStep;
        // 0 is Coincident and 1 is Overflow, matching the byte that EventRecord writes.
        e.fault = fault == 0 ? StepFault::Kind::Coincident : StepFault::Kind::Overflow;
        return true;
    }
    error = "an event of an unknown kind, or with slots out of range";
    return false;
}

bool DecodeHeader(Reader& r, std::string& error) {
    // Set before any check, so every false return carries it; a caller that succeeds is left with
    // this text in error.
    error = "not a timeline file, or one of another version (bad header)";
    std::array<std::uint8_t, 8> magic{};
    r.Bytes(magic.data(), magic.size());
    if (magic != Magic) return false;
    const auto version = r.Little<std::uint16_t>();
    const auto headerSize = r.Little<std::uint16_t>();
    const auto slots = r.Little<std::uint16_t>();
    const auto extended = r.Little<std::uint16_t>();
    const auto checkpointBody = r.Little<std::uint32_t>();
    const auto eventBody = r.Little<std::uint32_t>();
    const auto reserved = r.Little<std::uint32_t>();
    (void)r.Little<std::uint32_t>();  // the CRC, checked by the caller
    return version == Version && headerSize == HeaderSize && slots == MaxSlots && extended == ExtendedSize &&
           checkpointBody == CheckpointBodySize && eventBody == EventBodySize && reserved == 0;
}

}  // namespace

// A name ending in ".mivt", in any case ("RUN.MIVT" too), is taken at once. Any other file is
// taken only if its first Magic.size() bytes are the magic; a file that is unreadable or too short
// is not.
bool IsTimelineFile(const std::string& path) {
    constexpr std::string_view suffix = ".mivt";
    if (path.size() >= suffix.size() &&
        std::equal(suffix.begin(), suffix.end(), path.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                   [](char s, char p) { return s == std::tolower(static_cast<unsigned char>(p)); }))
        return true;
    std::string start;
    if (!ReadFileStart(path, Magic.size(), start).Ok() || start.size() < Magic.size()) return false;
    return std::equal(Magic.begin(), Magic.end(), start.begin(),
                      [](std::uint8_t m, char b) { return m == static_cast<std::uint8_t>(b); });
}

// The CRC covers every byte before it. DecodeTimeline reads it from the last 4 bytes of
// HeaderSize, so the fields here must fill exactly HeaderSize.
std::string TimelineFileHeader() {
    std::string out;
    Writer w(out);
    w.Bytes(Magic.data(), Magic.size());
    w.Little(Version);
    w.Little(static_cast<std::uint16_t>(HeaderSize));
    w.Little(static_cast<std::uint16_t>(MaxSlots));
    w.Little(static_cast<std::uint16_t>(ExtendedSize));
    w.Little(static_cast<std::uint32_t>(CheckpointBodySize));
    w.Little(static_cast<std::uint32_t>(EventBodySize));
    w.Little(std::uint32_t{0});
    w.Little(Crc32(reinterpret_cast<const std::uint8_t*>(out.data()), out.size()));
    return out;
}

std::string CheckpointRecord(const Checkpoint& c) {
    std::string body;
    body.reserve(CheckpointBodySize);
    Writer w(body);
    w.Little(c.step);
    w.Byte(static_cast<std::uint8_t>(c.kind));
    w.Byte(LawCode(c.law));
    w.Value(c.Dt);
    w.Value(c.AnnDistance);
    w.Byte(c.AnnOn);
    w.Bytes(c.Reserved.data(), c.Reserved.size());
    for (const auto array : CheckpointArrays)
        for (int k = 1; k <= MaxSlots; ++k) w.Value((c.*array)[k]);
    for (int k = 1; k <= MaxSlots; ++k) w.Byte(c.Gravon[k]);
    return Record(CheckpointType, body);
}

std::string EventRecord(const TimelineEvent& e) {
    std::string body;
    Writer w(body);
    w.Little(e.step);
    w.Byte(static_cast<std::uint8_t>(e.kind));
    w.Byte(static_cast<std::uint8_t>(e.first));
    w.Byte(static_cast<std::uint8_t>(e.second));
    const bool overflow = e.kind == TimelineEvent::Kind::RefusedStep && e.fault == StepFault::Kind::Overflow;
    w.Byte(overflow ? 1 : 0);
    return Record(EventType, body);
}

// Events go before the checkpoint at or after their step, as the decoder requires. Checkpoints 0
// and 100 with events at 40, 100 and 150 give cp0, ev40, ev100, cp100, ev150.
std::string EncodeTimeline(const Timeline& timeline) {
    std::string out = TimelineFileHeader();
    const auto& checkpoints = timeline.Checkpoints();
    const auto& events = timeline.Events();
    std::size_t e = 0;
    for (const CheckpointPtr& c : checkpoints) {
        for (; e < events.size() && events[e].step <= c->step; ++e) out += EventRecord(events[e]);
        out += CheckpointRecord(*c);
    }
    for (; e < events.size(); ++e) out += EventRecord(events[e]);
    return out;
}

bool DecodeTimeline(std::string_view bytes, TimelineFileContents& contents, std::string& error) {
    contents = {};
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (bytes.size() < HeaderSize) {
        error = "not a timeline file (shorter than its header)";
        return false;
    }
    Reader header(data, HeaderSize);
    if (!DecodeHeader(header, error)) return false;
    std::uint32_t headerCrc = 0;
    // Copied natively, which the little-endian assertion makes equal to the stored order.
    std::memcpy(&headerCrc, data + HeaderSize - 4, 4);
    if (Crc32(data, HeaderSize - 4) != headerCrc) {
        error = "the header is damaged (its CRC does not match)";
        return false;
    }

    std::size_t at = HeaderSize;
    // The last steps seen keep the order checks. Once a refused step is read, any later record is
    // out of order.
    StepNumber lastCheckpoint = 0, lastEvent = 0;
    bool refused = false;
    while (at < bytes.size()) {
        const std::size_t left = bytes.size() - at;
        const std::string where = "the record at byte " + std::to_string(at);
        // Fewer than 5 bytes cannot hold a type and length. They count as a torn tail, and
        // everything read before them is kept.
        if (left < 5) {
            contents.tornBytes = left;
            break;
        }
        Reader head(data + at, 5);
        const std::uint8_t type = head.Byte();
        const auto length = head.Little<std::uint32_t>();
        const std::size_t expected = type == CheckpointType ? CheckpointBodySize : type == EventType ? EventBodySize : 0;
        // Checked before the length is compared with what is left, so a damaged length in the last
        // record is reported as damage and not as a torn tail.
        if (expected == 0 || length != expected) {
            error = where + " is damaged (an unknown type or length)";
            return false;
        }
        // A complete record is 5 bytes, the body and a 4-byte CRC. A shorter rest is a torn tail.
        if (left < RecordOverhead + length) {
            contents.tornBytes = left;
            break;
        }
        std::uint32_t crc = 0;
        std::memcpy(&crc, data + at + 5 + length, 4);
        if (Crc32(data + at, 5 + length) != crc) {
            error = where + " is damaged (its CRC does not match)";
            return false;
        }
        Reader body(data + at + 5, length);
        const bool first = contents.checkpoints.empty();
        if (type == CheckpointType) {
            Checkpoint c;
            if (!DecodeCheckpoint(body, c, error)) return (error = where + ": " + error), false;
            // The first checkpoint must be a Start. Each later one must not be a Start, must come
            // after the last checkpoint's step, and must not come before the last event's. After a
            // checkpoint at 100 and an event at 120, a checkpoint at 120 passes and one at 110
            // fails.
            const bool inOrder = first ? c.kind == CheckpointKind::Start
                                       : c.kind != CheckpointKind::Start && c.step > lastCheckpoint && c.step >= lastEvent;
            if (!inOrder || refused) {
                error = where + " is out of order (a checkpoint of step " + std::to_string(c.step) + ")";
                return false;
            }
            lastCheckpoint = c.step;
            contents.checkpoints.push_back(std::move(c));
        } else {
            TimelineEvent e;
            if (!DecodeEvent(body, e, error)) return (error = where + ": " + error), false;
            // An event needs a checkpoint before it and a step after that checkpoint's. It may
            // share a step with the event before it, as a step's several annihilations do.
            if (first || e.step <= lastCheckpoint || e.step < lastEvent || refused) {
                error = where + " is out of order (an event of step " + std::to_string(e.step) + ")";
                return false;
            }
            lastEvent = e.step;
            refused = e.kind == TimelineEvent::Kind::RefusedStep;
            // A refused step is the one after the last step made.
            if (refused && e.step != std::max(lastCheckpoint, contents.lastStep) + 1) {
                error = where + " is out of order (a refused step " + std::to_string(e.step) + ")";
                return false;
            }
            contents.events.push_back(e);
        }
        // A refused event does not raise lastStep, because its step was never made. An
        // annihilation at 58 after a checkpoint at 50 makes lastStep 58.
        if (type == CheckpointType || !refused) contents.lastStep = std::max(lastCheckpoint, lastEvent);
        at += RecordOverhead + length;
    }
    // A header with no records after it is refused.
    if (contents.checkpoints.empty()) {
        error = "the file holds no checkpoint";
        return false;
    }
    return true;
}

// contents is taken by value, so its vectors are moved into the timeline.
bool LoadTimeline(TimelineFileContents contents, Timeline& timeline) {
    return timeline.Load(std::move(contents.checkpoints), std::move(contents.events), contents.lastStep);
}

// ---------------------------------------------------------------------------------------------

namespace {

TimelineFileProblem Problem(TimelineFileProblem::Kind kind, std::string message, const FileStatus& file = {}) {
    TimelineFileProblem problem;
    problem.kind = kind;
    problem.file = file;
    problem.message = std::move(message);
    return problem;
}

}  // namespace

// shown names the file in every message. A problem is returned on failure; on success nothing is
// returned and warning tells of a torn tail that was left out.
std::optional<TimelineFileProblem> ReadTimelineFile(const std::string& path, const std::string& shown,
                                                    TimelineFileContents& contents, std::string& warning) {
    warning.clear();
    std::string bytes;
    const FileStatus read = ReadTextFile(path, bytes);
    if (!read.Ok()) return Problem(TimelineFileProblem::Kind::Unreadable, shown + ": " + read.message, read);
    std::string error;
    if (!DecodeTimeline(bytes, contents, error))
        return Problem(TimelineFileProblem::Kind::Damaged, shown + ": " + error);
    if (contents.tornBytes > 0)
        warning = shown + " ends in an incomplete record (" + std::to_string(contents.tornBytes) +
                  " bytes, left out); it is read up to step " + std::to_string(contents.lastStep);
    return std::nullopt;
}

// Needs at least one checkpoint, which every successful DecodeTimeline guarantees.
std::string HeldSteps(const TimelineFileContents& contents) {
    return "steps " + std::to_string(contents.checkpoints.front().step) + " to " + std::to_string(contents.lastStep);
}

std::optional<TimelineFileProblem> RestoreTimelineStep(TimelineFileContents contents, const std::string& shown,
                                                       StepNumber step, SimState& sim, ThreadedAccelerations* team) {
    // The held range runs from the first checkpoint's step to lastStep, which may lie past the
    // last checkpoint when events follow it.
    if (step < contents.checkpoints.front().step || step > contents.lastStep)
        return Problem(TimelineFileProblem::Kind::StepNotHeld,
                       "step " + std::to_string(step) + " is not in " + shown + ", which holds " + HeldSteps(contents));
    // No budget to keep to: every checkpoint of the file stays.
    Timeline timeline(TimelineLimits{SIZE_MAX, 1});
    if (!LoadTimeline(std::move(contents), timeline) || !timeline.StateAt(step, sim, team))
        return Problem(TimelineFileProblem::Kind::NotReplayable,
                       shown + ": step " + std::to_string(step) + " cannot be replayed");
    return std::nullopt;
}

// The returned bytes are a whole file's beginning. Remembering the step keeps End from writing a
// second checkpoint of the same step.
std::string TimelineAppender::Begin(const SimState& sim, LawKind law) {
    law_ = law;
    lastCheckpoint_ = sim.StepCount;
    return TimelineFileHeader() + CheckpointRecord(TakeCheckpoint(sim, law, CheckpointKind::Start));
}

std::string TimelineAppender::Annihilated(StepNumber step, const Annihilations& pairs) {
    std::string out;
    // One event for each pair, all carrying the step in which they annihilated.
    for (int p = 0; p < pairs.count; ++p) {
        TimelineEvent e;
        e.step = step;
        e.first = pairs.pairs[static_cast<std::size_t>(p)].first;
        e.second = pairs.pairs[static_cast<std::size_t>(p)].second;
        out += EventRecord(e);
    }
    return out;
}

std::string TimelineAppender::StepDone(const SimState& sim) {
    // A checkpoint only on steps that are multiples of every_: with every_ 100, steps 100, 200 and
    // so on.
    if (sim.StepCount % every_ != 0) return {};
    lastCheckpoint_ = sim.StepCount;
    return CheckpointRecord(TakeCheckpoint(sim, law_, CheckpointKind::Periodic));
}

std::string TimelineAppender::End(const SimState& sim, const std::optional<StepFault>& refused) {
    std::string out;
    // A RunEnd checkpoint only when the last step made has none yet. The refused step's event
    // comes after it, the order DecodeTimeline requires.
    if (sim.StepCount != lastCheckpoint_) {
        lastCheckpoint_ = sim.StepCount;
        out = CheckpointRecord(TakeCheckpoint(sim, law_, CheckpointKind::RunEnd));
    }
    if (refused) {
        TimelineEvent e;
        e.kind = TimelineEvent::Kind::RefusedStep;
        e.step = refused->step;
        e.first = refused->first;
        e.second = refused->second;
        e.fault = refused->kind;
        out += EventRecord(e);
    }
    return out;
}

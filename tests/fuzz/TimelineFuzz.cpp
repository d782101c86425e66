// The timeline reader fed any bytes, as they come and with every CRC made good (so that the
// checks behind the CRCs are reached too). It never reads out of bounds; what it accepts is a
// history: a start first, checkpoints one per step in ascending steps, events in ascending steps
// after the checkpoints before them, at most one refusal and only at the end. Written back, an
// accepted file is the same bytes, less the torn tail it reported.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <zlib.h>

#include "FuzzCheck.h"
#include "core/Timeline.h"
#include "persistence/TimelineFile.h"

namespace {

void PutCrc(std::string& bytes, std::size_t from, std::size_t size) {
    const auto crc = static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data() + from), static_cast<uInt>(size)));
    std::memcpy(bytes.data() + from + size, &crc, 4);
}

// Recomputes the header's CRC and that of every whole record, walking the records by their lengths.
std::string WithGoodCrcs(std::string bytes) {
    using namespace TimelineFormat;
    if (bytes.size() < HeaderSize) return bytes;
    PutCrc(bytes, 0, HeaderSize - 4);
    for (std::size_t at = HeaderSize; bytes.size() - at >= RecordOverhead;) {
        std::uint32_t length = 0;
        std::memcpy(&length, bytes.data() + at + 1, 4);
        if (length > bytes.size() - at - RecordOverhead) break;
        PutCrc(bytes, at, 5 + length);
        at += RecordOverhead + length;
    }
    return bytes;
}

void Check(std::string_view bytes) {
    TimelineFileContents contents;
    std::string error;
    if (!DecodeTimeline(bytes, contents, error)) {
        Require(!error.empty(), "a refused file says why");
        return;
    }
    const auto& checkpoints = contents.checkpoints;
    Require(!checkpoints.empty() && checkpoints.front().kind == CheckpointKind::Start, "a history begins with its start");
    for (std::size_t i = 1; i < checkpoints.size(); ++i)
        Require(checkpoints[i].step > checkpoints[i - 1].step && checkpoints[i].kind != CheckpointKind::Start,
                "checkpoints come one per step, in ascending steps");
    Require(contents.lastStep >= checkpoints.back().step, "the last step is not before the last checkpoint");
    for (std::size_t i = 0; i < contents.events.size(); ++i) {
        const TimelineEvent& e = contents.events[i];
        Require(e.step > checkpoints.front().step, "an event follows the start");
        Require(i == 0 || e.step >= contents.events[i - 1].step, "events come in ascending steps");
        Require(e.first >= 1 && e.first <= MaxSlots && e.second >= 0 && e.second <= MaxSlots, "slots are slots");
        if (e.kind == TimelineEvent::Kind::RefusedStep)
            Require(i + 1 == contents.events.size() && e.step == contents.lastStep + 1,
                    "a refusal is the last event, of the step after the last");
        else
            Require(e.step <= contents.lastStep, "an annihilation is within the steps made");
    }
    Require(contents.tornBytes <= bytes.size(), "the torn tail is part of the file");

    const std::string_view whole = bytes.substr(0, bytes.size() - contents.tornBytes);
    Timeline timeline(TimelineLimits{SIZE_MAX, 1});
    Require(LoadTimeline(contents, timeline), "an accepted file loads as a history");
    Require(EncodeTimeline(timeline) == whole, "an accepted file is written back as it was read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Check(bytes);
    Check(WithGoodCrcs(bytes));
    return 0;
}

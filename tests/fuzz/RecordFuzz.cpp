// A configuration record: decoding and encoding give back every byte; one step under each law
// either equals the literal step or is refused without touching the state; saving afterwards
// keeps the reserved bytes, the parameters and every slot that did not move.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "FuzzCheck.h"
#include "core/EngineTestSupport.h"
#include "core/RunLoop.h"
#include "persistence/MivonFileRecord.h"
#include "reference/LiteralLaws.h"

namespace {

// Compares one byte range of two record images; both are full RecordBytes, so every offset and
// size used below lies inside them.
bool SameBytes(const RecordBytes& a, const RecordBytes& b, std::size_t offset, std::size_t size) {
    return std::memcmp(a.data() + offset, b.data() + offset, size) == 0;
}

// Snapshots the stepped state into its record and encodes it. Bytes before A must match the input,
// so must the range from A up to X, each slot's flag byte must be kept or cleared to 0, and for a
// slot not live before the step each of its 10-byte values must be kept. Those values sit at field
// + 10 × (slot − 1), with field stepping 480 bytes from X up to Gravon.
void CheckSavedAfterStep(const RecordBytes& loaded, SimState& stepped, const SimState& before) {
    SnapshotToRecord(stepped);
    const RecordBytes saved = EncodeRecord(stepped.FileRec);
    namespace Off = RecordOffset;
    Require(SameBytes(saved, loaded, 0, Off::A), "the globals and the reserved bytes are kept");
    Require(SameBytes(saved, loaded, Off::A, Off::X - Off::A), "A and B are kept");
    for (int slot = 1; slot <= MaxSlots; ++slot) {
        const std::size_t flag = Off::Gravon + static_cast<std::size_t>(slot - 1);
        Require(saved[flag] == loaded[flag] || saved[flag] == 0, "a flag is kept or cleared",
                "slot " + std::to_string(slot));
        // A slot that was live may have moved, so only its flag is checked.
        if (before.Gravon[slot]) continue;
        for (std::size_t field = Off::X; field < Off::Gravon; field += 480)
            Require(SameBytes(saved, loaded, field + 10 * static_cast<std::size_t>(slot - 1), 10),
                    "a slot that is not live keeps its values", "slot " + std::to_string(slot));
    }
}

}  // namespace

// Shorter input leaves the rest of the record zero, and longer input is cut at RecordSize.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RecordBytes bytes{};
    std::memcpy(bytes.data(), data, std::min(size, RecordSize));
    auto sim = std::make_unique<SimState>();
    sim->SlotCount = MaxSlots;
    sim->FileRec = DecodeRecord(bytes);
    Require(EncodeRecord(sim->FileRec) == bytes, "decode then encode gives the same 3912 bytes");
    LoadFromRecord(*sim);

    for (LawKind law : AllLaws) {
        // Each law starts from its own copy of the loaded state, so one law's step cannot affect
        // the next.
        auto stepped = std::make_unique<SimState>(*sim);
        auto literal = std::make_unique<SimState>(*sim);
        // A true result is taken as a refusal, so the state must still equal *sim; otherwise it
        // must match the literal law's step.
        if (AdvanceOneStep(*stepped, law, 1)) {
            Require(FirstDifference(*stepped, *sim).empty(), "a refused step leaves the state untouched",
                    LawName(law) + ": " + FirstDifference(*stepped, *sim));
        } else {
            LiteralAdvanceOneStep(*literal, law);
            Require(FirstDifference(*stepped, *literal).empty(), "an accepted step equals the literal step",
                    LawName(law) + ": " + FirstDifference(*stepped, *literal));
        }
        // Saving is checked after refused and accepted steps alike, always against the original
        // input bytes.
        CheckSavedAfterStep(bytes, *stepped, *sim);
    }
    return 0;
}

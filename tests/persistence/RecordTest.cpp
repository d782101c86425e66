#include <bit>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "RecordKit.h"
#include "persistence/MivonFileRecord.h"

namespace {

using kit::BytesOf;
using kit::RawBytes;
using kit::TenBytes;

// The file bytes of a whole number, worked out from its binary form (not through the FPU).
TenBytes WholeNumberBytes(std::uint64_t n, bool negative) {
    const int e = std::bit_width(n) - 1;
    return RawBytes(negative, static_cast<std::uint16_t>(16383 + e), n << (63 - e));
}

TenBytes BytesAt(const RecordBytes& bytes, std::size_t offset) {
    TenBytes b{};
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = bytes[offset + i];
    return b;
}

struct ArrayField {
    const char* name;
    SlotValues SimState::*field;
    std::size_t offset;  // where the file keeps it
    std::uint64_t base;  // slot k holds base + k
    bool negative;
};

class RecordLayout : public ::testing::TestWithParam<ArrayField> {
public:
    static const ArrayField Fields[8];

protected:

    // A state whose every array slot holds a different whole number, so that a value at the
    // wrong offset or in the wrong slot shows up as a wrong byte.
    static RecordBytes EncodeKnownState() {
        SimState sim;
        sim.SlotCount = 48;
        for (const auto& f : Fields)
            for (int k = 1; k <= MaxSlots; ++k) {
                const Extended magnitude = static_cast<Extended>(f.base + static_cast<std::uint64_t>(k));
                (sim.*f.field)[k] = f.negative ? -magnitude : magnitude;
            }
        for (int k = 1; k <= MaxSlots; ++k) sim.Gravon[k] = (k % 3 == 0) ? 1 : 0;
        sim.AnnDistance = 0.5L;
        sim.Dt = -3.0L;
        sim.AnnOn = 1;
        sim.FileRec.Reserved = {0xA1, 0xB2, 0xC3};
        SnapshotToRecord(sim);
        return EncodeRecord(sim.FileRec);
    }
};

const ArrayField RecordLayout::Fields[8] = {
    {"A", &SimState::A, 24, 1000, false},   {"B", &SimState::B, 504, 2000, true},
    {"X", &SimState::X, 984, 3000, false},  {"Y", &SimState::Y, 1464, 4000, true},
    {"Z", &SimState::Z, 1944, 5000, false}, {"V", &SimState::V, 2424, 6000, true},
    {"U", &SimState::U, 2904, 7000, false}, {"W", &SimState::W, 3384, 8000, true},
};

TEST_P(RecordLayout, ArrayHoldsSlotOneFirstAtItsOffset) {
    const ArrayField& f = GetParam();
    const RecordBytes bytes = EncodeKnownState();
    for (int k = 1; k <= MaxSlots; ++k) {
        const std::size_t at = f.offset + static_cast<std::size_t>(k - 1) * 10;
        EXPECT_EQ(BytesAt(bytes, at), WholeNumberBytes(f.base + static_cast<std::uint64_t>(k), f.negative))
            << f.name << " slot " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Arrays, RecordLayout, ::testing::ValuesIn(RecordLayout::Fields),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordLayoutScalars, HeaderFlagsAndSize) {
    SimState sim;
    sim.SlotCount = 48;
    for (int k = 1; k <= MaxSlots; ++k) sim.Gravon[k] = (k % 3 == 0) ? 1 : 0;
    sim.AnnDistance = 0.5L;
    sim.Dt = -3.0L;
    sim.AnnOn = 1;
    sim.FileRec.Reserved = {0xA1, 0xB2, 0xC3};
    SnapshotToRecord(sim);
    const RecordBytes bytes = EncodeRecord(sim.FileRec);

    static_assert(sizeof(RecordBytes) == 3912);
    EXPECT_EQ(BytesAt(bytes, 0), (TenBytes{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F}));   // 0.5
    EXPECT_EQ(BytesAt(bytes, 10), (TenBytes{0, 0, 0, 0, 0, 0, 0, 0xC0, 0x00, 0xC0}));  // -3
    EXPECT_EQ(bytes[20], 1);
    // The reserved bytes are the buffer's own; taking a snapshot leaves them alone.
    EXPECT_EQ(bytes[21], 0xA1);
    EXPECT_EQ(bytes[22], 0xB2);
    EXPECT_EQ(bytes[23], 0xC3);
    for (int k = 1; k <= MaxSlots; ++k)
        EXPECT_EQ(bytes[3864 + static_cast<std::size_t>(k - 1)], (k % 3 == 0) ? 1 : 0) << "gravon " << k;
}

// Bytes -> FileRec -> state -> FileRec -> bytes gives the same bytes, for values that do not
// survive arithmetic, and the state holds them at the right slots with every copy in step.
TEST(RecordRoundTrip, AwkwardValuesComeBackBitForBit) {
    const std::size_t arrays[] = {24, 504, 984, 1464, 1944, 2424, 2904, 3384};
    const SlotValues SimState::*fields[] = {&SimState::A, &SimState::B, &SimState::X, &SimState::Y,
                                            &SimState::Z, &SimState::V, &SimState::U, &SimState::W};
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const RecordBytes image = kit::AwkwardRecordImage(seed);
        SimState sim = kit::BusyState();
        sim.FileRec = DecodeRecord(image);
        LoadFromRecord(sim);

        EXPECT_EQ(BytesOf(sim.AnnDistance), BytesAt(image, 0));
        EXPECT_EQ(BytesOf(sim.Dt), BytesAt(image, 10));
        EXPECT_EQ(sim.AnnOn, image[20]);
        for (int k = 1; k <= MaxSlots; ++k) {
            const std::size_t i = static_cast<std::size_t>(k - 1);
            EXPECT_EQ(sim.Gravon[k], image[3864 + i]) << "gravon " << k;
            for (std::size_t f = 0; f < 8; ++f)
                EXPECT_EQ(BytesOf((sim.*fields[f])[k]), BytesAt(image, arrays[f] + i * 10))
                    << "array " << f << " slot " << k;
            // Live or not, every slot's working and display copies follow what was loaded.
            EXPECT_TRUE(kit::SameBits(sim.XNew[k], sim.X[k]) && kit::SameBits(sim.ViewX[k], sim.X[k]));
            EXPECT_TRUE(kit::SameBits(sim.YNew[k], sim.Y[k]) && kit::SameBits(sim.ViewY[k], sim.Y[k]));
            EXPECT_TRUE(kit::SameBits(sim.ZNew[k], sim.Z[k]) && kit::SameBits(sim.ViewZ[k], sim.Z[k]));
            EXPECT_TRUE(kit::SameBits(sim.VNew[k], sim.V[k]));
            EXPECT_TRUE(kit::SameBits(sim.UNew[k], sim.U[k]));
            EXPECT_TRUE(kit::SameBits(sim.WNew[k], sim.W[k]));
        }

        // Scrub the buffer's values (not its reserved bytes) so that the snapshot must take
        // every value back from the state.
        const auto reserved = sim.FileRec.Reserved;
        sim.FileRec = MivonFileRecord{};
        sim.FileRec.Reserved = reserved;
        sim.FileRec.Dt = sim.FileRec.AnnDistance = 42;
        for (auto field : {&MivonFileRecord::A, &MivonFileRecord::B, &MivonFileRecord::X, &MivonFileRecord::Y,
                           &MivonFileRecord::Z, &MivonFileRecord::V, &MivonFileRecord::U, &MivonFileRecord::W})
            (sim.FileRec.*field).fill(42);
        sim.FileRec.Gravon.fill(9);
        SnapshotToRecord(sim);
        EXPECT_EQ(EncodeRecord(sim.FileRec), image);
    }
}

}  // namespace

// The trajectory writer fed any state and any step number: the frame counts the live mivons and lists them in slot
// order, and every value reads back as it was held: a finite value to the same number (the same
// 80 bits, unless its encoding is one the x87 unit never produces), an infinity to an infinity of
// the same sign, a NaN to a NaN. The time is step * dt, under the same rule.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "persistence/Trajectory.h"
#include "persistence/MivonFileRecord.h"
#include "tests/ExactBits.h"

namespace {

// The integer bit agrees with the exponent: the encodings the x87 unit itself produces.
bool IsCanonical(Extended value) {
    std::uint8_t bytes[10];
    std::memcpy(bytes, &value, 10);
    const bool integerBit = (bytes[7] & 0x80) != 0;
    const bool zeroExponent = bytes[8] == 0 && (bytes[9] & 0x7F) == 0;
    return integerBit != zeroExponent;
}

void CheckValue(const std::string& text, Extended held, const std::string& where) {
    char* end = nullptr;
    const Extended read = std::strtold(text.c_str(), &end);
    Require(!text.empty() && *end == '\0', "a value is one number", where + ": " + text);
    if (std::isnan(held)) return Require(std::isnan(read), "a NaN reads back as a NaN", where + ": " + text);
    if (std::isinf(held))
        return Require(std::isinf(read) && std::signbit(read) == std::signbit(held),
                       "an infinity reads back with its sign", where + ": " + text);
    Require(read == held && std::signbit(read) == std::signbit(held), "a finite value reads back to itself",
            where + ": " + text);
    if (IsCanonical(held)) Require(SameBits(read, held), "a finite value reads back to its 80 bits", where + ": " + text);
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RecordBytes bytes{};
    std::memcpy(bytes.data(), data, std::min(size, RecordSize));
    StepNumber step = 0;
    if (size >= RecordSize + sizeof step) std::memcpy(&step, data + RecordSize, sizeof step);
    auto sim = std::make_unique<SimState>();
    sim->SlotCount = MaxSlots;
    sim->FileRec = DecodeRecord(bytes);
    LoadFromRecord(*sim);

    std::istringstream frame(TrajectoryFrame(*sim, step));
    std::string line;
    std::getline(frame, line);
    std::vector<int> live;
    for (int slot = 1; slot <= MaxSlots; ++slot)
        if (sim->Gravon[slot]) live.push_back(slot);
    Require(line == std::to_string(live.size()), "the frame counts the live mivons", line);

    std::getline(frame, line);
    const std::string head = "Properties=species:S:1:pos:R:3:id:I:1:vel:R:3:A:R:1:B:R:1 step=" + std::to_string(step) + " time=";
    Require(line.rfind(head, 0) == 0, "the comment line names the columns and the step", line);
    const std::string box = " pbc=\"F F F\"";
    Require(line.size() > head.size() + box.size() && line.compare(line.size() - box.size(), box.size(), box) == 0,
            "the comment line ends with the box", line);
    CheckValue(line.substr(head.size(), line.size() - box.size() - head.size()), static_cast<Extended>(step) * sim->Dt,
               "time");

    for (int slot : live) {
        Require(static_cast<bool>(std::getline(frame, line)), "every live mivon has a line");
        const std::vector<std::string> w = Words(line);
        Require(w.size() == 10 && w[0] == "X" && w[4] == std::to_string(slot), "a line is X, x y z, slot, v u w, A B", line);
        const std::pair<int, const SlotValues*> columns[] = {{1, &sim->X}, {2, &sim->Y}, {3, &sim->Z}, {5, &sim->V},
                                                             {6, &sim->U}, {7, &sim->W}, {8, &sim->A}, {9, &sim->B}};
        for (const auto& [column, values] : columns)
            CheckValue(w[static_cast<std::size_t>(column)], (*values)[slot], "slot " + std::to_string(slot));
    }
    Require(!std::getline(frame, line), "nothing follows the last mivon", line);
    return 0;
}

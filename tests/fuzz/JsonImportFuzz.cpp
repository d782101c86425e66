// JSON import: whatever it accepts survives export and a second import byte for byte, and
// exporting that gives the same text again. What it refuses comes with a message.

#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "cli/JsonRecord.h"
#include "persistence/MivonFileRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    MivonFileRecord record;
    std::string error;
    if (!JsonToRecord(text, record, error)) {
        Require(!error.empty(), "a refusal says why");
        return 0;
    }
    const std::string exported = RecordToJson(record);
    MivonFileRecord again;
    Require(JsonToRecord(exported, again, error), "an exported record imports", error);
    Require(EncodeRecord(again) == EncodeRecord(record), "export and import lose no bit", exported);
    Require(RecordToJson(again) == exported, "the second export is the same text", exported);
    return 0;
}

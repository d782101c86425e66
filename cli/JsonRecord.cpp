/*
 * Converts a MivonFileRecord to a JSON text and back. RecordToJson writes the fields in a fixed
 * order with every extended value as exact text. JsonToRecord first parses through
 * ExactNumberBuilder, which keeps fractional literals as text, refuses repeated keys and reports
 * syntax errors with line, column and path. A Reader then checks each field's presence, type and
 * range, filling a local record. The caller's record is overwritten only when every check passes;
 * otherwise it is left as it was and error holds one message.
 */
#include "cli/JsonRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/ExactText.h"

namespace {

// Numbers with a fraction or an exponent are kept as their literal text (see ExactNumberBuilder);
// the parser reads them as long double on the way only to tell whether they fit the 80-bit range.
using Json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, long double>;
using OrderedJson = nlohmann::ordered_json;

// Pairs a JSON key with a member pointer to a per-slot array, so writing and reading walk the same
// table.
struct SlotField {
    const char* name;
    SlotValues MivonFileRecord::*values;
};

// This order is the order of the keys inside each written slot entry.
constexpr SlotField SlotFields[] = {
    {"A", &MivonFileRecord::A}, {"B", &MivonFileRecord::B}, {"X", &MivonFileRecord::X},
    {"Y", &MivonFileRecord::Y}, {"Z", &MivonFileRecord::Z}, {"V", &MivonFileRecord::V},
    {"U", &MivonFileRecord::U}, {"W", &MivonFileRecord::W},
};

// Builds the document like nlohmann's own parser, except that a number with a fraction or an
// exponent keeps its literal text: a double in between would round "0.1" before we read it.
// Integers come back exactly from their value, -0 included (see number_integer). A key given twice
// is refused, and every failure is told in our words with the place where it happened.
class ExactNumberBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    ExactNumberBuilder(Json& root, std::string_view text) : root_(root), text_(text) {}

    bool null() { return Put(nullptr); }
    bool boolean(bool value) { return Put(value); }
    // The lexer hands over only numbers with a minus sign as signed integers, so a signed zero is
    // the literal -0; it is kept as a floating zero, whose sign survives.
    bool number_integer(number_integer_t value) { return value == 0 ? Put(-0.0L) : Put(value); }
    bool number_unsigned(number_unsigned_t value) { return Put(value); }
    // The lexer's long double is dropped; the literal is stored as a string and read later by
    // ExtendedValue.
    bool number_float(number_float_t, const string_t& literal) { return Put(literal); }
    bool string(string_t& value) { return Put(value); }
    bool binary(binary_t& value) { return Put(Json::binary(value)); }
    bool start_object(std::size_t) { return Open(Json::object()); }
    bool key(string_t& name) {
        // open_.back() is the object now being filled, so only keys already inserted into it
        // count; a repeated "X" in the fourth slot reads: duplicate key "X" in slots[3].
        if (open_.back()->contains(name)) {
            const std::string where = PathOfOpen();
            error_ = "duplicate key \"" + name + "\"" + (where.empty() ? "" : " in " + where);
            return false;
        }
        key_ = name;
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(Json::array()); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& failure) {
        // In nlohmann's exceptions, id 406 marks a number too large for its type: here a literal
        // beyond the long double range.
        constexpr int NumberOverflow = 406;
        if (failure.id == NumberOverflow) {
            error_ = PathOfNext() + ": " + token + " is out of range";
            return false;
        }
        // The parser's own words, without its exception name and without the raw bytes it read.
        std::string what = failure.what();
        // Keeps the text after the first " - " and drops everything from "; last read:" on.
        const auto detail = what.find(" - ");
        what = detail == std::string::npos ? std::string("syntax error") : what.substr(detail + 3);
        what = what.substr(0, what.find("; last read:"));
        // The position is clamped to the text; if its first 10 bytes hold one newline, at index 3,
        // the line is 2 and the column 10 - 4 = 6.
        const std::string_view before = text_.substr(0, std::min(position, text_.size()));
        const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
        const std::size_t lineStart = before.find_last_of('\n');
        const std::size_t column = before.size() - (lineStart == std::string_view::npos ? 0 : lineStart + 1);
        // The value the parser was after is not known here, only the object or array it was in.
        const std::string where = PathOfOpen();
        error_ = "malformed JSON at line " + std::to_string(line) + ", column " + std::to_string(column) +
                 (where.empty() ? "" : " (in " + where + ")") + ": " + what;
        return false;
    }

    const std::string& Error() const { return error_; }

private:
    // Where the next value goes: its key in an object, its index in an array.
    std::string NextSegment() const {
        // A top-level value has no segment.
        if (open_.empty()) return {};
        const Json& parent = *open_.back();
        if (!parent.is_array()) return key_;
        std::string index = "[";
        // The next element is appended, so its index is the present size: the third element is
        // "[2]".
        index += std::to_string(parent.size());
        index += ']';
        return index;
    }
    static void Append(std::string& path, const std::string& segment) {
        // Keys are joined with "." and indexes are appended bare: "slots", "[4]" and "X" give
        // "slots[4].X".
        if (!path.empty() && !segment.empty() && segment.front() != '[') path += '.';
        path += segment;
    }
    std::string PathOfOpen() const {
        std::string path;
        for (const std::string& segment : segments_) Append(path, segment);
        return path;
    }
    std::string PathOfNext() const {
        std::string path = PathOfOpen();
        Append(path, NextSegment());
        return path;
    }
    // Returns where the value landed, so Open can keep it as an open container. Such a pointer
    // stays valid because only the innermost open container gets new elements, and its parent gets
    // none until it closes.
    Json* Insert(Json value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        // key_ was set by the key() callback that came just before this value.
        Json& slot = parent[key_];
        slot = std::move(value);
        return &slot;
    }
    bool Put(Json value) {
        Insert(std::move(value));
        return true;
    }
    bool Open(Json container) {
        // Taken before Insert, because an array's index is its size before the push.
        std::string segment = NextSegment();
        open_.push_back(Insert(std::move(container)));
        segments_.push_back(std::move(segment));
        return true;
    }
    bool Close() {
        open_.pop_back();
        segments_.pop_back();
        return true;
    }

    Json& root_;
    std::string_view text_;
    // The containers being filled, innermost last; segments_ runs parallel to it.
    std::vector<Json*> open_;
    std::vector<std::string> segments_;  // the place of each open container in its parent
    std::string key_;
    std::string error_;
};

// Checks one value per call; on failure it stores the message in error and returns false, so
// callers stop at the first failure.
class Reader {
public:
    std::string error;

    bool Field(const Json& object, const char* name, const std::string& where, const Json*& out) {
        const auto found = object.find(name);
        if (found == object.end()) return Fail("missing field \"" + std::string(name) + "\"" + At(where));
        out = &*found;
        return true;
    }

    bool ExtendedValue(const Json& object, const char* name, const std::string& where, Extended& out) {
        const Json* value = nullptr;
        if (!Field(object, name, where, value)) return false;
        std::string text;
        if (value->is_string()) text = value->get<std::string>();
        // The only floating number kept is the literal -0 (see number_integer).
        else if (value->is_number_float()) text = std::signbit(value->get<long double>()) ? "-0" : "0";
        else if (value->is_number()) text = value->dump();
        else return Fail(Path(where, name) + ": expected a number or a string holding one");
        const auto number = ExactTextToExtended(text);
        // When conversion fails, decimal text is reported as out of range and anything else as not
        // a number.
        if (!number && IsDecimalText(text)) return Fail(Path(where, name) + ": '" + text + "' is out of range");
        if (!number) return Fail(Path(where, name) + ": '" + text + "' is not a valid floating point value");
        out = *number;
        return true;
    }

    bool ByteValue(const Json& value, const std::string& path, std::uint8_t& out) {
        if (value.is_number_float()) {  // only -0 arrives as a floating number
            out = 0;
            return true;
        }
        if (!value.is_number_integer()) return Fail(path + ": expected an integer from 0 to 255");
        // nlohmann keeps non-negative integers as unsigned and negative ones as signed, so each
        // kind gets its own range check.
        const bool inRange = value.is_number_unsigned() ? value.get<std::uint64_t>() <= 255
                                                        : value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= 255;
        if (!inRange) return Fail(path + ": " + value.dump() + " is not from 0 to 255");
        // The range is already checked, so the cast loses nothing.
        out = static_cast<std::uint8_t>(value.get<std::uint64_t>());
        return true;
    }

    bool ByteField(const Json& object, const char* name, const std::string& where, std::uint8_t& out) {
        const Json* value = nullptr;
        return Field(object, name, where, value) && ByteValue(*value, Path(where, name), out);
    }

    bool Fail(const std::string& message) {
        error = message;
        return false;
    }

private:
    static std::string Path(const std::string& where, const char* name) {
        return where.empty() ? std::string(name) : where + "." + name;
    }
    static std::string At(const std::string& where) { return where.empty() ? "" : " in " + where; }
};

}  // namespace

// ordered_json keeps insertion order, so the keys come out as written here; the text is indented
// by two and ends with a newline.
std::string RecordToJson(const MivonFileRecord& record) {
    OrderedJson document;
    document["ann_distance"] = ExtendedToExactText(record.AnnDistance);
    document["dt"] = ExtendedToExactText(record.Dt);
    document["ann"] = record.AnnOn;
    document["reserved"] = OrderedJson::array();
    for (std::uint8_t byte : record.Reserved) document["reserved"].push_back(byte);
    OrderedJson slots = OrderedJson::array();
    // The per-slot arrays are indexed by slot number from 1; index 0 is neither written nor read.
    for (int slot = 1; slot <= MaxSlots; ++slot) {
        OrderedJson entry;
        entry["slot"] = slot;
        entry["gravon"] = record.Gravon[slot];
        for (const SlotField& field : SlotFields) entry[field.name] = ExtendedToExactText((record.*field.values)[slot]);
        slots.push_back(std::move(entry));
    }
    document["slots"] = std::move(slots);
    return document.dump(2) + "\n";
}

bool JsonToRecord(std::string_view text, MivonFileRecord& record, std::string& error) {
    Json document;
    ExactNumberBuilder builder(document, text);
    // sax_parse fails both on a syntax error and when a callback returns false; the builder holds
    // the message in either case.
    if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
        error = builder.Error();
        return false;
    }

    Reader reader;
    MivonFileRecord result;
    // A lambda lets each check return early; result is local, so a failure leaves record
    // unchanged.
    const bool ok = [&] {
        if (!document.is_object()) return reader.Fail("expected a JSON object at the top");
        if (!reader.ExtendedValue(document, "ann_distance", "", result.AnnDistance)) return false;
        if (!reader.ExtendedValue(document, "dt", "", result.Dt)) return false;
        if (!reader.ByteField(document, "ann", "", result.AnnOn)) return false;

        const Json* reserved = nullptr;
        if (!reader.Field(document, "reserved", "", reserved)) return false;
        if (!reserved->is_array() || reserved->size() != result.Reserved.size())
            return reader.Fail("reserved: expected an array of 3 byte values");
        for (std::size_t i = 0; i < result.Reserved.size(); ++i)
            if (!reader.ByteValue((*reserved)[i], "reserved[" + std::to_string(i) + "]", result.Reserved[i]))
                return false;

        const Json* slots = nullptr;
        if (!reader.Field(document, "slots", "", slots)) return false;
        if (!slots->is_array()) return reader.Fail("slots: expected an array of 48 slots");
        if (slots->size() != MaxSlots)
            return reader.Fail("slots: expected 48 slots, found " + std::to_string(slots->size()));
        // Exactly MaxSlots entries, each with a distinct number from 1 to MaxSlots, fill every
        // slot once, in any order.
        std::array<bool, MaxSlots + 1> seen{};
        for (std::size_t i = 0; i < slots->size(); ++i) {
            const Json& entry = (*slots)[i];
            const std::string where = "slots[" + std::to_string(i) + "]";
            if (!entry.is_object()) return reader.Fail(where + ": expected an object");
            const Json* number = nullptr;
            if (!reader.Field(entry, "slot", where, number)) return false;
            // The literal -0 is stored as a floating zero, so it fails the integer test and is
            // refused here.
            if (!number->is_number_integer() || number->get<long long>() < 1 || number->get<long long>() > MaxSlots)
                return reader.Fail(where + ".slot: expected a slot number from 1 to 48");
            const int slot = static_cast<int>(number->get<long long>());
            if (seen[slot]) return reader.Fail(where + ".slot: slot " + std::to_string(slot) + " appears twice");
            seen[slot] = true;
            if (!reader.ByteField(entry, "gravon", where, result.Gravon[slot])) return false;
            for (const SlotField& field : SlotFields)
                if (!reader.ExtendedValue(entry, field.name, where, (result.*field.values)[slot])) return false;
        }
        return true;
    }();
    if (!ok) {
        error = reader.error;
        return false;
    }
    record = result;
    return true;
}

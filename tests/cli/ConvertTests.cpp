/*
 * Tests the tool's export and import commands, which turn a binary configuration record into JSON
 * and back. Records are built at byte level with RawRecord and exported. They are sometimes
 * altered, either as a parsed document or as raw text, then imported and compared byte for byte or
 * with SameBits. Parametrised suites check that number literals are read from their own text, and
 * that each malformed input is refused with a specific message while the output file keeps its
 * previous content.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "CliHarness.h"

using namespace clitest;
using Json = nlohmann::json;
namespace Off = RecordOffset;

namespace {

using Limits = std::numeric_limits<Extended>;

// A record full of values that a careless conversion loses: NaN payloads and signs, signalling
// NaN, infinities, negative zero, subnormals, encodings the x87 never produces, odd flag bytes.
RawRecord AwkwardRecord() {
    // AnnOn 0xFF, Reserved 0xAB and 0xFF, and gravon bytes 0x80 and 2 are flag values other than 0
    // and 1, which the round trip must keep as written.
    RawRecord r;
    r.AnnDistance(FromPattern(0x7FFF, 0xC00000000000007BULL))  // quiet NaN with a payload
        .Dt(0.1L)
        .AnnOn(0xFF)
        .Reserved(1, 0xAB, 0xFF);
    // Y is 1/3, which no short decimal represents exactly, and Z is -0; V, U and W take both
    // infinities and the largest finite value.
    r.Mivon(1, 5, 1.5L, 0.212L, 1.0L / 3, -0.0L, Limits::infinity(), -Limits::infinity(), Limits::max());
    // -lowest() is the largest finite value, and 1e-4940L lies below min(), in the subnormal
    // range.
    r.Mivon(2, Limits::denorm_min(), Limits::min(), -Limits::lowest(), 1e-4940L, 123456789.123456789L);
    r.Gravon(2, 0x80);
    r.Mivon(5, FromPattern(0xFFFF, 0xC000000000000000ULL),   // negative quiet NaN
            FromPattern(0x7FFF, 0x8000000000000001ULL),      // signalling NaN
            FromPattern(0x7FFF, 0x0000000000000000ULL),      // pseudo-infinity
            FromPattern(0x3FFF, 0x4000000000000000ULL),      // unnormal
            FromPattern(0x0000, 0x8000000000000001ULL));     // pseudo-denormal
    r.Gravon(5, 2);
    // Slot 48 is the last slot: only its W is set, and its gravon byte stays 0.
    r.Slot(Off::W, 48, 2.718281828459045235360287L);
    return r;
}

// EXPECT rather than ASSERT, because gtest's ASSERT macros can only return from a void function. A
// failed export still reaches Json::parse, whose exception then fails the test.
Json ExportJson(const TempFolder& f, const RawRecord& record) {
    record.Save(f.Path("in.miv"));
    const Outcome outcome = RunCli({"export", f.Path("in.miv").string()}, f);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    return Json::parse(outcome.out);
}

}  // namespace

TEST(ExportImport, RoundTripIsByteIdentical) {
    TempFolder f;
    const RawRecord original = AwkwardRecord();
    original.Save(f.Path("in.miv"));

    // Export to a file and export to stdout must give identical text. The file is then imported
    // and must reproduce every byte, including NaN payloads, flag bytes and reserved bytes.
    ASSERT_EQ(RunCli({"export", f.Path("in.miv").string(), "-o", f.Path("mid.json").string()}, f).exitCode, 0);
    const Outcome toStdout = RunCli({"export", f.Path("in.miv").string()}, f);
    EXPECT_EQ(toStdout.out, ReadFile(f.Path("mid.json")));

    const Outcome back = RunCli({"import", f.Path("mid.json").string(), "-o", f.Path("back.miv").string()}, f);
    ASSERT_EQ(back.exitCode, 0) << back.err;
    EXPECT_EQ(ReadFile(f.Path("back.miv")), original.Text());
}

TEST(ExportImport, JsonIsReadableAndExact) {
    TempFolder f;
    const Json doc = ExportJson(f, AwkwardRecord());
    ASSERT_TRUE(doc.is_object());
    // NaN kinds come out as 0x plus 20 hex digits, sign and exponent first and then the
    // significand, matching the FromPattern arguments. Finite values come out as short decimals
    // such as 0.1, -0 and inf.
    EXPECT_EQ(doc["ann_distance"], "0x7fffc00000000000007b");
    EXPECT_EQ(doc["dt"], "0.1");
    EXPECT_EQ(doc["ann"], 255);
    EXPECT_EQ(doc["reserved"], Json::array({1, 171, 255}));
    // All 48 slots are listed even when only a few are live. Index k holds slot k + 1, so index 1
    // is slot 2, whose gravon 0x80 shows as 128.
    ASSERT_EQ(doc["slots"].size(), 48u);
    const Json& first = doc["slots"][0];
    EXPECT_EQ(first["slot"], 1);
    EXPECT_EQ(first["gravon"], 1);
    EXPECT_EQ(first["A"], "5");
    EXPECT_EQ(first["B"], "1.5");
    EXPECT_EQ(first["Z"], "-0");
    EXPECT_EQ(first["V"], "inf");
    EXPECT_EQ(first["U"], "-inf");
    EXPECT_EQ(doc["slots"][1]["gravon"], 128);
    EXPECT_EQ(doc["slots"][4]["B"], "0x7fff8000000000000001");
    EXPECT_EQ(doc["slots"][4]["Y"], "0x3fff4000000000000000");
    EXPECT_EQ(doc["slots"][47]["slot"], 48);
    EXPECT_EQ(doc["slots"][47]["gravon"], 0);
}

TEST(ExportImport, HandWrittenFormsAreReadExactly) {
    TempFolder f;
    RawRecord record;
    record.Mivon(3, 5, 1.5L, 0.1L, 0, 0);
    Json doc = ExportJson(f, record);
    // Slots are placed by their number, not by their place in the list.
    std::swap(doc["slots"][0], doc["slots"][2]);
    doc["slots"][0]["A"] = 5;  // slot 3, now first, with its A as a JSON integer
    // Values may be JSON numbers; a fraction must not pass through a double on its way in.
    std::string text = doc.dump();
    // The default record's dt exports as "0". Replacing it in the text makes dt the bare number
    // 0.1, which could not be put into the document without passing through a double.
    const std::string quoted = "\"dt\":\"0\"";
    ASSERT_NE(text.find(quoted), std::string::npos) << text;
    text.replace(text.find(quoted), quoted.size(), "\"dt\":0.1");
    WriteFile(f.Path("hand.json"), text);

    const Outcome outcome = RunCli({"import", f.Path("hand.json").string(), "-o", f.Path("hand.miv").string()}, f);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const RawRecord back(ReadFile(f.Path("hand.miv")));
    // 0.1L and 0.1 taken through a double differ in their bits, so together these checks show that
    // the literal was read at full precision.
    EXPECT_TRUE(SameBits(back.Value(Off::Dt), 0.1L));
    EXPECT_FALSE(SameBits(back.Value(Off::Dt), static_cast<Extended>(0.1)));
    EXPECT_TRUE(SameBits(back.SlotValue(Off::X, 3), 0.1L));
    EXPECT_TRUE(SameBits(back.SlotValue(Off::A, 3), 5));
    // Gravon + 2 is slot 3's byte, which Mivon set to 1; slot 1's byte stays 0.
    EXPECT_EQ(back.Byte(Off::Gravon + 2), 1);
    EXPECT_EQ(back.Byte(Off::Gravon + 0), 0);
}

struct LiteralCase {
    const char* literal;  // a JSON number as written in the file
    Extended value;
};

// Failure reports show the case by its literal text.
void PrintTo(const LiteralCase& c, std::ostream* os) { *os << c.literal; }

class ImportedNumber : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(ImportedNumber, IsReadFromItsLiteralText) {
    TempFolder f;
    RawRecord record;
    record.Mivon(2, 5, 1.5L, 0.25L, 0, 0);
    Json doc = ExportJson(f, record);
    // A placeholder string, replaced in the text by the bare literal, because a parsed number
    // would pass through a double and lose values such as 1e400.
    doc["slots"][1]["X"] = "PLACEHOLDER";
    std::string text = doc.dump();
    // 13 is the length of "PLACEHOLDER" with its two quotes.
    text.replace(text.find("\"PLACEHOLDER\""), 13, GetParam().literal);
    WriteFile(f.Path("hand.json"), text);

    const Outcome outcome = RunCli({"import", f.Path("hand.json").string(), "-o", f.Path("hand.miv").string()}, f);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const Extended read = RawRecord(ReadFile(f.Path("hand.miv"))).SlotValue(Off::X, 2);
    EXPECT_TRUE(SameBits(read, GetParam().value)) << GetParam().literal;
}

// Negative zero in three spellings, the largest unsigned 64-bit integer, one below the smallest
// signed one, and exponents only an 80-bit value holds. The cases are named by index, since the
// literals hold characters a test name may not contain.
INSTANTIATE_TEST_SUITE_P(Literals, ImportedNumber,
                         ::testing::Values(LiteralCase{"-0", -0.0L}, LiteralCase{"0", 0.0L}, LiteralCase{"-0.0", -0.0L},
                                           LiteralCase{"-0e7", -0.0L}, LiteralCase{"-7", -7.0L},
                                           LiteralCase{"18446744073709551615", 18446744073709551615.0L},
                                           LiteralCase{"-9223372036854775809", -9223372036854775809.0L},
                                           // Beyond a double's range, within the 80-bit one.
                                           LiteralCase{"1e400", 1e400L}, LiteralCase{"-2.5E-4000", -2.5E-4000L}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(ImportedFlag, MinusZeroIsTheByteZero) {
    TempFolder f;
    RawRecord record;
    // ann is set to 1 first, so byte 0 in the result can only come from the imported -0.
    record.Mivon(2, 5, 1.5L, 0.25L, 0, 0).AnnOn(1);
    std::string text = ExportJson(f, record).dump();
    const std::string on = "\"ann\":1";
    ASSERT_NE(text.find(on), std::string::npos) << text;
    text.replace(text.find(on), on.size(), "\"ann\":-0");
    WriteFile(f.Path("hand.json"), text);
    const Outcome outcome = RunCli({"import", f.Path("hand.json").string(), "-o", f.Path("hand.miv").string()}, f);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(RawRecord(ReadFile(f.Path("hand.miv"))).Byte(Off::AnnOn), 0);
}

struct BadJsonCase {
    const char* name;
    void (*spoil)(Json& doc, std::string& text);  // changes the document, or the text when doc is unused
    const char* message;
};

// Test names and failure reports show the case by its name.
void PrintTo(const BadJsonCase& c, std::ostream* os) { *os << c.name; }

class ImportRefuses : public ::testing::TestWithParam<BadJsonCase> {};

// out.miv holds a marker first: a refused import must leave it untouched, neither truncated nor
// partly written.
TEST_P(ImportRefuses, WithAClearMessageAndWritesNothing) {
    TempFolder f;
    RawRecord record;
    record.Mivon(1, 5, 1.5L, 0.212L, 0.212L, -0.212L);
    Json doc = ExportJson(f, record);
    std::string text;
    GetParam().spoil(doc, text);
    // An empty text means the case changed only doc. dump(1) writes the document over many lines.
    if (text.empty()) text = doc.dump(1);
    WriteFile(f.Path("bad.json"), text);
    WriteFile(f.Path("out.miv"), "keep me");

    const Outcome outcome = RunCli({"import", f.Path("bad.json").string(), "-o", f.Path("out.miv").string()}, f);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.err.find(GetParam().message), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("bad.json"), std::string::npos) << outcome.err;
    // Said in our words: no parser's exception names, no raw bytes of the file.
    EXPECT_EQ(outcome.err.find("json.exception"), std::string::npos) << outcome.err;
    // No byte below 0x20 other than a line end may appear, although the RawControlCharacter case
    // puts byte 0x01 into the file.
    EXPECT_TRUE(std::none_of(outcome.err.begin(), outcome.err.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\n'; }))
        << outcome.err;
    EXPECT_EQ(ReadFile(f.Path("out.miv")), "keep me");
}

// Replaces the value "PLACEHOLDER" that the spoiler put into the document by some JSON text.
std::string WithText(const Json& doc, const std::string& json) {
    std::string text = doc.dump(1);
    text.replace(text.find("\"PLACEHOLDER\""), 13, json);
    return text;
}

// Each case gives text the error must contain, and the case's name becomes the test name.
// OutOfRange quotes the string it refuses, while the NumberToken cases expect the bare token
// without quotes. ShortHexForm is a 0x form with too few digits. FlagTooBig and FlagAsText put a
// flag beyond a byte or as a string. MissingComma's line break lets the message's line and column
// be checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportRefuses,
    ::testing::Values(
        BadJsonCase{"Truncated", [](Json&, std::string& t) { t = "{\"dt\": \"0.1\", "; }, "malformed JSON"},
        BadJsonCase{"NotAnObject", [](Json&, std::string& t) { t = "[1, 2]"; }, "JSON object"},
        BadJsonCase{"MissingDt", [](Json& d, std::string&) { d.erase("dt"); }, "missing field \"dt\""},
        BadJsonCase{"MissingReserved", [](Json& d, std::string&) { d.erase("reserved"); }, "\"reserved\""},
        BadJsonCase{"MissingSlotValue", [](Json& d, std::string&) { d["slots"][10].erase("W"); },
                    "missing field \"W\" in slots[10]"},
        BadJsonCase{"FortySevenSlots", [](Json& d, std::string&) { d["slots"].erase(47); },
                    "expected 48 slots, found 47"},
        BadJsonCase{"FortyNineSlots", [](Json& d, std::string&) { d["slots"].push_back(d["slots"][0]); },
                    "found 49"},
        BadJsonCase{"BadNumber", [](Json& d, std::string&) { d["slots"][0]["A"] = "1.2.3"; },
                    "slots[0].A: '1.2.3' is not a valid floating point value"},
        BadJsonCase{"CommaDecimal", [](Json& d, std::string&) { d["dt"] = "0,5"; }, "'0,5'"},
        BadJsonCase{"OutOfRange", [](Json& d, std::string&) { d["ann_distance"] = "1e99999"; },
                    "ann_distance: '1e99999' is out of range"},
        BadJsonCase{"UnderflowsToNothing", [](Json& d, std::string&) { d["slots"][2]["V"] = "-1e-5000"; },
                    "slots[2].V: '-1e-5000' is out of range"},
        BadJsonCase{"NumberTokenOutOfRange",
                    [](Json& d, std::string& t) {
                        // The bare token 1e5000 lies beyond the 80-bit range as well as the double
                        // one.
                        d["dt"] = "PLACEHOLDER";
                        t = WithText(d, "1e5000");
                    },
                    "dt: 1e5000 is out of range"},
        BadJsonCase{"NumberTokenOutOfRangeInASlot",
                    [](Json& d, std::string& t) {
                        d["slots"][7]["Z"] = "PLACEHOLDER";
                        // A negative bare token out of range inside a slot, so the message must
                        // carry the path slots[7].Z.
                        t = WithText(d, "-4.2e99999");
                    },
                    "slots[7].Z: -4.2e99999 is out of range"},
        BadJsonCase{"DuplicateKey",
                    [](Json& d, std::string& t) {
                        d["dt"] = "PLACEHOLDER";
                        // The replacement closes dt's value and then opens a second "dt" key in
                        // the same object.
                        t = WithText(d, "\"0.5\", \"dt\": \"0.25\"");
                    },
                    "duplicate key \"dt\""},
        BadJsonCase{"DuplicateKeyInASlot",
                    [](Json& d, std::string& t) {
                        d["slots"][4]["B"] = "PLACEHOLDER";
                        // A second "B" key in slot 4's object; the message must name both the key
                        // and the slot.
                        t = WithText(d, "1, \"B\": 2");
                    },
                    "duplicate key \"B\" in slots[4]"},
        BadJsonCase{"RawControlCharacter",
                    [](Json& d, std::string& t) {
                        d["slots"][0]["X"] = "PLACEHOLDER";
                        // A raw 0x01 byte and a 0xff byte inside a JSON string: the message names
                        // the control character without echoing either byte.
                        t = WithText(d, "\"0\x01\xff\"");
                    },
                    "(in slots[0]): invalid string: control character U+0001"},
        BadJsonCase{"MissingComma",
                    [](Json&, std::string& t) { t = "{\"dt\": \"0.1\"\n \"ann\": 0}"; },
                    "malformed JSON at line 2, column 6: unexpected string literal"},
        BadJsonCase{"ShortHexForm", [](Json& d, std::string&) { d["dt"] = "0x7fff"; }, "'0x7fff'"},
        BadJsonCase{"FlagTooBig", [](Json& d, std::string&) { d["slots"][3]["gravon"] = 256; },
                    "slots[3].gravon"},
        BadJsonCase{"FlagAsText", [](Json& d, std::string&) { d["ann"] = "1"; }, "ann: expected an integer"},
        BadJsonCase{"ReservedTooShort", [](Json& d, std::string&) { d["reserved"] = Json::array({0, 0}); },
                    "reserved"},
        BadJsonCase{"SlotTwice", [](Json& d, std::string&) { d["slots"][1]["slot"] = 1; }, "appears twice"},
        BadJsonCase{"SlotOutOfRange", [](Json& d, std::string&) { d["slots"][1]["slot"] = 49; },
                    "slot number from 1 to 48"}),
    [](const auto& info) { return std::string(info.param.name); });

#pragma once

// Drives the built kinetarium-cli in a temporary folder and builds configuration files byte by
// byte, so that a fixture does not depend on the code under test.

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Extended.h"
#include "persistence/MivonFileRecord.h"
#include "tests/ExactBits.h"

namespace clitest {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode = -1;  // 128 + signal when killed
    std::string out;
    std::string err;
};

// A private folder under the system temp dir, removed at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    fs::path Path(const std::string& name) const { return root_ / name; }
    const fs::path& Root() const { return root_; }

private:
    fs::path root_;
};

// Runs the tool with stdin from /dev/null and stdout/stderr captured.
Outcome RunCli(const std::vector<std::string>& args, const TempFolder& folder);

// Starts the tool, waits until its Ctrl+C handler is in place, lets it work for a moment, sends
// SIGINT and waits for it to end.
Outcome InterruptCli(const std::vector<std::string>& args, const TempFolder& folder);

std::string ReadFile(const fs::path& path);
void WriteFile(const fs::path& path, const std::string& bytes);

// The 10 bytes of an extended value, and back.
std::array<std::uint8_t, 10> BytesOf(Extended value);
Extended FromPattern(std::uint16_t signExponent, std::uint64_t significand);

// A configuration record assembled at its documented offsets.
class RawRecord {
public:
    RawRecord() { bytes_.fill(0); }
    explicit RawRecord(const std::string& fileContent);

    RawRecord& AnnDistance(Extended v) { return Put(RecordOffset::AnnDistance, v); }
    RawRecord& Dt(Extended v) { return Put(RecordOffset::Dt, v); }
    RawRecord& AnnOn(std::uint8_t b) { bytes_[RecordOffset::AnnOn] = b; return *this; }
    RawRecord& Reserved(std::uint8_t a, std::uint8_t b, std::uint8_t c);
    RawRecord& Gravon(int slot, std::uint8_t b) { bytes_[RecordOffset::Gravon + slot - 1] = b; return *this; }
    // field is one of the RecordOffset array offsets (A, B, X, ...).
    RawRecord& Slot(std::size_t field, int slot, Extended v) { return Put(field + 10 * (slot - 1), v); }
    // A live mivon with parameters, position and velocity.
    RawRecord& Mivon(int slot, Extended a, Extended b, Extended x, Extended y, Extended z, Extended v = 0,
                     Extended u = 0, Extended w = 0);

    Extended Value(std::size_t offset) const;
    Extended SlotValue(std::size_t field, int slot) const { return Value(field + 10 * (slot - 1)); }
    std::uint8_t Byte(std::size_t offset) const { return bytes_[offset]; }
    const RecordBytes& Bytes() const { return bytes_; }
    std::string Text() const { return std::string(reinterpret_cast<const char*>(bytes_.data()), bytes_.size()); }
    void Save(const fs::path& path) const { WriteFile(path, Text()); }

private:
    RawRecord& Put(std::size_t offset, Extended v);
    RecordBytes bytes_{};
};

}  // namespace clitest

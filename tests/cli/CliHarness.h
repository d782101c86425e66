#pragma once

// Drives the built kinetarium-cli in a temporary folder and builds configuration files byte by
// byte, so that a fixture does not depend on the code under test.

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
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

// The names in a folder, sorted, hidden ones included.
std::vector<std::string> NamesIn(const fs::path& folder);

// A private folder under the system temp dir, removed at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    fs::path Path(const std::string& name) const { return root_ / name; }
    const fs::path& Root() const { return root_; }
    // Lets an unprivileged tool (SpawnOptions::unprivileged) read and write in the folder.
    void ShareWithEveryone() const;
    // The names in the folder: where a temporary file would show.
    std::vector<std::string> Names() const { return NamesIn(root_); }

private:
    fs::path root_;
};

struct SpawnOptions {
    // Run as an ordinary user, so that permissions apply: as root, the tool runs as "nobody".
    bool unprivileged = false;
    // The tool's working folder; empty: the test's.
    fs::path workingFolder;
    // No file may grow beyond this many bytes (0: no limit): a write beyond it fails as on a full
    // disk, with EFBIG.
    std::uintmax_t fileSizeLimit = 0;
    // The tool's standard output (-1: captured into Outcome::out), e.g. a file opened for appending.
    int standardOutput = -1;
};

// Runs the tool with stdin from /dev/null and stdout/stderr captured. A tool that is still running
// after two minutes is killed (exit code 128 + 9), so that a run that should never have started
// fails its test instead of hanging it.
Outcome RunCli(const std::vector<std::string>& args, const TempFolder& folder, const SpawnOptions& options = {});

// Starts the tool, waits until it catches signalNumber and until ready() says so (by default, lets
// it work for a moment), sends the signal and waits for it to end.
Outcome SignalCli(const std::vector<std::string>& args, const TempFolder& folder, int signalNumber,
                  const std::function<bool()>& ready = {});
// What the tool has written on its standard error so far, while it runs under SignalCli.
std::string ErrorsSoFar(const TempFolder& folder);
Outcome InterruptCli(const std::vector<std::string>& args, const TempFolder& folder);

// Runs the tool with its standard output into a pipe, of which the test reads at most keepBytes
// bytes (into received) before it closes its end; with keepBytes 0 the pipe has no reader at all.
Outcome RunCliIntoClosingPipe(const std::vector<std::string>& args, const TempFolder& folder, std::size_t keepBytes,
                              std::string& received);

// Runs the tool with its standard output on a terminal of its own, and with errorsToo its standard
// error as well (otherwise captured into Outcome::err). Everything the terminal shows goes into
// shown; once interruptWhen(shown) says so, the tool gets SIGINT.
Outcome RunCliOnTerminal(const std::vector<std::string>& args, const TempFolder& folder, bool errorsToo,
                         std::string& shown, const std::function<bool(const std::string&)>& interruptWhen = {});

// Runs the tool while the test reads everything that comes out of the FIFO at fifo.
Outcome RunCliReadingFifo(const std::vector<std::string>& args, const TempFolder& folder, const fs::path& fifo,
                          std::string& received);

std::string ReadFile(const fs::path& path);

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

// Arguments with "@x" standing for the path of x in the folder.
std::vector<std::string> Expand(const std::vector<std::string>& args, const TempFolder& folder);

// A folder that anybody may read and enter, but nobody may add a file to.
inline constexpr fs::perms ReadOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;

// A step count that no test waits for: a run that should not start, or that a test stops.
inline const std::string EndlessSteps = "2000000000";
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

// Three mivons of the easy square, one of them moving: a run under any law changes every step.
RawRecord ThreeMivons();
// Mivons with A = 0 exert no force: slots 1 and 2 meet exactly at x = 1 after step 2 (dt 0.5), and
// step 3 then divides by their zero distance; slot 4 rests far away.
RawRecord MeetingPair();
// Five live mivons of different kinds, a dead slot with values, and a close pair of opposite
// parity (slots 6 and 7) with equal parameters that annihilates once annihilation is on.
RawRecord MixedConfiguration();

}  // namespace clitest

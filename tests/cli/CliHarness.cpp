#include "CliHarness.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <stdexcept>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace clitest {

namespace {

pid_t Spawn(const std::vector<std::string>& args, const TempFolder& folder) {
    std::vector<std::string> all{KINETARIUM_CLI};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const std::string out = folder.Path(".stdout").string();
    const std::string err = folder.Path(".stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot start " + all[0]);
    return pid;
}

Outcome Collect(pid_t pid, const TempFolder& folder) {
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome outcome;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.out = ReadFile(folder.Path(".stdout"));
    outcome.err = ReadFile(folder.Path(".stderr"));
    fs::remove(folder.Path(".stdout"));
    fs::remove(folder.Path(".stderr"));
    return outcome;
}

// Whether the process has a handler of its own for SIGINT (the SigCgt mask of /proc).
bool CatchesInterrupt(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (SIGINT - 1)) & 1U;
        }
    }
    return false;
}

}  // namespace

TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "kinetarium-cli-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temp folder");
    root_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

Outcome RunCli(const std::vector<std::string>& args, const TempFolder& folder) {
    return Collect(Spawn(args, folder), folder);
}

Outcome InterruptCli(const std::vector<std::string>& args, const TempFolder& folder) {
    const pid_t pid = Spawn(args, folder);
    for (int i = 0; i < 500 && !CatchesInterrupt(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(pid, SIGINT);
    return Collect(pid, folder);
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::array<std::uint8_t, 10> BytesOf(Extended value) {
    std::array<std::uint8_t, 10> bytes{};
    std::memcpy(bytes.data(), &value, bytes.size());
    return bytes;
}

Extended FromPattern(std::uint16_t signExponent, std::uint64_t significand) {
    std::uint8_t bytes[10];
    std::memcpy(bytes, &significand, 8);
    bytes[8] = static_cast<std::uint8_t>(signExponent & 0xFF);
    bytes[9] = static_cast<std::uint8_t>(signExponent >> 8);
    Extended value = 0;
    std::memcpy(&value, bytes, 10);
    return value;
}


RawRecord::RawRecord(const std::string& fileContent) {
    if (fileContent.size() != RecordSize) throw std::runtime_error("not a record: " + std::to_string(fileContent.size()) + " bytes");
    std::memcpy(bytes_.data(), fileContent.data(), RecordSize);
}

RawRecord& RawRecord::Reserved(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    bytes_[RecordOffset::Reserved] = a;
    bytes_[RecordOffset::Reserved + 1] = b;
    bytes_[RecordOffset::Reserved + 2] = c;
    return *this;
}

RawRecord& RawRecord::Mivon(int slot, Extended a, Extended b, Extended x, Extended y, Extended z, Extended v,
                            Extended u, Extended w) {
    Gravon(slot, 1);
    Slot(RecordOffset::A, slot, a);
    Slot(RecordOffset::B, slot, b);
    Slot(RecordOffset::X, slot, x);
    Slot(RecordOffset::Y, slot, y);
    Slot(RecordOffset::Z, slot, z);
    Slot(RecordOffset::V, slot, v);
    Slot(RecordOffset::U, slot, u);
    return Slot(RecordOffset::W, slot, w);
}

Extended RawRecord::Value(std::size_t offset) const {
    Extended value = 0;
    std::memcpy(&value, bytes_.data() + offset, 10);
    return value;
}

RawRecord& RawRecord::Put(std::size_t offset, Extended v) {
    std::memcpy(bytes_.data() + offset, &v, 10);
    return *this;
}

}  // namespace clitest

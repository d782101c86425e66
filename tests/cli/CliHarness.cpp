/*
 * Runs the command-line tool as a child process for tests, and builds configuration records byte
 * by byte. Every run goes through Spawn, which forks and redirects the child's standard streams.
 * It then waits through Wait or ReadUntilTheEnd, and Collect turns the wait status into an exit
 * code and takes the captured output out of the TempFolder. The variants differ in where stdout
 * goes: a capture file, a pipe the test drains, a pseudo-terminal, or a FIFO. The RawRecord
 * methods move 10-byte extended values, with slot n of a field 10 * (n - 1) bytes past the field's
 * offset.
 */
#include "CliHarness.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <poll.h>
#include <pwd.h>
#include <stdexcept>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace clitest {

namespace {

// The bound on every wait here. Wait, ReadUntilTheEnd and SignalCli each count it from their own
// start, so a hung tool costs at most about two minutes per waiting phase.
constexpr auto Deadline = std::chrono::minutes(2);

// Starts the tool with stdin from /dev/null, stderr into a capture file and stdout into the given
// descriptor or a capture file. Descriptors of the test are opened close-on-exec, so the tool
// holds none of them (a pipe's reader must be the test alone).
pid_t Spawn(const std::vector<std::string>& args, const TempFolder& folder, const SpawnOptions& options = {},
            int standardError = -1) {
    // KINETARIUM_CLI in the environment runs another build of the tool, an older one to see a
    // test fail on the fault it is about.
    const char* other = std::getenv("KINETARIUM_CLI");
    // argv[0] is the path that execv runs, so an unset or empty variable falls back to the built
    // tool rather than to an empty path.
    std::vector<std::string> all{other != nullptr && *other != '\0' ? other : KINETARIUM_CLI};
    all.insert(all.end(), args.begin(), args.end());
    // execv wants non-const char* and a null terminator. The pointers stay valid because all is
    // not changed after this, and the child inherits a copy of that memory.
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Every string the child needs is built here, before fork, so the child allocates nothing
    // between fork and exec.
    const std::string out = folder.Path(".stdout").string();
    const std::string err = folder.Path(".stderr").string();
    const std::string workingFolder = options.workingFolder.string();
    // Only root can switch users, so for any other test process unprivileged changes nothing: it
    // already runs as an ordinary user.
    const bool dropPrivileges = options.unprivileged && geteuid() == 0;
    uid_t uid = 0;
    gid_t gid = 0;
    if (dropPrivileges) {
        // Looked up in the parent, where a failure can be thrown as an exception instead of
        // silently ending the child.
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr) throw std::runtime_error("no user nobody to run the tool as");
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start " + all[0]);
    // In the child, any failure before exec ends it with 126, which the test then sees as the exit
    // code; a failed execv gives 127.
    if (pid == 0) {
        constexpr int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
        const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        // A caller's descriptor is used as is. dup2 makes 0, 1 and 2 without close-on-exec, so
        // they survive execv while the originals, opened with O_CLOEXEC, close.
        const int captured = options.standardOutput >= 0 ? options.standardOutput : open(out.c_str(), flags, 0644);
        const int errors = standardError >= 0 ? standardError : open(err.c_str(), flags, 0644);
        if (in < 0 || captured < 0 || errors < 0 || dup2(in, 0) < 0 || dup2(captured, 1) < 0 || dup2(errors, 2) < 0)
            _exit(126);
        if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) _exit(126);
        // Supplementary groups first, then the group, then the user: once setuid drops root,
        // setgroups and setgid would no longer be permitted.
        if (dropPrivileges && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) _exit(126);
        if (options.fileSizeLimit > 0) {
            // A write beyond the limit then fails with EFBIG instead of killing the tool.
            signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limit are the same, so the tool cannot raise its own limit again.
            const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Waits for the tool; one that outlives the deadline is killed.
int Wait(pid_t pid) {
    // Polls every 2 ms with WNOHANG instead of blocking, so the deadline can be checked. waitpid
    // returns 0 while the child runs, and its pid once it has ended and been reaped.
    const auto until = std::chrono::steady_clock::now() + Deadline;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            // The blocking wait after SIGKILL reaps the child, so the status reports the kill and
            // Collect gives 128 + 9.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return status;
}

Outcome Collect(int status, const TempFolder& folder) {
    Outcome outcome;
    // A normal exit gives its own code, and a death by signal gives 128 plus the signal number:
    // SIGKILL (9) becomes 137, SIGINT (2) becomes 130.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.out = ReadFile(folder.Path(".stdout"));
    outcome.err = ReadFile(folder.Path(".stderr"));
    // The capture files are removed so that the next run in the same folder starts empty, and so
    // that Names, which lists hidden names too, shows only what the tool left.
    fs::remove(folder.Path(".stdout"));
    fs::remove(folder.Path(".stderr"));
    return outcome;
}

// Whether the process has ended, leaving it to be waited for.
bool HasEnded(pid_t pid) {
    siginfo_t info{};
    // WNOWAIT leaves an ended child unreaped for Wait to collect later. With WNOHANG and nothing
    // ended, si_pid stays 0, which is why info is zero-initialised.
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

// Whether the process has a handler of its own for the signal (the SigCgt mask of /proc).
bool CatchesSignal(pid_t pid, int signalNumber) {
    // Until the tool installs its handler, the signal still does its default action (SIGINT would
    // just kill it), so SignalCli polls this first.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            // The mask is hexadecimal, with bit n - 1 for signal n: SIGINT (2) is bit 1, so a mask
            // of 0x2 means it is caught. A missing file or line (the process gone) gives false.
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (signalNumber - 1)) & 1U;
        }
    }
    return false;
}

// Appends what the non-blocking descriptor holds right now.
void ReadAvailable(int fd, std::string& received) {
    // The loop ends when read returns 0 at end of input or -1, which on a non-blocking descriptor
    // with nothing in it is EAGAIN. Only a blocking descriptor could make this wait.
    char chunk[4096];
    ssize_t n = 0;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) received.append(chunk, static_cast<std::size_t>(n));
}

// Reads what comes out of the non-blocking descriptor until the tool ends (or outlives the
// deadline), calling afterRead after each look; returns the tool's wait status.
int ReadUntilTheEnd(pid_t pid, int fd, std::string& received, const std::function<void()>& afterRead = {}) {
    const auto until = std::chrono::steady_clock::now() + Deadline;
    int status = 0;
    for (;;) {
        pollfd wanted{fd, POLLIN, 0};
        // The poll only paces the loop at up to 20 ms a turn. Its result is not checked, because
        // ReadAvailable takes whatever is there either way.
        poll(&wanted, 1, 20);
        ReadAvailable(fd, received);
        if (afterRead) afterRead();
        // Reading comes before this check, so a turn that finds the tool ended has already taken
        // in what it wrote up to then.
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
    }
    // Picks up output written between the last read and the tool's exit.
    ReadAvailable(fd, received);
    return status;
}

}  // namespace

// mkdtemp replaces the six X's in place with a unique name and creates the folder with mode 0700,
// hence the writable copy of the pattern.
TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "kinetarium-cli-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temp folder");
    root_ = pattern;
}

// Every step takes an error_code, so the destructor never throws, even when the folder is already
// gone.
TempFolder::~TempFolder() {
    std::error_code ignored;
    // A test may have taken away the write permission of a folder inside.
    for (const auto& entry : fs::recursive_directory_iterator(root_, ignored))
        if (entry.is_directory(ignored)) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
}

// Grants every user full rights on the root only; entries inside keep their own modes.
void TempFolder::ShareWithEveryone() const {
    fs::permissions(root_, fs::perms::all);
}

// directory_iterator gives no particular order, and never lists . or .., so sorting makes the
// result comparable in a test.
std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

Outcome RunCli(const std::vector<std::string>& args, const TempFolder& folder, const SpawnOptions& options) {
    return Collect(Wait(Spawn(args, folder, options)), folder);
}

Outcome SignalCli(const std::vector<std::string>& args, const TempFolder& folder, int signalNumber,
                  const std::function<bool()>& ready) {
    // Waits up to 1000 times 10 ms for the tool's own handler, giving up earlier if the tool ends
    // or the deadline passes.
    const pid_t pid = Spawn(args, folder);
    const auto until = std::chrono::steady_clock::now() + Deadline;
    const auto waiting = [&] { return !HasEnded(pid) && std::chrono::steady_clock::now() < until; };
    for (int i = 0; i < 1000 && !CatchesSignal(pid, signalNumber) && waiting(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // ready is polled every 10 ms under the same deadline. Without it, the tool gets a fixed 200
    // ms to start working.
    if (ready) {
        while (!ready() && waiting())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // HasEnded left an ended tool unreaped, so its pid cannot have been reused and this kill
    // reaches no other process.
    kill(pid, signalNumber);
    return Collect(Wait(pid), folder);
}

// The capture file exists from the tool's start until Collect removes it, and ReadFile gives an
// empty string before the tool has written anything.
std::string ErrorsSoFar(const TempFolder& folder) { return ReadFile(folder.Path(".stderr")); }

Outcome InterruptCli(const std::vector<std::string>& args, const TempFolder& folder) {
    return SignalCli(args, folder, SIGINT);
}

Outcome RunCliIntoClosingPipe(const std::vector<std::string>& args, const TempFolder& folder, std::size_t keepBytes,
                              std::string& received) {
    // Both ends are close-on-exec, so the tool gets the write end only as its descriptor 1.
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    // A reader that takes nothing is gone before the tool starts, so that its first write fails.
    if (keepBytes == 0) close(ends[0]);
    SpawnOptions options;
    options.standardOutput = ends[1];
    const pid_t pid = Spawn(args, folder, options);
    // The test's copy of the write end is closed, so the tool holds the only writer and a read
    // returns 0 once it exits.
    close(ends[1]);
    if (keepBytes == 0) return Collect(Wait(pid), folder);
    char chunk[4096];
    while (received.size() < keepBytes) {
        // Asks for at most the bytes still wanted, so received never grows past keepBytes. EINTR
        // retries, while end of input or any other error stops reading.
        const ssize_t n = read(ends[0], chunk, std::min(sizeof chunk, keepBytes - received.size()));
        if (n <= 0 && !(n < 0 && errno == EINTR)) break;
        if (n > 0) received.append(chunk, static_cast<std::size_t>(n));
    }
    // With the reader gone, the tool's next write, or one blocked on a full pipe, fails with EPIPE
    // or raises SIGPIPE.
    close(ends[0]);
    return Collect(Wait(pid), folder);
}

Outcome RunCliOnTerminal(const std::vector<std::string>& args, const TempFolder& folder, bool errorsToo,
                         std::string& shown, const std::function<bool(const std::string&)>& interruptWhen) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal. grantpt
    // and unlockpt must succeed before the terminal side can be opened.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) throw std::runtime_error("no terminal");
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) throw std::runtime_error("cannot open the terminal");
    SpawnOptions options;
    options.standardOutput = terminal;
    // One terminal descriptor may serve as both stdout and stderr. With errorsToo false, stderr
    // still goes to the capture file.
    const pid_t pid = Spawn(args, folder, options, errorsToo ? terminal : -1);
    // Closing the test's copy leaves the terminal side held by the tool alone.
    close(terminal);
    // Non-blocking, so ReadAvailable returns once the terminal has nothing more, instead of
    // waiting.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    bool interrupted = false;
    // The terminal is read all along: a full one would hold the tool.
    const int status = ReadUntilTheEnd(pid, master, shown, [&] {
        // SIGINT goes at most once, after the first read for which interruptWhen accepts what has
        // been shown so far.
        if (interrupted || !interruptWhen || !interruptWhen(shown)) return;
        kill(pid, SIGINT);
        interrupted = true;
    });
    close(master);
    return Collect(status, folder);
}

Outcome RunCliReadingFifo(const std::vector<std::string>& args, const TempFolder& folder, const fs::path& fifo,
                          std::string& received) {
    const pid_t pid = Spawn(args, folder);
    // Opened without waiting for a writer, so that a tool that never opens the FIFO cannot hang the test.
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open the FIFO " + fifo.string());
    // Until the tool opens its end, reads find nothing. The loop carries on until the tool exits,
    // so everything it wrote before then is collected.
    const int status = ReadUntilTheEnd(pid, fd, received);
    close(fd);
    return Collect(status, folder);
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Binary and whole; a missing file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops each '\n', so a text ending with a line end gives no empty last line, while a
    // '\r' stays part of its line.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> Expand(const std::vector<std::string>& args, const TempFolder& folder) {
    std::vector<std::string> out;
    // Only a leading '@' counts: "@in.miv" becomes the folder's in.miv, while "a@b" stays as it
    // is.
    for (const std::string& arg : args) out.push_back(arg.rfind('@', 0) == 0 ? folder.Path(arg.substr(1)).string() : arg);
    return out;
}

// Slot 3 is the only one given a velocity (V 0.5).
RawRecord ThreeMivons() {
    RawRecord r;
    r.AnnDistance(0.01L).Dt(0.0001L);
    r.Mivon(1, 5, 1.5L, 0.212L, 0.212L, -0.212L);
    r.Mivon(2, 5, 1.5L, 0.212L, 0.212L, 0.212L);
    r.Mivon(3, 5, 1.5L, -0.212L, 0.212L, 0.212L, 0.5L);
    return r;
}

// Slot 5 is written as a mivon, and then its gravon byte is cleared: a dead slot that still holds
// values. Slots 6 and 7 differ only in Z, by 0.004.
RawRecord MixedConfiguration() {
    RawRecord r;
    r.AnnDistance(0.01L).Dt(0.001L).AnnOn(0);
    r.Mivon(1, 5, 1.5L, 0.212L, 0.212L, -0.212L, 0.01L);
    r.Mivon(2, 5, 1.5L, 0.212L, 0.212L, 0.212L);
    r.Mivon(3, 2, 0.7L, -0.3L, 0.1L, 0.25L, 0, 0.02L, -0.01L);
    r.Mivon(5, 3, 3, 9, 9, 9, 1, 1, 1).Gravon(5, 0);
    r.Mivon(6, 1, 1, 0.5L, -0.4L, 0.1L);
    r.Mivon(7, 1, 1, 0.5L, -0.4L, 0.104L);
    return r;
}

// Slot 1 starts at x 0 with V 1 and slot 2 at x 2 with V -1. They close 2 per unit of time, which
// is 1 per step at dt 0.5, so after step 2 both are at x 1.
RawRecord MeetingPair() {
    RawRecord r;
    r.AnnDistance(0.01L).Dt(0.5L);
    r.Mivon(1, 0, 1, 0, 0, 0, 1);
    r.Mivon(2, 0, 1, 2, 0, 0, -1);
    r.Mivon(4, 0, 1, 5, 5, 5);
    return r;
}

// Only the first 10 bytes are taken, the same ones SameBits compares.
std::array<std::uint8_t, 10> BytesOf(Extended value) {
    std::array<std::uint8_t, 10> bytes{};
    std::memcpy(bytes.data(), &value, bytes.size());
    return bytes;
}

// The 64-bit significand goes into bytes 0 to 7 in host order, then sign and exponent into bytes 8
// and 9, low byte first. For example, 0x3FFF puts 0xFF into byte 8 and 0x3F into byte 9.
Extended FromPattern(std::uint16_t signExponent, std::uint64_t significand) {
    std::uint8_t bytes[10];
    std::memcpy(bytes, &significand, 8);
    bytes[8] = static_cast<std::uint8_t>(signExponent & 0xFF);
    bytes[9] = static_cast<std::uint8_t>(signExponent >> 8);
    // Starts at 0 so that any bytes past the tenth are defined.
    Extended value = 0;
    std::memcpy(&value, bytes, 10);
    return value;
}


// Only content of exactly RecordSize bytes is accepted, so a short or overlong output file fails
// the test with its size in the message.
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

// Sets the gravon byte to 1 before writing all eight fields, so a later Gravon call, as in
// MixedConfiguration, can still make the slot dead.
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

// There is no range check: offset + 10 must stay within the record.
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

#include "persistence/ConfigFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "persistence/MivonFileRecord.h"

namespace {

constexpr const char* ReadBeyondEnd = "Read beyond end of file";

std::string FileErrorMessageFor(int errorNumber, const std::string& path);

FileStatus Fail(FileStatus::Failure failure, std::string message) {
    return FileStatus{failure, std::move(message)};
}

// The folder a path lives in, "." for a bare name.
std::string ParentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// As FileErrorMessage, but a missing file in a missing folder is a bad name, not a missing file.
std::string FileErrorMessageFor(int errorNumber, const std::string& path) {
    if (errorNumber == ENOENT) {
        if (path.empty()) return "Invalid filename";
        struct stat st {};
        if (stat(ParentOf(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "Invalid filename";
    }
    return ::FileErrorMessage(errorNumber);
}

// Opens an existing file for reading. Only plain files: a directory is refused as the platform
// refuses it, and a pipe or device named by a stray path must not hang or feed the program.
FileStatus OpenForReading(const std::string& path, int& fd) {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return Fail(FileStatus::Failure::Open, FileErrorMessageFor(errno, path));
    struct stat st {};
    int err = 0;
    if (fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    if (err == 0) {
        // Regular files ignore O_NONBLOCK, but leave the descriptor in its ordinary mode.
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        return {};
    }
    close(fd);
    fd = -1;
    return Fail(FileStatus::Failure::Open, FileErrorMessage(err));
}

// Reads up to size bytes; got tells how many came. Returns 0 or the error number.
int ReadUpTo(int fd, void* buffer, std::size_t size, std::size_t& got) {
    auto* p = static_cast<char*>(buffer);
    got = 0;
    while (got < size) {
        const ssize_t n = read(fd, p + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return 0;
}

int WriteAll(int fd, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

mode_t CurrentUmask() {
    // Reading it from /proc avoids the set-and-restore dance where the kernel offers it.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Follows a chain of symbolic links at the last component, so that saving through a link
// replaces the file it points to and leaves the link in place. A dangling link names the
// file to create.
int ResolveLinks(const std::string& path, std::string& target) {
    std::string current = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT) return errno;
            target = current;
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = current;
            return 0;
        }
        if (hops >= 40) return ELOOP;
        std::vector<char> link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = readlink(current.c_str(), link.data(), link.size());
        if (n < 0) return errno;
        if (static_cast<std::size_t>(n) >= link.size()) return ENAMETOOLONG;  // link changed under us
        const std::string next(link.data(), static_cast<std::size_t>(n));
        current = (!next.empty() && next[0] == '/') ? next : ParentOf(current) + "/" + next;
    }
}

// Closes a file descriptor when it goes out of scope.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

bool IsPermissionError(int errorNumber) {
    return errorNumber == EACCES || errorNumber == EPERM;
}

// Empties the open file and writes bytes into it. A failure part-way leaves the file damaged:
// only a folder that takes a new file allows a write that keeps the old one whole.
FileStatus WriteInPlace(Descriptor& file, std::string_view bytes) {
    int err = ftruncate(file.fd, 0) != 0 ? errno : 0;
    if (err == 0) err = WriteAll(file.fd, bytes.data(), bytes.size());
    if (err == 0 && fsync(file.fd) != 0 && errno != EINVAL) err = errno;
    const int fd = file.fd;
    file.fd = -1;
    if (close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    if (err != 0) return Fail(FileStatus::Failure::Write, FileErrorMessage(err));
    return {};
}

void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

std::string FileErrorMessage(int errorNumber) {
    switch (errorNumber) {
    case ENOENT:
        return "File not found";
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
        return "Invalid filename";
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return "File access denied";
    case ENOSPC:
    case EDQUOT:
        return "Disk full";
    default:
        return "I/O error " + std::to_string(errorNumber);
    }
}

FileStatus WriteFileSafely(const std::string& path, std::string_view bytes) {
    using F = FileStatus::Failure;
    if (path.empty()) return Fail(F::Open, "Invalid filename");

    std::string target;
    if (const int err = ResolveLinks(path, target)) return Fail(F::Open, FileErrorMessageFor(err, path));

    struct stat old {};
    bool exists = false;
    if (lstat(target.c_str(), &old) == 0) {
        exists = true;
        if (S_ISDIR(old.st_mode)) return Fail(F::Open, FileErrorMessage(EISDIR));
        // Renaming over a pipe or a device would replace it, not write into it.
        if (!S_ISREG(old.st_mode)) return Fail(F::Open, FileErrorMessage(EACCES));
    } else if (errno != ENOENT) {
        return Fail(F::Open, FileErrorMessageFor(errno, target));
    }

    // A file the user may not write is refused, even where the folder would let it be replaced.
    // Opening it without truncating asks exactly that and changes nothing; the descriptor is kept
    // for the case where the file has to be written in place.
    Descriptor existing;
    if (exists) {
        existing.fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (existing.fd < 0) return Fail(F::Open, FileErrorMessageFor(errno, target));
    }

    const std::string folder = ParentOf(target);
    std::string name = BaseNameOf(target);
    if (name.size() > 200) name.resize(200);  // the temporary name must stay a valid name
    std::string tmpl = folder + "/." + name + ".XXXXXX";
    std::vector<char> tmpPath(tmpl.begin(), tmpl.end());
    tmpPath.push_back('\0');

    const int fd = mkostemp(tmpPath.data(), O_CLOEXEC);
    if (fd < 0) {
        // A folder that takes no new file still lets a writable file in it be rewritten.
        if (exists && IsPermissionError(errno)) return WriteInPlace(existing, bytes);
        return Fail(F::Open, FileErrorMessageFor(errno, target));
    }

    // An existing file keeps its owner and mode; a new one gets what creating it would give.
    if (exists) {
        if (fchown(fd, old.st_uid, old.st_gid) != 0) { /* not ours to give away: keep our own */ }
        fchmod(fd, old.st_mode & 07777);
    } else {
        fchmod(fd, 0666 & ~CurrentUmask());
    }

    int err = WriteAll(fd, bytes.data(), bytes.size());
    if (err == 0 && fsync(fd) != 0 && errno != EINVAL) err = errno;
    if (close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    if (err == 0 && rename(tmpPath.data(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        unlink(tmpPath.data());
        // A sticky folder refuses to replace another user's file that the user may still write.
        if (exists && IsPermissionError(err)) return WriteInPlace(existing, bytes);
        return Fail(F::Write, FileErrorMessageFor(err, target));
    }
    SyncFolder(folder);
    return {};
}

FileStatus ReadConfigFile(SimState& sim, const std::string& path, std::int64_t* fileBytes) {
    int fd = -1;
    FileStatus status = OpenForReading(path, fd);
    if (!status.Ok()) return status;
    struct stat info {};
    const std::int64_t size = fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
    // A local buffer first: a short or failed read leaves FileRec as it was.
    RecordBytes bytes{};
    std::size_t got = 0;
    const int err = ReadUpTo(fd, bytes.data(), bytes.size(), got);
    close(fd);
    if (err != 0) return Fail(FileStatus::Failure::Read, FileErrorMessage(err));
    if (got < RecordSize) return Fail(FileStatus::Failure::Read, ReadBeyondEnd);
    sim.FileRec = DecodeRecord(bytes);
    if (fileBytes) *fileBytes = std::max<std::int64_t>(size, RecordSize);
    return {};
}

std::optional<std::string> NotOneRecord(std::int64_t fileBytes) {
    if (fileBytes <= static_cast<std::int64_t>(RecordSize)) return std::nullopt;
    return "not a configuration file: " + std::to_string(fileBytes) + " bytes (a configuration holds " +
           std::to_string(RecordSize) + ")";
}

FileStatus WriteConfigFile(SimState& sim, const std::string& path) {
    SnapshotToRecord(sim);
    const RecordBytes bytes = EncodeRecord(sim.FileRec);
    return WriteFileSafely(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

FileStatus ReadStartFile(const std::string& startPath, std::string& firstLine) {
    int fd = -1;
    FileStatus status = OpenForReading(startPath, fd);
    if (!status.Ok()) return status;
    std::string line;
    char chunk[512];
    int err = 0;
    for (;;) {
        std::size_t got = 0;
        err = ReadUpTo(fd, chunk, sizeof chunk, got);
        if (err != 0) break;
        const std::string_view piece(chunk, got);
        const auto brk = piece.find_first_of("\r\n");
        line.append(piece.substr(0, brk));
        if (brk != std::string_view::npos || got < sizeof chunk) break;
    }
    close(fd);
    if (err != 0) return Fail(FileStatus::Failure::Read, FileErrorMessage(err));
    firstLine = std::move(line);
    return {};
}

FileStatus WriteStartFile(SimState& sim, const std::string& startPath) {
    sim.StartName = sim.ConfigName;
    return WriteFileSafely(startPath, sim.StartName);
}

std::string CommentFileName(const std::string& configPath) {
    // Characters, not bytes: a name ending in multi-byte letters must not be cut inside one.
    // A byte that does not start a well-formed sequence counts as a character of its own.
    std::vector<std::size_t> starts;
    const auto* s = reinterpret_cast<const unsigned char*>(configPath.data());
    const std::size_t n = configPath.size();
    for (std::size_t i = 0; i < n;) {
        starts.push_back(i);
        const unsigned char lead = s[i];
        std::size_t len = 1;
        if (lead >= 0xC2 && lead <= 0xDF) len = 2;
        else if (lead >= 0xE0 && lead <= 0xEF) len = 3;
        else if (lead >= 0xF0 && lead <= 0xF4) len = 4;
        bool whole = i + len <= n;
        for (std::size_t j = 1; whole && j < len; ++j) whole = (s[i + j] & 0xC0) == 0x80;
        i += whole ? len : 1;
    }
    const std::size_t keep = starts.size() >= 4 ? starts[starts.size() - 4] : n;
    return configPath.substr(0, keep) + ".txt";
}

FileStatus ReadTextFile(const std::string& path, std::string& content) {
    return ReadFileStart(path, std::string::npos, content);
}

FileStatus ReadFileStart(const std::string& path, std::size_t most, std::string& content) {
    int fd = -1;
    FileStatus status = OpenForReading(path, fd);
    if (!status.Ok()) return status;
    std::string text;
    char chunk[4096];
    int err = 0;
    while (text.size() < most) {
        std::size_t got = 0;
        const std::size_t wanted = std::min(sizeof chunk, most - text.size());
        err = ReadUpTo(fd, chunk, wanted, got);
        if (err != 0) break;
        text.append(chunk, got);
        if (got < wanted) break;
    }
    close(fd);
    if (err != 0) return Fail(FileStatus::Failure::Read, FileErrorMessage(err));
    content = std::move(text);
    return {};
}

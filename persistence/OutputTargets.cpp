#include "persistence/OutputTargets.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int MaxLinkHops = 40;
constexpr std::size_t MaxTemporaryStem = 200;  // keeps the temporary name a valid name

FileStatus Refused(int errorNumber) {
    return FileStatus{FileStatus::Failure::Open, FileErrorMessage(errorNumber)};
}

std::string FolderOf(const std::string& absolute) {
    const auto slash = absolute.find_last_of('/');
    return slash == 0 ? "/" : absolute.substr(0, slash);
}

std::string NameOf(const std::string& absolute) {
    return absolute.substr(absolute.find_last_of('/') + 1);
}

std::string JoinName(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// What we may do, not what the real user may: access() would ask for the real user.
int WriteAccess(const std::string& path, int extra = 0) {
    return faccessat(AT_FDCWD, path.c_str(), W_OK | extra, AT_EACCESS) == 0 ? 0 : errno;
}

// Whether a new file may take the place of the existing one: the folder must take new files, and
// a sticky folder (/tmp) lets only the owner of the file or of the folder replace it.
bool MayReplace(const std::string& folder, const struct stat& file) {
    if (WriteAccess(folder, X_OK) != 0) return false;
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) return false;
    const uid_t user = geteuid();
    return (info.st_mode & S_ISVTX) == 0 || user == 0 || file.st_uid == user || info.st_uid == user;
}

int RealPath(const std::string& path, std::string& resolved) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return errno;
    resolved = real;
    std::free(real);
    return 0;
}

// The folder of this process's open descriptors as the kernel names it: /dev/fd, /proc/self/fd
// and /proc/thread-self/fd all lead there.
bool IsOwnDescriptorFolder(const std::string& folder) {
    const std::string own = "/proc/" + std::to_string(getpid());
    if (folder == own + "/fd") return true;
    const std::string tasks = own + "/task/";
    return folder.rfind(tasks, 0) == 0 && folder.size() > tasks.size() + 3 &&
           folder.compare(folder.size() - 3, 3, "/fd") == 0;
}

bool IsDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Follows the last component of path while it is a symbolic link. current is the first name that
// is no link (or does not exist: a dangling link names the file to create). A name met on the way
// that is one of this process's descriptors (/dev/stdout is /proc/self/fd/1) stops the walk and
// gives that descriptor: what stands behind it is whatever the descriptor was opened on, which
// the link's text only describes.
int FollowLinks(const std::string& path, std::string& current, int& descriptor) {
    descriptor = -1;
    if (path.empty()) return EINVAL;
    current = path;
    if (current.front() != '/') {
        std::string folder;
        if (const int err = RealPath(".", folder)) return err;
        current = JoinName(folder, current);
    }
    for (int hops = 0;; ++hops) {
        std::string folder;
        const std::string name = NameOf(current);
        if (IsDigits(name) && RealPath(FolderOf(current), folder) == 0 && IsOwnDescriptorFolder(folder)) {
            // A number beyond any descriptor names one that is not open.
            if (std::from_chars(name.data(), name.data() + name.size(), descriptor).ec != std::errc{})
                descriptor = std::numeric_limits<int>::max();
            return 0;
        }
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(info.st_mode)) return 0;
        if (hops >= MaxLinkHops) return ELOOP;
        std::vector<char> link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        const ssize_t length = readlink(current.c_str(), link.data(), link.size());
        if (length < 0) return errno;
        if (static_cast<std::size_t>(length) >= link.size()) return ENAMETOOLONG;  // changed under us
        const std::string next(link.data(), static_cast<std::size_t>(length));
        current = !next.empty() && next.front() == '/' ? next : JoinName(FolderOf(current), next);
    }
}

void Describe(OutputTarget& target, const struct stat& info) {
    target.exists = true;
    target.device = info.st_dev;
    target.inode = info.st_ino;
    target.discards = S_ISCHR(info.st_mode) && info.st_rdev == makedev(1, 3);
}

// A descriptor named as an output must be open for writing; it is written to as it stands.
FileStatus CheckDescriptor(int descriptor, OutputTarget& target) {
    struct stat info {};
    if (fstat(descriptor, &info) != 0) return Refused(errno == EBADF ? ENOENT : errno);
    if (S_ISDIR(info.st_mode)) return Refused(EISDIR);
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0) return Refused(errno);
    if ((flags & O_ACCMODE) == O_RDONLY) return Refused(EACCES);
    target.mode = WriteMode::Descriptor;
    target.descriptor = descriptor;
    Describe(target, info);
    return {};
}

}  // namespace

int ResolvePath(const std::string& path, std::string& resolved) {
    std::string current;
    int descriptor = -1;
    if (const int err = FollowLinks(path, current, descriptor)) return err;
    struct stat info {};
    if (lstat(current.c_str(), &info) == 0) return RealPath(current, resolved);
    const std::string name = NameOf(current);
    if (name.empty() || name == "." || name == "..") return EINVAL;
    std::string folder;
    if (const int err = RealPath(FolderOf(current), folder)) return err;
    resolved = JoinName(folder, name);
    return 0;
}

FileStatus CheckOutputTarget(const std::string& path, bool streamsAllowed, OutputTarget& target) {
    target = {};
    int descriptor = -1;
    std::string current;
    if (path == StandardOutputName && streamsAllowed) {
        descriptor = STDOUT_FILENO;
    } else if (const int err = FollowLinks(path, current, descriptor)) {
        return Refused(err == ENOENT ? ENOTDIR : err);
    }
    if (descriptor >= 0) {
        if (!streamsAllowed) return Refused(EACCES);
        return CheckDescriptor(descriptor, target);
    }
    // A missing folder makes the name itself bad, in every command alike.
    if (const int err = ResolvePath(path, target.resolved)) return Refused(err == ENOENT ? ENOTDIR : err);
    const std::string folder = FolderOf(target.resolved);

    struct stat info {};
    if (stat(target.resolved.c_str(), &info) != 0) {
        if (errno != ENOENT) return Refused(errno);
        // Another process's /proc/PID/fd/N reaches a pipe through a link whose text ("pipe:[N]")
        // is no path: such a pipe is opened through the name it was given.
        if (streamsAllowed && stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) {
            if (const int err = WriteAccess(path)) return Refused(err);
            target.resolved = path;
            Describe(target, info);
            target.mode = WriteMode::Stream;
            return {};
        }
        if (const int err = WriteAccess(folder, X_OK)) return Refused(err);
        target.mode = WriteMode::Replace;
        return {};
    }
    Describe(target, info);
    if (S_ISDIR(info.st_mode)) return Refused(EISDIR);
    const bool stream = S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode);
    // Renaming over anything but a regular file would replace the pipe or device itself.
    if (!S_ISREG(info.st_mode) && !(stream && streamsAllowed)) return Refused(EACCES);
    if (const int err = WriteAccess(target.resolved)) return Refused(err);
    if (stream) target.mode = WriteMode::Stream;
    else target.mode = MayReplace(folder, info) ? WriteMode::Replace : WriteMode::InPlace;
    return {};
}

bool IsSameFile(const OutputTarget& target, const std::string& path) {
    std::string resolved;
    if (!target.resolved.empty() && ResolvePath(path, resolved) == 0 && resolved == target.resolved) return true;
    struct stat info {};
    return target.exists && stat(path.c_str(), &info) == 0 && info.st_dev == target.device &&
           info.st_ino == target.inode;
}

bool SameFile(const std::string& first, const std::string& second) {
    std::string a, b;
    if (ResolvePath(first, a) == 0 && ResolvePath(second, b) == 0 && a == b) return true;
    struct stat one {}, other {};
    return stat(first.c_str(), &one) == 0 && stat(second.c_str(), &other) == 0 && one.st_dev == other.st_dev &&
           one.st_ino == other.st_ino;
}

bool IsSameDestination(const OutputTarget& first, const OutputTarget& second) {
    if (first.discards && second.discards) return false;
    if (first.exists && second.exists) return first.device == second.device && first.inode == second.inode;
    return !first.resolved.empty() && first.resolved == second.resolved;
}

std::string TemporaryNamePattern(const std::string& resolvedTarget) {
    std::string stem = NameOf(resolvedTarget);
    if (stem.size() > MaxTemporaryStem) stem.resize(MaxTemporaryStem);
    return JoinName(FolderOf(resolvedTarget), "." + stem + ".partial-XXXXXX");
}

#include "persistence/OutputTargets.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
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

}  // namespace

int ResolvePath(const std::string& path, std::string& resolved) {
    if (path.empty()) return EINVAL;
    std::string current = path;
    if (current.front() != '/') {
        std::string folder;
        if (const int err = RealPath(".", folder)) return err;
        current = JoinName(folder, current);
    }
    // Follow the last component while it is a link; a dangling link names the file to create.
    for (int hops = 0;; ++hops) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0) {
            if (errno != ENOENT) return errno;
            break;
        }
        if (!S_ISLNK(info.st_mode)) return RealPath(current, resolved);
        if (hops >= MaxLinkHops) return ELOOP;
        std::vector<char> link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        const ssize_t length = readlink(current.c_str(), link.data(), link.size());
        if (length < 0) return errno;
        if (static_cast<std::size_t>(length) >= link.size()) return ENAMETOOLONG;  // changed under us
        const std::string next(link.data(), static_cast<std::size_t>(length));
        current = !next.empty() && next.front() == '/' ? next : JoinName(FolderOf(current), next);
    }
    const std::string name = NameOf(current);
    if (name.empty() || name == "." || name == "..") return EINVAL;
    std::string folder;
    if (const int err = RealPath(FolderOf(current), folder)) return err;
    resolved = JoinName(folder, name);
    return 0;
}

FileStatus CheckOutputTarget(const std::string& path, bool streamsAllowed, OutputTarget& target) {
    target = {};
    // A missing folder makes the name itself bad, in every command alike.
    if (const int err = ResolvePath(path, target.resolved)) return Refused(err == ENOENT ? ENOTDIR : err);
    const std::string folder = FolderOf(target.resolved);

    struct stat info {};
    if (stat(target.resolved.c_str(), &info) != 0) {
        if (errno != ENOENT) return Refused(errno);
        // /dev/stdout and /proc/self/fd/N reach a pipe through a link whose text ("pipe:[N]") is
        // no path: such a pipe is opened through the name it was given.
        if (streamsAllowed && stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) {
            if (const int err = WriteAccess(path)) return Refused(err);
            target.resolved = path;
            target.exists = true;
            target.device = info.st_dev;
            target.inode = info.st_ino;
            target.mode = WriteMode::Stream;
            return {};
        }
        if (const int err = WriteAccess(folder, X_OK)) return Refused(err);
        target.mode = WriteMode::Replace;
        return {};
    }
    target.exists = true;
    target.device = info.st_dev;
    target.inode = info.st_ino;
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
    if (ResolvePath(path, resolved) == 0 && resolved == target.resolved) return true;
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

std::string TemporaryNamePattern(const std::string& resolvedTarget) {
    std::string stem = NameOf(resolvedTarget);
    if (stem.size() > MaxTemporaryStem) stem.resize(MaxTemporaryStem);
    return JoinName(FolderOf(resolvedTarget), "." + stem + ".partial-XXXXXX");
}

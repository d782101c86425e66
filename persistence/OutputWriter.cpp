#include "persistence/OutputWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t FileBufferSize = 1 << 16;
constexpr long ReaderPollNanoseconds = 50'000'000;

// Writes all bytes; done tells how many reached the file, also when a write failed part-way.
int WriteAll(int fd, const std::string& bytes, std::size_t& done) {
    done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// A FIFO without a reader cannot be opened for writing without blocking; asking again a few
// times a second keeps the wait interruptible.
int OpenFifo(const std::string& path, const std::function<bool()>& giveUp, int& fd) {
    for (;;) {
        fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) break;
        if (errno != ENXIO) return errno;
        if (giveUp()) return EINTR;
        const timespec pause{0, ReaderPollNanoseconds};
        nanosleep(&pause, nullptr);
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        close(fd);
        fd = -1;
        return error;
    }
    return 0;
}

}  // namespace

OutputWriter::~OutputWriter() { Discard(); }

FileStatus OutputWriter::Failed(int errorNumber) {
    error_ = errorNumber;
    return FileStatus{FileStatus::Failure::Write, FileErrorMessage(errorNumber)};
}

FileStatus OutputWriter::Open(const OutputTarget& target, const std::function<bool()>& giveUp) {
    Discard();
    error_ = 0;
    wholeBytes_ = 0;
    writtenBefore_ = 0;
    wholePieces_ = 0;
    rewrittenInPlace_ = false;
    target_ = target.resolved;
    stream_ = target.IsStream();
    ownsDescriptor_ = target.mode != WriteMode::Descriptor;
    if (!ownsDescriptor_) {
        fd_ = target.descriptor;
        return {};
    }
    struct stat old {};
    const bool exists = stat(target_.c_str(), &old) == 0;

    if (stream_ && exists && S_ISFIFO(old.st_mode)) {
        if (const int err = OpenFifo(target_, giveUp, fd_)) return Failed(err);
        return {};
    }
    if (stream_ || target.mode == WriteMode::InPlace) {
        const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | (stream_ ? 0 : O_TRUNC);
        fd_ = open(target_.c_str(), flags);
        if (fd_ < 0) return Failed(errno);
        rewrittenInPlace_ = !stream_;
        return {};
    }

    std::string pattern = TemporaryNamePattern(target_);
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) return Failed(errno);
    temporary_ = pattern;
    // mkstemp makes the file private: a replaced file keeps its permissions, a new one gets the usual.
    if (exists) {
        if (fchown(fd_, old.st_uid, old.st_gid) != 0) { /* not ours to give away: keep our own */ }
        fchmod(fd_, old.st_mode & 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd_, 0666 & ~mask);
    }
    return {};
}

bool OutputWriter::IsTerminal() const { return fd_ >= 0 && isatty(fd_) != 0; }

bool OutputWriter::SharesTerminalWith(int descriptor) const {
    struct stat ours {}, theirs {};
    return IsTerminal() && isatty(descriptor) != 0 && fstat(fd_, &ours) == 0 && fstat(descriptor, &theirs) == 0 &&
           ours.st_rdev == theirs.st_rdev;
}

FileStatus OutputWriter::Flush() {
    std::size_t done = 0;
    const int err = WriteAll(fd_, buffer_, done);
    // A write that failed part-way (a full disk) may still have put some pieces out whole.
    for (const std::size_t end : pieceEnds_) {
        if (end > done) break;
        wholeBytes_ = writtenBefore_ + static_cast<off_t>(end);
        ++wholePieces_;
    }
    writtenBefore_ += static_cast<off_t>(done);
    buffer_.clear();
    pieceEnds_.clear();
    return err != 0 ? Failed(err) : FileStatus{};
}

FileStatus OutputWriter::Write(const std::string& piece) {
    buffer_ += piece;
    pieceEnds_.push_back(buffer_.size());
    // A stream's reader sees every piece whole as soon as it is made.
    if (stream_ || writeEachPiece_ || buffer_.size() >= FileBufferSize) return Flush();
    return {};
}

FileStatus OutputWriter::Complete() {
    FileStatus status = Flush();
    if (status.Ok() && !stream_ && fsync(fd_) != 0 && errno != EINVAL) status = Failed(errno);
    // A file written in place has lost its old content already: it keeps the whole pieces.
    const bool inPlace = ownsDescriptor_ && !stream_ && temporary_.empty();
    if (!status.Ok() && inPlace && ftruncate(fd_, wholeBytes_) == 0) fsync(fd_);
    if (ownsDescriptor_ && close(fd_) != 0 && status.Ok() && errno != EINTR) status = Failed(errno);
    fd_ = -1;
    if (!status.Ok()) Discard();
    return status;
}

FileStatus OutputWriter::Commit() {
    if (temporary_.empty()) return {};
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        Discard();
        return Failed(error);
    }
    temporary_.clear();
    return {};
}

FileStatus OutputWriter::KeepWholePieces() {
    buffer_.clear();
    pieceEnds_.clear();
    if (fd_ < 0) return {};
    FileStatus status;
    if (!stream_ && (ftruncate(fd_, wholeBytes_) != 0 || (fsync(fd_) != 0 && errno != EINVAL))) status = Failed(errno);
    if (ownsDescriptor_ && close(fd_) != 0 && status.Ok() && errno != EINTR) status = Failed(errno);
    fd_ = -1;
    if (!status.Ok()) {
        Discard();
        return status;
    }
    return Commit();
}

void OutputWriter::Discard() {
    if (fd_ >= 0 && ownsDescriptor_) close(fd_);
    fd_ = -1;
    buffer_.clear();
    pieceEnds_.clear();
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
}

std::string OutputWriter::Abandon(const std::function<std::string(std::size_t)>& wholePieces) {
    if (!rewrittenInPlace_) {
        Discard();
        return {};
    }
    // The old content is gone already: what reached the file whole is all there is to keep.
    FileStatus kept;
    if (IsOpen()) kept = KeepWholePieces();
    std::string holds = "is now empty";
    if (!kept.Ok()) holds = "is damaged (" + kept.message + ")";
    else if (wholePieces_ > 0) holds = wholePieces ? "holds " + wholePieces(wholePieces_) : "holds it whole";
    return "the file was rewritten in place and " + holds;
}

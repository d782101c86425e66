#pragma once

#include <cerrno>
#include <functional>
#include <string>
#include <sys/types.h>

#include "persistence/ConfigFiles.h"
#include "persistence/OutputTargets.h"

// Writes a text that grows while a run goes on: a trajectory, a table of observables. A file goes
// to a temporary file beside the target that replaces it only on Commit, so a failed run never
// leaves a half file where a good one was; a FIFO, a device or standard output gets every piece as
// soon as it is written and is never replaced.
class OutputWriter {
public:
    // A writer that writes each piece at once keeps every piece made before a failed write.
    explicit OutputWriter(bool writeEachPiece = false) : writeEachPiece_(writeEachPiece) {}
    OutputWriter(const OutputWriter&) = delete;
    OutputWriter& operator=(const OutputWriter&) = delete;
    ~OutputWriter();  // discards an uncommitted temporary file

    // Opens a checked target. Opening a FIFO waits for its reader; while it waits, giveUp is asked
    // a few times a second whether to stop waiting.
    FileStatus Open(const OutputTarget& target, const std::function<bool()>& giveUp);
    FileStatus OpenStandardOutput();
    bool IsOpen() const { return fd_ >= 0; }
    // Appends a whole piece: a frame, a row. A stream's reader gets it at once.
    FileStatus Write(const std::string& piece);
    // Writes out what is buffered, makes a file durable and closes it.
    FileStatus Complete();
    // Moves a completed temporary file over the target; nothing to do for the other kinds.
    FileStatus Commit();
    // After a failed write: ends the file with the pieces that reached it whole, and moves it over
    // the target as Commit does.
    FileStatus KeepWholePieces();
    // Closes without committing and removes the temporary file; the target stays as it was.
    void Discard();
    // The reader of a stream went away (a broken pipe).
    bool ReaderGone() const { return error_ == EPIPE; }

private:
    FileStatus Failed(int errorNumber);
    FileStatus Flush();

    bool writeEachPiece_ = false;
    int fd_ = -1;
    off_t wholeBytes_ = 0;  // written so far, all of them whole pieces
    bool ownsDescriptor_ = false;
    bool stream_ = false;
    std::string buffer_;
    std::string target_;
    std::string temporary_;
    int error_ = 0;
};

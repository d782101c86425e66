#pragma once

#include <cerrno>
#include <functional>
#include <string>

#include "persistence/ConfigFiles.h"
#include "persistence/OutputTargets.h"

// Writes a text that grows while a run goes on: a trajectory, a table of observables. A file goes
// to a temporary file beside the target that replaces it only on Commit, so a failed run never
// leaves a half file where a good one was; a FIFO, a device or standard output gets every piece as
// soon as it is written and is never replaced.
class OutputWriter {
public:
    OutputWriter() = default;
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
    // Closes without committing and removes the temporary file; the target stays as it was.
    void Discard();
    // The reader of a stream went away (a broken pipe).
    bool ReaderGone() const { return error_ == EPIPE; }

private:
    FileStatus Failed(int errorNumber);
    FileStatus Flush();

    int fd_ = -1;
    bool ownsDescriptor_ = false;
    bool stream_ = false;
    std::string buffer_;
    std::string target_;
    std::string temporary_;
    int error_ = 0;
};

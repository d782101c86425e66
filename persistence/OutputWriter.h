#pragma once

#include <cerrno>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "persistence/ConfigFiles.h"
#include "persistence/OutputTargets.h"

// Writes an output piece by piece: a trajectory, a table of observables, or a whole configuration
// as one piece. A file goes to a temporary file beside the target that replaces it only on Commit,
// so a failed run never leaves a half file where a good one was; a FIFO, a device or a descriptor
// (standard output) gets every piece as soon as it is written and is never replaced.
class OutputWriter {
public:
    // A writer that writes each piece at once keeps every piece made before a failed write.
    explicit OutputWriter(bool writeEachPiece = false) : writeEachPiece_(writeEachPiece) {}
    OutputWriter(const OutputWriter&) = delete;
    OutputWriter& operator=(const OutputWriter&) = delete;
    ~OutputWriter();  // discards an uncommitted temporary file

    // Opens a checked target. Opening a FIFO waits for its reader; while it waits, giveUp is asked
    // a few times a second whether to stop waiting. A descriptor is written to as it was opened.
    FileStatus Open(const OutputTarget& target, const std::function<bool()>& giveUp);
    bool IsOpen() const { return fd_ >= 0; }
    bool IsTerminal() const;
    // Whether it writes to the terminal that the descriptor shows (standard error's, for a
    // progress bar).
    bool SharesTerminalWith(int descriptor) const;
    // The pieces that reached the output whole so far.
    std::size_t WholePieces() const { return wholePieces_; }
    // Appends a whole piece: a frame, a row. A stream's reader gets it at once.
    FileStatus Write(const std::string& piece);
    // Writes out what is buffered, makes a file durable and closes it. On failure a temporary file
    // is removed, and a file written in place is cut back to its whole pieces.
    FileStatus Complete();
    // Moves a completed temporary file over the target; nothing to do for the other kinds.
    FileStatus Commit();
    // After a failed write: ends the file with the pieces that reached it whole, and moves it over
    // the target as Commit does.
    FileStatus KeepWholePieces();
    // Closes without committing and removes the temporary file; the target stays as it was.
    void Discard();
    // After a failed open or write: closes the output and says what it holds now, for the end of
    // the failure's message. A file being replaced is discarded, the old one staying as it was,
    // and so is a stream: nothing to say. A file rewritten in place lost its old content when it
    // was opened, so it keeps the pieces that reached it whole: "the file was rewritten in place
    // and holds the frames up to step 40" (wholePieces describes N pieces), "... is now empty".
    std::string Abandon(const std::function<std::string(std::size_t)>& wholePieces = {});
    // The reader of a stream went away (a broken pipe).
    bool ReaderGone() const { return error_ == EPIPE; }

private:
    FileStatus Failed(int errorNumber);
    FileStatus Flush();

    bool writeEachPiece_ = false;
    int fd_ = -1;
    off_t wholeBytes_ = 0;     // the bytes of the pieces written whole so far
    off_t writtenBefore_ = 0;  // all bytes written before the buffer
    std::size_t wholePieces_ = 0;
    std::vector<std::size_t> pieceEnds_;  // where each buffered piece ends in the buffer
    bool ownsDescriptor_ = false;
    bool stream_ = false;
    bool rewrittenInPlace_ = false;  // opened in place: the old content is gone
    std::string buffer_;
    std::string target_;
    std::string temporary_;
    int error_ = 0;
};

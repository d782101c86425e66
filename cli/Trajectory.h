#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cli/OutputTargets.h"
#include "core/Global.h"
#include "persistence/ConfigFiles.h"

// One extended-XYZ frame (OVITO, VMD, ASE): the count of live mivons, a comment line with the
// column layout, step and time (step * Dt), and one line per live mivon.
std::string TrajectoryFrame(const SimState& sim, StepNumber step);

// Writes the frames of a run. A file goes to a temporary file beside the target that replaces it
// only on Commit, so a failed run never leaves a half file where a good one was; a FIFO, a device
// or standard output gets every frame as soon as it is made and is never replaced.
class TrajectoryWriter {
public:
    TrajectoryWriter() = default;
    TrajectoryWriter(const TrajectoryWriter&) = delete;
    TrajectoryWriter& operator=(const TrajectoryWriter&) = delete;
    ~TrajectoryWriter();  // discards an uncommitted temporary file

    // Opens a checked target. Opening a FIFO waits for its reader; while it waits, giveUp is asked
    // a few times a second whether to stop waiting.
    FileStatus Open(const OutputTarget& target, const std::function<bool()>& giveUp);
    FileStatus OpenStandardOutput();
    // Appends the live mivons of sim as the frame of the given step.
    FileStatus WriteFrame(const SimState& sim, StepNumber step);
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

#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/Global.h"
#include "persistence/ConfigFiles.h"

// An extended-XYZ trajectory (OVITO, VMD, ASE): per frame the count of live mivons, a comment line
// with the column layout, step and time, and one line per live mivon. The frames go to a temporary
// file beside the target that replaces it only on Commit, so a failed run never leaves a half file
// where a good one was.
class TrajectoryWriter {
public:
    TrajectoryWriter() = default;
    TrajectoryWriter(const TrajectoryWriter&) = delete;
    TrajectoryWriter& operator=(const TrajectoryWriter&) = delete;
    ~TrajectoryWriter();  // discards an uncommitted file

    FileStatus Open(const std::string& path);
    // Appends the live mivons of sim as the frame of the given step; time is step * Dt.
    FileStatus WriteFrame(const SimState& sim, StepNumber step);
    // Flushes the frames to disk and closes the temporary file.
    FileStatus Complete();
    // Moves the completed file over the target.
    FileStatus Commit();
    // Removes the temporary file; the target stays as it was.
    void Discard();

private:
    std::string path_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
};

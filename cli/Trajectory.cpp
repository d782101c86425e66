/*
 * Writes a run's extended-XYZ frames into a temporary file beside the target path, and moves it
 * over the target only on Commit. The calls go in order: Open, then WriteFrame any number of
 * times, then Complete, then Commit. Open creates the temporary file and WriteFrame appends
 * through its stdio stream. Complete flushes, syncs and closes the file, and Commit renames it.
 * Discard runs from the destructor and on a failure in Complete or Commit, and it closes and
 * removes whatever is left.
 */
#include "cli/Trajectory.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ExactText.h"

namespace {

FileStatus Failed(FileStatus::Failure failure, int errorNumber) {
    return FileStatus{failure, FileErrorMessage(errorNumber)};
}

void AppendValue(std::string& line, Extended value) {
    line += ' ';
    line += ShortestText(value);
}

}  // namespace

TrajectoryWriter::~TrajectoryWriter() { Discard(); }

// Discard runs first, so a second Open drops an unfinished temporary file from the first. mkstemp
// replaces the six X's of a name such as "run.xyz.XXXXXX" with a unique suffix.
FileStatus TrajectoryWriter::Open(const std::string& path) {
    Discard();
    path_ = path;
    std::string pattern = path + ".XXXXXX";
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) return Failed(FileStatus::Failure::Open, errno);
    // mkstemp makes the file private; the finished trajectory gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
    file_ = fdopen(descriptor, "w");
    if (file_ == nullptr) {
        const int error = errno;
        // fdopen failed, so the descriptor still has to be closed here, and the empty temporary
        // file is removed.
        close(descriptor);
        unlink(pattern.c_str());
        return Failed(FileStatus::Failure::Open, error);
    }
    temporary_ = pattern;
    return {};
}

FileStatus TrajectoryWriter::WriteFrame(const SimState& sim, StepNumber step) {
    const int slots = SlotsInUse(sim);
    int live = 0;
    // Slots run from 1 to SlotsInUse(sim), and only those with their Gravon flag set are counted,
    // so the first line matches the lines written below.
    for (int i = 1; i <= slots; ++i)
        if (sim.Gravon[i]) ++live;

    std::string frame = std::to_string(live);
    frame += "\nProperties=species:S:1:pos:R:3:id:I:1:vel:R:3:A:R:1:B:R:1 step=";
    frame += std::to_string(step);
    frame += " time=";
    // The time is step times Dt in extended precision, written as its shortest text: step 40 with
    // Dt 0.0001 gives the text of their extended product, near 0.004.
    frame += ShortestText(static_cast<Extended>(step) * sim.Dt);
    frame += " pbc=\"F F F\"\n";
    for (int i = 1; i <= slots; ++i) {
        if (!sim.Gravon[i]) continue;
        // Each line holds species X, the position X Y Z, the slot number as id, the velocity V U W
        // in that order, then A and B, matching the Properties line.
        frame += 'X';
        AppendValue(frame, sim.X[i]);
        AppendValue(frame, sim.Y[i]);
        AppendValue(frame, sim.Z[i]);
        frame += ' ';
        frame += std::to_string(i);
        AppendValue(frame, sim.V[i]);
        AppendValue(frame, sim.U[i]);
        AppendValue(frame, sim.W[i]);
        AppendValue(frame, sim.A[i]);
        AppendValue(frame, sim.B[i]);
        frame += '\n';
    }
    // errno is cleared first, so a short write that sets no errno is reported as EIO.
    errno = 0;
    if (std::fwrite(frame.data(), 1, frame.size(), file_) != frame.size())
        return Failed(FileStatus::Failure::Write, errno != 0 ? errno : EIO);
    return {};
}

FileStatus TrajectoryWriter::Complete() {
    // file_ is cleared before closing, so a Discard after a failure does not close the stream
    // twice but still removes the temporary file.
    std::FILE* file = file_;
    file_ = nullptr;
    int error = 0;
    if (std::fflush(file) != 0 || std::ferror(file) || fsync(fileno(file)) != 0) error = errno != 0 ? errno : EIO;
    if (std::fclose(file) != 0 && error == 0) error = errno;
    if (error != 0) {
        Discard();
        return Failed(FileStatus::Failure::Write, error);
    }
    return {};
}

FileStatus TrajectoryWriter::Commit() {
    // rename replaces the target in one step. If it fails, Discard removes the temporary file and
    // the target stays as it was.
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        const int error = errno;
        Discard();
        return Failed(FileStatus::Failure::Write, error);
    }
    temporary_.clear();
    return {};
}

void TrajectoryWriter::Discard() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
}

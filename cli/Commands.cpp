#include "cli/Commands.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/JsonRecord.h"
#include "cli/Trajectory.h"
#include "core/NumberText.h"
#include "core/RunLoop.h"
#include "figures/FigureGenerator.h"
#include "persistence/ConfigFiles.h"
#include "persistence/MivonFileRecord.h"

namespace {

volatile std::sig_atomic_t InterruptRequested = 0;

extern "C" void OnInterrupt(int) { InterruptRequested = 1; }

void Complain(const std::string& message) {
    std::fprintf(stderr, "kinetarium-cli: %s\n", message.c_str());
}

int FileFailure(const std::string& path, const FileStatus& status) {
    Complain("'" + path + "': " + status.message);
    return ExitFileError;
}

// Output to a pipe or a full disk fails only when flushed; that must not pass for success.
int FinishStdout() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Complain("standard output: " + FileErrorMessage(errno));
        return ExitFileError;
    }
    return ExitOk;
}

std::unique_ptr<SimState> FreshState() {
    auto sim = std::make_unique<SimState>();
    sim->SlotCount = MaxSlots;
    sim->Stopped = true;
    return sim;
}

// A run can take hours; a missing folder for the result should not wait until its end.
FileStatus CheckOutputPlace(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    const fs::path target(path);
    if (target.filename().empty() || fs::is_directory(target, ignored))
        return FileStatus{FileStatus::Failure::Write, FileErrorMessage(EISDIR)};
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) return FileStatus{FileStatus::Failure::Write, FileErrorMessage(errno)};
    if (!S_ISDIR(info.st_mode)) return FileStatus{FileStatus::Failure::Write, FileErrorMessage(ENOTDIR)};
    return {};
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ignored;
    const auto left = std::filesystem::weakly_canonical(a, ignored);
    const auto right = std::filesystem::weakly_canonical(b, ignored);
    return left == right;
}

// A one-line bar on a terminal, for runs longer than a second, redrawn a few times per second.
class ProgressBar {
public:
    ProgressBar(bool enabled, std::int64_t total) : enabled_(enabled), total_(total) {}

    void Update(std::int64_t done) {
        // The clock is read every 256 steps only: a step of four mivons takes well under a microsecond.
        if (!enabled_ || (done & 0xFF) != 0) return;
        const auto now = Clock::now();
        if (now - start_ < std::chrono::seconds(1) || now - lastDraw_ < std::chrono::milliseconds(250)) return;
        lastDraw_ = now;
        constexpr int width = 30;
        const double fraction = total_ > 0 ? static_cast<double>(done) / static_cast<double>(total_) : 1.0;
        const int filled = static_cast<int>(fraction * width);
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.append(static_cast<std::size_t>(width - filled), '-');
        std::fprintf(stderr, "\r[%s] %3d%%  step %lld of %lld", bar.c_str(), static_cast<int>(fraction * 100),
                     static_cast<long long>(done), static_cast<long long>(total_));
        std::fflush(stderr);
        drawn_ = true;
    }

    void Finish() {
        if (drawn_) std::fprintf(stderr, "\r%*s\r", 80, "");
        drawn_ = false;
    }

private:
    using Clock = std::chrono::steady_clock;
    bool enabled_;
    std::int64_t total_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastDraw_{};
    bool drawn_ = false;
};

// The batch run's side of the run loop: a fixed law, a stop after the requested steps or on
// Ctrl+C, the trajectory frames and the progress bar.
class BatchHooks : public RunHooks {
public:
    BatchHooks(LawKind law, StepNumber lastStep, TrajectoryWriter* trajectory, StepNumber every,
               ProgressBar& progress)
        : law_(law), lastStep_(lastStep), trajectory_(trajectory), every_(every), progress_(progress) {}

    LawKind SelectedLaw() override { return law_; }

    void StepDone(SimState& sim) override {
        if (trajectory_ != nullptr && trajectoryStatus.Ok() && sim.StepCount % every_ == 0)
            trajectoryStatus = trajectory_->WriteFrame(sim, sim.StepCount);
        progress_.Update(sim.StepCount);
    }

    void PumpEvents(SimState& sim) override {
        if (sim.StepCount >= lastStep_ || !trajectoryStatus.Ok()) {
            sim.Stopped = true;
        } else if (InterruptRequested) {
            interrupted = true;
            sim.Stopped = true;
        }
    }

    FileStatus trajectoryStatus;
    bool interrupted = false;

private:
    LawKind law_;
    StepNumber lastStep_;
    TrajectoryWriter* trajectory_;
    StepNumber every_;
    ProgressBar& progress_;
};

// Ctrl+C during a run: the handler only sets a flag, which the run's event pump reads. Only the
// run catches it; the other commands are over in a moment and end as usual.
void InstallInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

bool ReadOverride(const std::optional<std::string>& text, Extended& target) {
    if (!text) return true;
    const auto value = TextToNumber(*text, '.');
    if (!value) {
        Complain("'" + *text + "' is not a valid floating point value");
        return false;
    }
    target = *value;
    return true;
}

}  // namespace

int ShowCommand(const std::string& path) {
    auto sim = FreshState();
    const FileStatus status = ReadConfigFile(*sim, path);
    if (!status.Ok()) return FileFailure(path, status);
    const MivonFileRecord& record = sim->FileRec;

    // Cells are appended one by one: a tab-separated table, numbers as the listing shows them.
    std::string text;
    const auto cell = [&text](std::string_view value, char after) {
        text += value;
        text += after;
    };
    cell("dt", '\t'), cell(NumberToText(record.Dt, '.'), '\n');
    cell("ann_distance", '\t'), cell(NumberToText(record.AnnDistance, '.'), '\n');
    cell("ann", '\t'), cell(record.AnnOn != 0 ? "on" : "off", '\n');
    text += "slot\tgravon\tA\tB\tX\tY\tZ\tV\tU\tW\n";
    for (int slot = 1; slot <= MaxSlots; ++slot) {
        cell(std::to_string(slot), '\t');
        cell(record.Gravon[slot] != 0 ? "1" : "0", '\t');
        const SlotValues* columns[] = {&record.A, &record.B, &record.X, &record.Y,
                                       &record.Z, &record.V, &record.U, &record.W};
        for (const SlotValues* values : columns)
            cell(NumberToText((*values)[slot], '.'), values == columns[7] ? '\n' : '\t');
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return FinishStdout();
}

int RunCommand(const RunOptions& options) {
    InstallInterruptHandler();
    auto sim = FreshState();
    Extended dt = 0, annDistance = 0;
    if (!ReadOverride(options.dt, dt) || !ReadOverride(options.annDistance, annDistance)) return ExitUsage;
    if (!options.trajectory.empty() && SameFile(options.trajectory, options.output)) {
        Complain("the trajectory and the result cannot be the same file");
        return ExitUsage;
    }

    const FileStatus read = ReadConfigFile(*sim, options.input);
    if (!read.Ok()) return FileFailure(options.input, read);
    LoadFromRecord(*sim);
    if (options.dt) sim->Dt = dt;
    if (options.annDistance) sim->AnnDistance = annDistance;
    if (options.annOn) sim->AnnOn = *options.annOn ? 1 : 0;

    const FileStatus place = CheckOutputPlace(options.output);
    if (!place.Ok()) return FileFailure(options.output, place);

    TrajectoryWriter trajectory;
    TrajectoryWriter* frames = nullptr;
    if (!options.trajectory.empty()) {
        FileStatus opened = trajectory.Open(options.trajectory);
        if (opened.Ok()) opened = trajectory.WriteFrame(*sim, 0);
        if (!opened.Ok()) return FileFailure(options.trajectory, opened);
        frames = &trajectory;
    }

    ProgressBar progress(!options.quiet && isatty(STDERR_FILENO) != 0, options.steps);
    BatchHooks hooks(options.law, options.steps, frames, options.every, progress);
    std::optional<StepFault> fault;
    sim->StepCount = 0;
    if (options.steps > 0) {
        sim->Stopped = false;
        fault = RunLoop(*sim, hooks, sim->StepCount, options.threads > 0 ? options.threads : AutomaticThreadCount());
    }
    progress.Finish();

    if (frames != nullptr) {
        FileStatus completed = hooks.trajectoryStatus;
        if (completed.Ok()) completed = trajectory.Complete();
        if (!completed.Ok()) return FileFailure(options.trajectory, completed);
    }
    const FileStatus written = WriteConfigFile(*sim, options.output);
    if (!written.Ok()) return FileFailure(options.output, written);
    if (frames != nullptr) {
        const FileStatus committed = trajectory.Commit();
        if (!committed.Ok()) return FileFailure(options.trajectory, committed);
    }

    if (fault) {
        Complain(fault->Message() + "; '" + options.output + "' holds the state after step " +
                 std::to_string(sim->StepCount));
        return ExitStepRefused;
    }
    if (hooks.interrupted) {
        Complain("interrupted after step " + std::to_string(sim->StepCount) + "; '" + options.output +
                 "' holds the state reached");
        return ExitInterrupted;
    }
    return ExitOk;
}

int ExportCommand(const std::string& path, const std::string& output) {
    auto sim = FreshState();
    const FileStatus read = ReadConfigFile(*sim, path);
    if (!read.Ok()) return FileFailure(path, read);
    const std::string json = RecordToJson(sim->FileRec);
    if (output.empty()) {
        std::fwrite(json.data(), 1, json.size(), stdout);
        return FinishStdout();
    }
    const FileStatus written = WriteFileSafely(output, json);
    return written.Ok() ? ExitOk : FileFailure(output, written);
}

int ImportCommand(const std::string& path, const std::string& output) {
    std::string content;
    const FileStatus read = ReadTextFile(path, content);
    if (!read.Ok()) return FileFailure(path, read);
    MivonFileRecord record;
    std::string error;
    if (!JsonToRecord(content, record, error)) {
        Complain("'" + path + "': " + error);
        return ExitFileError;
    }
    const RecordBytes bytes = EncodeRecord(record);
    const FileStatus written =
        WriteFileSafely(output, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return written.Ok() ? ExitOk : FileFailure(output, written);
}

int NewCommand(const std::string& output, const FigureOptions& figure) {
    auto sim = FreshState();
    if (const auto problem = GenerateFigure(*sim, figure)) {
        Complain(*problem);
        return ExitUsage;
    }
    const FileStatus written = WriteConfigFile(*sim, output);
    return written.Ok() ? ExitOk : FileFailure(output, written);
}

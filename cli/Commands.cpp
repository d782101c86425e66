#include "cli/Commands.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string_view>
#include <unistd.h>

#include "cli/JsonRecord.h"
#include "cli/OutputTargets.h"
#include "cli/Trajectory.h"
#include "core/NumberText.h"
#include "core/RunLoop.h"
#include "figures/FigureGenerator.h"
#include "persistence/ConfigFiles.h"
#include "persistence/MivonFileRecord.h"

namespace {

// The signal that asked a run to stop (SIGINT, SIGTERM or SIGHUP), 0 while none has.
volatile std::sig_atomic_t StopSignal = 0;

extern "C" void OnStopSignal(int signalNumber) { StopSignal = signalNumber; }

void Complain(const std::string& message) {
    std::fprintf(stderr, "kinetarium-cli: %s\n", message.c_str());
}

int FileFailure(const std::string& path, const FileStatus& status) {
    Complain("'" + path + "': " + status.message);
    return ExitFileError;
}

// Output to a pipe or a full disk fails only when flushed; that must not pass for success.
int FinishStdout() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return ExitOk;
    if (errno == EPIPE) {
        Complain("standard output: its reader has gone");
        return ExitBrokenPipe;
    }
    Complain("standard output: " + FileErrorMessage(errno));
    return ExitFileError;
}

std::unique_ptr<SimState> FreshState() {
    auto sim = std::make_unique<SimState>();
    sim->SlotCount = MaxSlots;
    sim->Stopped = true;
    return sim;
}

// An output that is not a stream: a configuration or a JSON file, written by replacing the file.
int CheckFileOutput(const std::string& path) {
    OutputTarget target;
    const FileStatus status = CheckOutputTarget(path, false, target);
    return status.Ok() ? ExitOk : FileFailure(path, status);
}

// A conversion must not write its result over its own input.
int RefuseOutputOverInput(const std::string& input, const std::string& output) {
    OutputTarget target;
    if (!CheckOutputTarget(output, false, target).Ok() || !IsSameFile(target, input)) return ExitOk;
    Complain("the output '" + output + "' is the input file");
    return ExitUsage;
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

// The batch run's side of the run loop: a fixed law, a stop after the requested steps, on a stop
// signal or when the trajectory cannot be written, the trajectory frames and the progress bar.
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
        if (sim.StepCount >= lastStep_ || !trajectoryStatus.Ok() || StopSignal != 0) sim.Stopped = true;
    }

    FileStatus trajectoryStatus;

private:
    LawKind law_;
    StepNumber lastStep_;
    TrajectoryWriter* trajectory_;
    StepNumber every_;
    ProgressBar& progress_;
};

// Ctrl+C, a kill or a closed terminal during a run: the handler only sets a flag, which the run's
// event pump reads, so the run ends after a whole step and writes what it reached. Only the run
// catches them; the other commands are over in a moment and end as usual.
void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaction(signalNumber, &action, nullptr);
}

std::string SignalName(int signalNumber) {
    switch (signalNumber) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(signalNumber);
    }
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

// Usage mistakes that would make the trajectory destroy a file the user did not name as its output.
int RefuseTrajectoryOverInputOrResult(const RunOptions& options) {
    if (options.trajectory.empty() || options.trajectory == StandardOutputName) return ExitOk;
    OutputTarget trajectory;
    if (!CheckOutputTarget(options.trajectory, true, trajectory).Ok()) return ExitOk;  // reported later
    if (IsSameFile(trajectory, options.input)) {
        Complain("the trajectory cannot be written over the input file '" + options.input + "'");
        return ExitUsage;
    }
    if (IsSameFile(trajectory, options.output)) {
        Complain("the trajectory and the result cannot be the same file");
        return ExitUsage;
    }
    return ExitOk;
}

// Every output is checked before the first step: a long run must not end in an output that
// cannot be written.
int CheckRunOutputs(const RunOptions& options, OutputTarget& trajectory) {
    if (const int result = CheckFileOutput(options.output)) return result;
    if (options.trajectory.empty() || options.trajectory == StandardOutputName) return ExitOk;
    const FileStatus status = CheckOutputTarget(options.trajectory, true, trajectory);
    return status.Ok() ? ExitOk : FileFailure(options.trajectory, status);
}

FileStatus OpenTrajectory(const RunOptions& options, const OutputTarget& target, TrajectoryWriter& writer) {
    if (options.trajectory == StandardOutputName) return writer.OpenStandardOutput();
    bool told = false;
    return writer.Open(target, [&] {
        if (!told) Complain("waiting for a reader of '" + options.trajectory + "'");
        told = true;
        return StopSignal != 0;
    });
}

// Writes what the run reached: the trajectory's last frames, then OUT, and then the trajectory
// takes its place. A trajectory whose reader has gone has nothing left to write.
int SaveRun(const RunOptions& options, SimState& sim, TrajectoryWriter* frames, const FileStatus& trajectoryStatus) {
    const bool writeFrames = frames != nullptr && !frames->ReaderGone();
    if (writeFrames) {
        FileStatus completed = trajectoryStatus;
        if (completed.Ok()) completed = frames->Complete();
        if (!completed.Ok()) return FileFailure(options.trajectory, completed);
    } else if (frames != nullptr) {
        frames->Discard();
    }
    const FileStatus written = WriteConfigFile(sim, options.output);
    if (!written.Ok()) return FileFailure(options.output, written);
    if (writeFrames) {
        const FileStatus committed = frames->Commit();
        if (!committed.Ok()) return FileFailure(options.trajectory, committed);
    }
    return ExitOk;
}

// Says on one line how a run that was saved came to an end, and gives its exit code.
int ReportRunEnd(const RunOptions& options, const SimState& sim, const std::optional<StepFault>& fault,
                 bool readerGone) {
    const std::string step = std::to_string(sim.StepCount);
    const std::string reached = "; '" + options.output + "' holds the state ";
    if (fault) {
        Complain(fault->Message() + reached + "after step " + step);
        return ExitStepRefused;
    }
    if (readerGone) {
        Complain("the trajectory's reader has gone after step " + step + reached + "reached");
        return ExitBrokenPipe;
    }
    if (StopSignal != 0) {
        Complain("interrupted after step " + step + " (" + SignalName(StopSignal) + ")" + reached + "reached");
        return ExitSignalBase + StopSignal;
    }
    return ExitOk;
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
    InstallStopHandlers();
    auto sim = FreshState();
    Extended dt = 0, annDistance = 0;
    if (!ReadOverride(options.dt, dt) || !ReadOverride(options.annDistance, annDistance)) return ExitUsage;
    if (const int result = RefuseTrajectoryOverInputOrResult(options)) return result;

    const FileStatus read = ReadConfigFile(*sim, options.input);
    if (!read.Ok()) return FileFailure(options.input, read);
    LoadFromRecord(*sim);
    if (options.dt) sim->Dt = dt;
    if (options.annDistance) sim->AnnDistance = annDistance;
    if (options.annOn) sim->AnnOn = *options.annOn ? 1 : 0;

    OutputTarget trajectoryTarget;
    if (const int result = CheckRunOutputs(options, trajectoryTarget)) return result;

    TrajectoryWriter trajectory;
    TrajectoryWriter* frames = nullptr;
    if (!options.trajectory.empty()) {
        FileStatus opened = OpenTrajectory(options, trajectoryTarget, trajectory);
        if (opened.Ok()) {
            frames = &trajectory;
            opened = trajectory.WriteFrame(*sim, 0);
        }
        // A stop signal while waiting for a FIFO's reader leaves the run without frames, a reader
        // gone at once leaves it without steps; anything else is a file error.
        if (!opened.Ok() && StopSignal == 0 && !trajectory.ReaderGone())
            return FileFailure(options.trajectory, opened);
    }

    ProgressBar progress(!options.quiet && isatty(STDERR_FILENO) != 0, options.steps);
    BatchHooks hooks(options.law, options.steps, frames, options.every, progress);
    std::optional<StepFault> fault;
    sim->StepCount = 0;
    // A stop signal that came before the first step still lets the run make one, as in the window.
    if (options.steps > 0 && !(frames != nullptr && trajectory.ReaderGone())) {
        sim->Stopped = false;
        fault = RunLoop(*sim, hooks, sim->StepCount, options.threads > 0 ? options.threads : AutomaticThreadCount());
    }
    progress.Finish();

    const bool readerGone = frames != nullptr && trajectory.ReaderGone();
    if (const int result = SaveRun(options, *sim, frames, hooks.trajectoryStatus)) return result;
    return ReportRunEnd(options, *sim, fault, readerGone);
}

int ExportCommand(const std::string& path, const std::string& output) {
    if (!output.empty()) {
        if (const int result = RefuseOutputOverInput(path, output)) return result;
    }
    auto sim = FreshState();
    const FileStatus read = ReadConfigFile(*sim, path);
    if (!read.Ok()) return FileFailure(path, read);
    if (!output.empty()) {
        if (const int result = CheckFileOutput(output)) return result;
    }
    const std::string json = RecordToJson(sim->FileRec);
    if (output.empty()) {
        std::fwrite(json.data(), 1, json.size(), stdout);
        return FinishStdout();
    }
    const FileStatus written = WriteFileSafely(output, json);
    return written.Ok() ? ExitOk : FileFailure(output, written);
}

int ImportCommand(const std::string& path, const std::string& output) {
    if (const int result = RefuseOutputOverInput(path, output)) return result;
    std::string content;
    const FileStatus read = ReadTextFile(path, content);
    if (!read.Ok()) return FileFailure(path, read);
    MivonFileRecord record;
    std::string error;
    if (!JsonToRecord(content, record, error)) {
        Complain("'" + path + "': " + error);
        return ExitFileError;
    }
    if (const int result = CheckFileOutput(output)) return result;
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
    if (const int result = CheckFileOutput(output)) return result;
    const FileStatus written = WriteConfigFile(*sim, output);
    return written.Ok() ? ExitOk : FileFailure(output, written);
}

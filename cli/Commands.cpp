#include "cli/Commands.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string_view>
#include <unistd.h>

#include "cli/JsonRecord.h"
#include "core/NumberText.h"
#include "core/Observables.h"
#include "core/RunLoop.h"
#include "figures/FigureGenerator.h"
#include "persistence/ConfigFiles.h"
#include "persistence/MivonFileRecord.h"
#include "persistence/OutputTargets.h"
#include "persistence/OutputWriter.h"
#include "persistence/Trajectory.h"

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

// A frame or a row of a run's record, made of the state after a step.
using RecordPiece = std::string (*)(const SimState& sim, StepNumber step);

std::string StatsRow(const SimState& sim, StepNumber step) { return ObservablesCsvLine(MeasureRow(sim, step)); }

// The batch run's side of the run loop: a fixed law, a stop after the requested steps, on a stop
// signal or when the record cannot be written, the record's pieces and the progress bar.
class BatchHooks : public RunHooks {
public:
    BatchHooks(LawKind law, StepNumber lastStep, OutputWriter* record, RecordPiece piece, StepNumber every,
               ProgressBar& progress)
        : law_(law), lastStep_(lastStep), record_(record), piece_(piece), every_(every), progress_(progress) {}

    LawKind SelectedLaw() override { return law_; }

    void StepDone(SimState& sim) override {
        if (record_ != nullptr && recordStatus.Ok() && sim.StepCount % every_ == 0)
            recordStatus = record_->Write(piece_(sim, sim.StepCount));
        progress_.Update(sim.StepCount);
    }

    void PumpEvents(SimState& sim) override {
        if (sim.StepCount >= lastStep_ || !recordStatus.Ok() || StopSignal != 0) sim.Stopped = true;
    }

    FileStatus recordStatus;

private:
    LawKind law_;
    StepNumber lastStep_;
    OutputWriter* record_;
    RecordPiece piece_;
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

// The values that replace the file's own.
struct Overrides {
    Extended dt = 0, annDistance = 0;
};

int ReadOverrides(const RunSettings& settings, Overrides& overrides) {
    const bool read = ReadOverride(settings.dt, overrides.dt) && ReadOverride(settings.annDistance, overrides.annDistance);
    return read ? ExitOk : ExitUsage;
}

// The state a run starts from: the input file with the overrides applied.
int LoadStart(const RunSettings& settings, const Overrides& overrides, SimState& sim) {
    const FileStatus read = ReadConfigFile(sim, settings.input);
    if (!read.Ok()) return FileFailure(settings.input, read);
    LoadFromRecord(sim);
    if (settings.dt) sim.Dt = overrides.dt;
    if (settings.annDistance) sim.AnnDistance = overrides.annDistance;
    if (settings.annOn) sim.AnnOn = *settings.annOn ? 1 : 0;
    return ExitOk;
}

// A run's record as the user named it: a file, a FIFO or a device, or standard output.
struct RunRecord {
    std::string name;            // as given; empty when there is no record
    bool toStandardOutput = false;
    RecordPiece piece = nullptr;
    OutputTarget target;         // checked before the first step
    OutputWriter writer;
    bool open = false;

    OutputWriter* Writer() { return open ? &writer : nullptr; }
    bool ReaderGone() const { return open && writer.ReaderGone(); }
};

// A record written to a file must not destroy the input.
int RefuseRecordOverInput(const RunRecord& record, const std::string& input, const char* what) {
    if (record.name.empty() || record.toStandardOutput) return ExitOk;
    OutputTarget target;
    if (!CheckOutputTarget(record.name, true, target).Ok() || !IsSameFile(target, input)) return ExitOk;
    Complain(std::string(what) + " cannot be written over the input file '" + input + "'");
    return ExitUsage;
}

int CheckRecordOutput(RunRecord& record) {
    if (record.name.empty() || record.toStandardOutput) return ExitOk;
    const FileStatus status = CheckOutputTarget(record.name, true, record.target);
    return status.Ok() ? ExitOk : FileFailure(record.name, status);
}

// Opens the record and writes its head and the start state's piece. A stop signal while waiting
// for a FIFO's reader leaves the run without a record, a reader gone at once leaves it without
// steps; anything else is a file error.
int OpenRecord(RunRecord& record, const SimState& sim, const std::string& head) {
    if (record.name.empty()) return ExitOk;
    bool told = false;
    FileStatus opened = record.toStandardOutput ? record.writer.OpenStandardOutput()
                                                : record.writer.Open(record.target, [&] {
                                                      if (!told) Complain("waiting for a reader of '" + record.name + "'");
                                                      told = true;
                                                      return StopSignal != 0;
                                                  });
    if (opened.Ok()) {
        record.open = true;
        opened = record.writer.Write(head + record.piece(sim, 0));
    }
    if (!opened.Ok() && StopSignal == 0 && !record.writer.ReaderGone()) return FileFailure(record.name, opened);
    return ExitOk;
}

// Runs the steps, writing the record's pieces as it goes; returns the refused step, if any.
std::optional<StepFault> RunSteps(const RunSettings& settings, SimState& sim, RunRecord& record,
                                  FileStatus& recordStatus) {
    ProgressBar progress(!settings.quiet && isatty(STDERR_FILENO) != 0, settings.steps);
    BatchHooks hooks(settings.law, settings.steps, record.Writer(), record.piece, settings.every, progress);
    std::optional<StepFault> fault;
    sim.StepCount = 0;
    // A stop signal that came before the first step still lets the run make one, as in the window.
    if (settings.steps > 0 && !record.ReaderGone()) {
        sim.Stopped = false;
        fault = RunLoop(sim, hooks, sim.StepCount, settings.threads > 0 ? settings.threads : AutomaticThreadCount());
    }
    progress.Finish();
    recordStatus = hooks.recordStatus;
    return fault;
}

// Writes out the record's last pieces; a record whose reader has gone has nothing left to write.
int CompleteRecord(RunRecord& record, FileStatus status) {
    if (!record.open) return ExitOk;
    if (record.writer.ReaderGone()) {
        record.writer.Discard();
        return ExitOk;
    }
    if (status.Ok()) status = record.writer.Complete();
    return status.Ok() ? ExitOk : FileFailure(record.name, status);
}

int CommitRecord(RunRecord& record) {
    if (!record.open || record.writer.ReaderGone()) return ExitOk;
    const FileStatus committed = record.writer.Commit();
    return committed.Ok() ? ExitOk : FileFailure(record.name, committed);
}

// Says on one line how a run that was saved came to an end, and gives its exit code. `reached`
// names what holds the run's end ("'OUT' holds the state"); `what` is the record ("the trajectory").
int ReportRunEnd(const std::string& reached, const std::string& what, const SimState& sim,
                 const std::optional<StepFault>& fault, bool readerGone) {
    const std::string step = std::to_string(sim.StepCount);
    if (fault) {
        Complain(fault->Message() + "; " + reached + " after step " + step);
        return ExitStepRefused;
    }
    if (readerGone) {
        Complain(what + "'s reader has gone after step " + step + "; " + reached + " reached");
        return ExitBrokenPipe;
    }
    if (StopSignal != 0) {
        Complain("interrupted after step " + step + " (" + SignalName(StopSignal) + "); " + reached + " reached");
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
    Overrides overrides;
    if (const int result = ReadOverrides(options, overrides)) return result;
    RunRecord trajectory;
    trajectory.name = options.trajectory;
    trajectory.toStandardOutput = options.trajectory == StandardOutputName;
    trajectory.piece = TrajectoryFrame;
    if (const int result = RefuseRecordOverInput(trajectory, options.input, "the trajectory")) return result;
    if (!trajectory.name.empty() && !trajectory.toStandardOutput) {
        OutputTarget target;
        if (CheckOutputTarget(trajectory.name, true, target).Ok() && IsSameFile(target, options.output)) {
            Complain("the trajectory and the result cannot be the same file");
            return ExitUsage;
        }
    }
    if (const int result = LoadStart(options, overrides, *sim)) return result;

    // Every output is checked before the first step: a long run must not end in an output that
    // cannot be written.
    if (const int result = CheckFileOutput(options.output)) return result;
    if (const int result = CheckRecordOutput(trajectory)) return result;
    if (const int result = OpenRecord(trajectory, *sim, "")) return result;

    FileStatus trajectoryStatus;
    const std::optional<StepFault> fault = RunSteps(options, *sim, trajectory, trajectoryStatus);

    // The trajectory's last frames, then OUT, and then the trajectory takes its place.
    const bool readerGone = trajectory.ReaderGone();
    if (const int result = CompleteRecord(trajectory, trajectoryStatus)) return result;
    const FileStatus written = WriteConfigFile(*sim, options.output);
    if (!written.Ok()) return FileFailure(options.output, written);
    if (const int result = CommitRecord(trajectory)) return result;
    return ReportRunEnd("'" + options.output + "' holds the state", "the trajectory", *sim, fault, readerGone);
}

int StatsCommand(const StatsOptions& options) {
    InstallStopHandlers();
    auto sim = FreshState();
    Overrides overrides;
    if (const int result = ReadOverrides(options, overrides)) return result;
    RunRecord table;
    table.name = options.output.empty() ? std::string("standard output") : options.output;
    table.toStandardOutput = options.output.empty();
    table.piece = StatsRow;
    if (const int result = RefuseRecordOverInput(table, options.input, "the table")) return result;
    if (const int result = LoadStart(options, overrides, *sim)) return result;
    if (const int result = CheckRecordOutput(table)) return result;
    if (const int result = OpenRecord(table, *sim, ObservablesCsvHeader())) return result;

    FileStatus tableStatus;
    const std::optional<StepFault> fault = RunSteps(options, *sim, table, tableStatus);

    const bool readerGone = table.ReaderGone();
    if (const int result = CompleteRecord(table, tableStatus)) return result;
    if (const int result = CommitRecord(table)) return result;
    const std::string reached =
        table.toStandardOutput ? "the table ends with the state" : "'" + options.output + "' ends with the state";
    return ReportRunEnd(reached, "the table", *sim, fault, readerGone);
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

#include "cli/Commands.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string_view>
#include <unistd.h>

#include "cli/JsonRecord.h"
#include "core/NumberText.h"
#include "core/Observables.h"
#include "core/RunLoop.h"
#include "core/Timeline.h"
#include "figures/FigureGenerator.h"
#include "persistence/ConfigFiles.h"
#include "persistence/MivonFileRecord.h"
#include "persistence/OutputTargets.h"
#include "persistence/OutputWriter.h"
#include "persistence/TimelineFile.h"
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

// A run's timeline file: its checkpoints and events, appended as the run goes.
struct RunArchive {
    OutputWriter* writer = nullptr;  // none: no archive
    TimelineAppender* appender = nullptr;
    FileStatus status;

    void Write(const std::string& records) {
        if (writer != nullptr && status.Ok() && !records.empty()) status = writer->Write(records);
    }
};

// The batch run's side of the run loop: a fixed law, a stop after the requested steps, on a stop
// signal or when the record or the archive cannot be written, the record's pieces, the archive's
// records and the progress bar.
class BatchHooks : public RunHooks {
public:
    BatchHooks(LawKind law, StepNumber lastStep, OutputWriter* record, RecordPiece piece, StepNumber every,
               ProgressBar& progress, RunArchive& archive)
        : law_(law), lastStep_(lastStep), record_(record), piece_(piece), every_(every), progress_(progress),
          archive_(archive) {}

    LawKind SelectedLaw() override { return law_; }

    void Annihilated(const SimState& sim, const Annihilations& pairs) override {
        if (archive_.writer != nullptr) archive_.Write(archive_.appender->Annihilated(sim.StepCount, pairs));
    }

    void StepDone(SimState& sim) override {
        if (record_ != nullptr && recordStatus.Ok() && sim.StepCount % every_ == 0)
            recordStatus = record_->Write(piece_(sim, sim.StepCount));
        if (archive_.writer != nullptr) archive_.Write(archive_.appender->StepDone(sim));
        progress_.Update(sim.StepCount);
    }

    void PumpEvents(SimState& sim) override {
        if (sim.StepCount >= lastStep_ || !recordStatus.Ok() || !archive_.status.Ok() || StopSignal != 0)
            sim.Stopped = true;
    }

    FileStatus recordStatus;

private:
    LawKind law_;
    StepNumber lastStep_;
    OutputWriter* record_;
    RecordPiece piece_;
    StepNumber every_;
    ProgressBar& progress_;
    RunArchive& archive_;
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

// Two outputs of one run must not be one file.
int RefuseSameFile(const RunRecord& record, const std::string& other, const std::string& what) {
    if (record.name.empty() || record.toStandardOutput || other.empty()) return ExitOk;
    OutputTarget target;
    if (!CheckOutputTarget(record.name, true, target).Ok() || !IsSameFile(target, other)) return ExitOk;
    Complain(what + " cannot be the same file");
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
        opened = record.writer.Write(head + (record.piece != nullptr ? record.piece(sim, 0) : std::string()));
    }
    if (!opened.Ok() && StopSignal == 0 && !record.writer.ReaderGone()) return FileFailure(record.name, opened);
    return ExitOk;
}

// Runs the steps, writing the record's pieces and the archive's records as it goes; returns the
// refused step, if any.
std::optional<StepFault> RunSteps(const RunSettings& settings, SimState& sim, RunRecord& record,
                                  FileStatus& recordStatus, RunArchive& archive) {
    ProgressBar progress(!settings.quiet && isatty(STDERR_FILENO) != 0, settings.steps);
    BatchHooks hooks(settings.law, settings.steps, record.Writer(), record.piece, settings.every, progress, archive);
    std::optional<StepFault> fault;
    sim.StepCount = 0;
    // A stop signal that came before the first step still lets the run make one, as in the window.
    if (settings.steps > 0 && !record.ReaderGone() && archive.status.Ok()) {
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
    RunRecord archive;
    archive.name = options.archive;
    archive.toStandardOutput = options.archive == StandardOutputName;
    if (const int result = RefuseRecordOverInput(trajectory, options.input, "the trajectory")) return result;
    if (const int result = RefuseRecordOverInput(archive, options.input, "the archive")) return result;
    if (const int result = RefuseSameFile(trajectory, options.output, "the trajectory and the result")) return result;
    if (const int result = RefuseSameFile(archive, options.output, "the archive and the result")) return result;
    if (!trajectory.toStandardOutput) {
        if (const int result = RefuseSameFile(archive, trajectory.name, "the archive and the trajectory")) return result;
    } else if (archive.toStandardOutput) {
        Complain("the trajectory and the archive cannot both go to standard output");
        return ExitUsage;
    }
    if (const int result = LoadStart(options, overrides, *sim)) return result;

    // Every output is checked before the first step: a long run must not end in an output that
    // cannot be written.
    if (const int result = CheckFileOutput(options.output)) return result;
    if (const int result = CheckRecordOutput(trajectory)) return result;
    if (const int result = CheckRecordOutput(archive)) return result;
    if (const int result = OpenRecord(trajectory, *sim, "")) return result;
    TimelineAppender appender(options.archiveEvery);
    if (const int result = OpenRecord(archive, *sim, appender.Begin(*sim, options.law))) return result;
    RunArchive runArchive{archive.Writer(), &appender, {}};
    // A reader gone at once leaves the run without steps, as the trajectory's does.
    if (archive.ReaderGone()) runArchive.status = FileStatus{FileStatus::Failure::Write, FileErrorMessage(EPIPE)};

    FileStatus trajectoryStatus;
    const std::optional<StepFault> fault = RunSteps(options, *sim, trajectory, trajectoryStatus, runArchive);
    runArchive.Write(appender.End(*sim, fault));

    // The records' last pieces, then OUT, and then the records take their places.
    const bool archiveReaderGone = archive.ReaderGone();
    const bool readerGone = trajectory.ReaderGone() || archiveReaderGone;
    if (const int result = CompleteRecord(trajectory, trajectoryStatus)) return result;
    if (const int result = CompleteRecord(archive, runArchive.status)) return result;
    const FileStatus written = WriteConfigFile(*sim, options.output);
    if (!written.Ok()) return FileFailure(options.output, written);
    if (const int result = CommitRecord(trajectory)) return result;
    if (const int result = CommitRecord(archive)) return result;
    return ReportRunEnd("'" + options.output + "' holds the state", archiveReaderGone ? "the archive" : "the trajectory",
                        *sim, fault, readerGone);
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
    RunArchive noArchive;
    const std::optional<StepFault> fault = RunSteps(options, *sim, table, tableStatus, noArchive);

    const bool readerGone = table.ReaderGone();
    if (const int result = CompleteRecord(table, tableStatus)) return result;
    if (const int result = CommitRecord(table)) return result;
    const std::string reached =
        table.toStandardOutput ? "the table ends with the state" : "'" + options.output + "' ends with the state";
    return ReportRunEnd(reached, "the table", *sim, fault, readerGone);
}

namespace {

// Reads a whole timeline file; a damaged one is a file error, a torn tail a warning.
int ReadArchive(const std::string& path, TimelineFileContents& contents) {
    std::string bytes;
    const FileStatus read = ReadTextFile(path, bytes);
    if (!read.Ok()) return FileFailure(path, read);
    std::string error;
    if (!DecodeTimeline(bytes, contents, error)) {
        Complain("'" + path + "': " + error);
        return ExitFileError;
    }
    if (contents.tornBytes > 0)
        Complain("warning: '" + path + "' ends in an incomplete record (" + std::to_string(contents.tornBytes) +
                 " bytes, left out); it is read up to step " + std::to_string(contents.lastStep));
    return ExitOk;
}

std::string Steps(const TimelineFileContents& contents) {
    return "steps " + std::to_string(contents.checkpoints.front().step) + " to " + std::to_string(contents.lastStep);
}

std::string LawName(LawKind law) {
    switch (law) {
    case LawKind::EGravons: return "e";
    case LawKind::PGravons: return "p";
    case LawKind::SEGravons: return "se";
    case LawKind::SPGravons: return "sp";
    case LawKind::AcceleratZero: return "zero";
    }
    return "?";
}

std::string KindName(CheckpointKind kind) {
    switch (kind) {
    case CheckpointKind::Start: return "start";
    case CheckpointKind::Change: return "change";
    case CheckpointKind::Periodic: return "periodic";
    case CheckpointKind::RunStart: return "start of a run";
    case CheckpointKind::RunEnd: return "end of a run";
    }
    return "?";
}

int LiveCount(const Checkpoint& c) {
    int live = 0;
    for (int k = 1; k <= MaxSlots; ++k) live += c.Gravon[k] != 0;
    return live;
}

int WriteStdout(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return FinishStdout();
}

}  // namespace

int AtCommand(const std::string& archive, StepNumber step, const std::string& output) {
    if (const int result = RefuseOutputOverInput(archive, output)) return result;
    TimelineFileContents contents;
    if (const int result = ReadArchive(archive, contents)) return result;
    const StepNumber first = contents.checkpoints.front().step;
    if (step < first || step > contents.lastStep) {
        Complain("step " + std::to_string(step) + " is not in '" + archive + "', which holds " + Steps(contents));
        return ExitUsage;
    }
    if (const int result = CheckFileOutput(output)) return result;
    Timeline timeline(TimelineLimits{SIZE_MAX, 1});
    auto sim = FreshState();
    ThreadedAccelerations team(AutomaticThreadCount());
    if (!LoadTimeline(std::move(contents), timeline) || !timeline.StateAt(step, *sim, &team)) {
        Complain("'" + archive + "': step " + std::to_string(step) + " cannot be replayed");
        return ExitFileError;
    }
    const FileStatus written = WriteConfigFile(*sim, output);
    return written.Ok() ? ExitOk : FileFailure(output, written);
}

int VerifyCommand(const std::string& archive) {
    TimelineFileContents contents;
    if (const int result = ReadArchive(archive, contents)) return result;
    ThreadedAccelerations team(AutomaticThreadCount());
    if (const auto divergence = FindDivergence(contents.checkpoints, contents.events, contents.lastStep, &team)) {
        Complain("'" + archive + "': step " + std::to_string(divergence->step) + " differs: " + divergence->what);
        return ExitDiffers;
    }
    return WriteStdout("OK: " + Steps(contents) + ", " + std::to_string(contents.checkpoints.size()) +
                       " checkpoints and " + std::to_string(contents.events.size()) +
                       " events replayed bit for bit\n");
}

int InfoCommand(const std::string& archive) {
    TimelineFileContents contents;
    if (const int result = ReadArchive(archive, contents)) return result;
    const auto& checkpoints = contents.checkpoints;
    std::string text = Steps(contents) + "\n";
    text += "checkpoints: " + std::to_string(checkpoints.size()) + "\n";
    for (const Checkpoint& c : checkpoints) {
        text += "  step " + std::to_string(c.step) + ": " + KindName(c.kind);
        if (c.kind == CheckpointKind::Start || c.kind == CheckpointKind::Change)
            text += ", law " + LawName(c.law) + ", dt " + NumberToText(c.Dt, '.') + ", annihilation " +
                    (c.AnnOn != 0 ? "on" : "off") + ", " + std::to_string(LiveCount(c)) + " live";
        text += "\n";
    }
    std::string laws, dts;
    for (std::size_t i = 1; i < checkpoints.size(); ++i) {
        const Checkpoint &before = checkpoints[i - 1], &after = checkpoints[i];
        const std::string at = "  step " + std::to_string(after.step) + ": ";
        if (after.law != before.law) laws += at + LawName(before.law) + " to " + LawName(after.law) + "\n";
        if (std::memcmp(&after.Dt, &before.Dt, 10) != 0)
            dts += at + NumberToText(before.Dt, '.') + " to " + NumberToText(after.Dt, '.') + "\n";
    }
    text += "law changes:" + std::string(laws.empty() ? " none\n" : "\n" + laws);
    text += "dt changes:" + std::string(dts.empty() ? " none\n" : "\n" + dts);
    std::string annihilations, refused;
    int pairs = 0;
    for (const TimelineEvent& e : contents.events) {
        if (e.kind == TimelineEvent::Kind::Annihilation) {
            ++pairs;
            annihilations += "  step " + std::to_string(e.step) + ": mivons " + std::to_string(e.first) + " and " +
                             std::to_string(e.second) + "\n";
        } else {
            refused += "refused: " + RefusalOf(e).Message() + "\n";
        }
    }
    text += "annihilations: " + std::to_string(pairs) + "\n" + annihilations + refused;
    return WriteStdout(text);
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

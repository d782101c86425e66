#include "cli/Commands.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

#include "cli/JsonRecord.h"
#include "cli/Outputs.h"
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

bool StopRequested() { return StopSignal != 0; }

int FileFailure(const std::string& path, const FileStatus& status) {
    Complain(Quoted(path) + ": " + status.message);
    return ExitFileError;
}

std::unique_ptr<SimState> FreshState() {
    auto sim = std::make_unique<SimState>();
    sim->SlotCount = MaxSlots;
    sim->Stopped = true;
    return sim;
}

// The batch tool reads a configuration only from a file that is exactly one record: anything
// longer is some other file, whose first 3912 bytes would pass for values.
int ReadConfiguration(SimState& sim, const std::string& path) {
    std::int64_t fileBytes = 0;
    const FileStatus read = ReadConfigFile(sim, path, &fileBytes);
    if (!read.Ok()) return FileFailure(path, read);
    if (const auto problem = NotOneRecord(fileBytes)) {
        Complain(Quoted(path) + ": " + *problem);
        return ExitFileError;
    }
    return ExitOk;
}

// The state as the bytes of a configuration record.
std::string StateBytes(SimState& sim) {
    SnapshotToRecord(sim);
    const RecordBytes bytes = EncodeRecord(sim.FileRec);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The one output of a command that writes it whole at the end: a stream is opened first (a FIFO
// waits for its reader, a terminal is refused a binary output), then the bytes go out.
int OpenAndWrite(CommandOutput& output, std::string_view bytes) {
    bool stopped = false;
    if (const int opened = OpenStreams({&output}, StopRequested, stopped)) return opened;
    return WriteWhole(output, bytes);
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

// A growing output of a run: its head and the start state's piece, then what the run adds: a
// piece (a frame, a row) every K-th step, or the timeline's records as the hooks make them.
struct RunRecord {
    // What the first N whole pieces hold, for the message when a file rewritten in place fails.
    using Holds = std::string (*)(std::size_t pieces, StepNumber every);

    RunRecord() = default;  // none: the run keeps no such record
    RunRecord(CommandOutput& output, RecordPiece piece, std::string head, StepNumber every, Holds holds)
        : output(&output), piece(piece), head(std::move(head)), every(every), holds(holds) {}

    CommandOutput* output = nullptr;
    RecordPiece piece = nullptr;      // none: the hooks write the timeline's records
    std::string head;
    StepNumber every = 1;
    Holds holds = nullptr;
    bool started = false;
    FileStatus status;                // of the writes while the run goes on

    void Write(const std::string& piece) {
        if (started && status.Ok() && !piece.empty()) status = output->writer.Write(piece);
    }
    bool ReaderGone() const { return started && output->writer.ReaderGone(); }
    int Failure(const FileStatus& failure) {
        return output->Failure(failure, [this](std::size_t pieces) { return holds(pieces, every); });
    }
};

std::string FramesUpTo(std::size_t pieces, StepNumber every) {
    return "the frames up to step " + std::to_string((pieces - 1) * every);
}

std::string RowsUpTo(std::size_t pieces, StepNumber every) {
    return "the rows up to step " + std::to_string((pieces - 1) * every);
}

std::string WholeRecords(std::size_t, StepNumber) { return TimelineWholeRecords; }

// The batch run's side of the run loop: a fixed law, a stop after the requested steps, on a stop
// signal or when a record cannot be written, the record's pieces, the timeline's records and the
// progress bar.
class BatchHooks : public RunHooks {
public:
    BatchHooks(LawKind law, StepNumber lastStep, RunRecord& record, RunRecord& archive, TimelineAppender* appender,
               ProgressBar& progress)
        : law_(law), lastStep_(lastStep), record_(record), archive_(archive), appender_(appender),
          progress_(progress) {}

    LawKind SelectedLaw() override { return law_; }

    void Annihilated(const SimState& sim, const Annihilations& pairs) override {
        if (archive_.started) archive_.Write(appender_->Annihilated(sim.StepCount, pairs));
    }

    void StepDone(SimState& sim) override {
        if (record_.started && sim.StepCount % record_.every == 0) record_.Write(record_.piece(sim, sim.StepCount));
        if (archive_.started) archive_.Write(appender_->StepDone(sim));
        progress_.Update(sim.StepCount);
    }

    void PumpEvents(SimState& sim) override {
        if (sim.StepCount >= lastStep_ || !record_.status.Ok() || !archive_.status.Ok() || StopSignal != 0)
            sim.Stopped = true;
    }

private:
    LawKind law_;
    StepNumber lastStep_;
    RunRecord& record_;
    RunRecord& archive_;
    TimelineAppender* appender_;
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
    if (const int result = ReadConfiguration(sim, settings.input)) return result;
    LoadFromRecord(sim);
    if (settings.dt) sim.Dt = overrides.dt;
    if (settings.annDistance) sim.AnnDistance = overrides.annDistance;
    if (settings.annOn) sim.AnnOn = *settings.annOn ? 1 : 0;
    return ExitOk;
}

// Opens the record where it is no stream (a stream is open already) and writes its head and the
// start state's piece. A reader gone at once leaves the run without steps; anything else is a
// file error.
int StartRecord(RunRecord& record, const SimState& sim) {
    if (record.output == nullptr) return ExitOk;
    FileStatus status;
    if (!record.output->writer.IsOpen()) status = record.output->Open([] { return true; });
    if (!status.Ok()) return record.Failure(status);
    record.started = true;
    record.Write(record.head + (record.piece != nullptr ? record.piece(sim, 0) : std::string()));
    if (!record.status.Ok() && !record.ReaderGone()) return record.Failure(record.status);
    return ExitOk;
}

// No progress bar where it would mix with what the command writes to the same terminal.
bool ShowsProgress(const RunSettings& settings, const std::vector<CommandOutput*>& outputs) {
    if (settings.quiet || isatty(STDERR_FILENO) == 0) return false;
    for (const CommandOutput* output : outputs)
        if (output->writer.SharesTerminalWith(STDERR_FILENO)) return false;
    return true;
}

// Runs the steps, writing the record's pieces and the timeline's records as it goes; returns the
// refused step, if any.
std::optional<StepFault> RunSteps(const RunSettings& settings, bool showProgress, SimState& sim, RunRecord& record,
                                  RunRecord& archive, TimelineAppender* appender) {
    ProgressBar progress(showProgress, settings.steps);
    BatchHooks hooks(settings.law, settings.steps, record, archive, appender, progress);
    std::optional<StepFault> fault;
    sim.StepCount = 0;
    // A stop signal that came before the first step still lets the run make one, as in the window.
    if (settings.steps > 0 && !record.ReaderGone() && !archive.ReaderGone()) {
        sim.Stopped = false;
        fault = RunLoop(sim, hooks, sim.StepCount, settings.threads > 0 ? settings.threads : AutomaticThreadCount());
    }
    progress.Finish();
    return fault;
}

// Writes out the record's last pieces; a record whose reader has gone has nothing left to write.
int CompleteRecord(RunRecord& record) {
    if (!record.started) return ExitOk;
    if (record.ReaderGone()) {
        record.output->writer.Discard();
        return ExitOk;
    }
    FileStatus status = record.status;
    if (status.Ok()) status = record.output->writer.Complete();
    return status.Ok() ? ExitOk : record.Failure(status);
}

int CommitRecord(RunRecord& record) {
    if (!record.started || record.ReaderGone()) return ExitOk;
    const FileStatus committed = record.output->writer.Commit();
    return committed.Ok() ? ExitOk : record.Failure(committed);
}

// A stop while a FIFO waited for its reader: no step was made. The result, when it can be
// written, holds the start state.
int ReportStopWhileWaiting(CommandOutput* result, SimState& sim) {
    const std::string stop = "interrupted while waiting for a reader (" + SignalName(StopSignal) + "); ";
    const bool resultWaited = result == nullptr || (result->target.IsStream() && !result->writer.IsOpen());
    if (resultWaited) {
        Complain(stop + "nothing was written");
    } else {
        if (const int written = WriteWhole(*result, StateBytes(sim))) return written;
        Complain(stop + result->Shown() + " holds the start state");
    }
    return ExitSignalBase + StopSignal;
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
    CommandOutput listing(StandardOutputName, "the listing", CommandOutput::Content::Text);
    const std::vector<CommandOutput*> outputs{&listing};
    if (const int checked = CheckOutputs(outputs, path)) return checked;
    auto sim = FreshState();
    if (const int result = ReadConfiguration(*sim, path)) return result;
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
    return OpenAndWrite(listing, text);
}

int RunCommand(const RunOptions& options) {
    InstallStopHandlers();
    Overrides overrides;
    if (const int result = ReadOverrides(options, overrides)) return result;
    CommandOutput result(options.output, "the result", CommandOutput::Content::Binary);
    CommandOutput frames(options.trajectory, "the trajectory", CommandOutput::Content::Text);
    CommandOutput timeline(options.archive, "the archive", CommandOutput::Content::Binary);
    std::vector<CommandOutput*> outputs{&result};
    if (!options.trajectory.empty()) outputs.push_back(&frames);
    if (!options.archive.empty()) outputs.push_back(&timeline);

    // Every output is checked before the first step: a long run must not end in an output that
    // cannot be written.
    if (const int checked = CheckOutputs(outputs, options.input, &result)) return checked;
    auto sim = FreshState();
    if (const int loaded = LoadStart(options, overrides, *sim)) return loaded;
    bool stopped = false;
    if (const int opened = OpenStreams(outputs, StopRequested, stopped)) return opened;
    if (stopped) return ReportStopWhileWaiting(&result, *sim);

    RunRecord trajectory;
    if (!options.trajectory.empty()) trajectory = RunRecord(frames, TrajectoryFrame, "", options.every, FramesUpTo);
    TimelineAppender appender(options.archiveEvery);
    RunRecord archive;
    if (!options.archive.empty())
        archive = RunRecord(timeline, nullptr, appender.Begin(*sim, options.law), 1, WholeRecords);
    if (const int started = StartRecord(trajectory, *sim)) return started;
    if (const int started = StartRecord(archive, *sim)) return started;
    const std::optional<StepFault> fault =
        RunSteps(options, ShowsProgress(options, outputs), *sim, trajectory, archive, &appender);
    archive.Write(appender.End(*sim, fault));

    // The records' last pieces, then OUT, and then the records take their places.
    const bool archiveReaderGone = archive.ReaderGone();
    const bool readerGone = trajectory.ReaderGone() || archiveReaderGone;
    if (const int completed = CompleteRecord(trajectory)) return completed;
    if (const int completed = CompleteRecord(archive)) return completed;
    if (const int written = WriteWhole(result, StateBytes(*sim))) return written;
    if (const int committed = CommitRecord(trajectory)) return committed;
    if (const int committed = CommitRecord(archive)) return committed;
    return ReportRunEnd(result.Shown() + " holds the state", archiveReaderGone ? "the archive" : "the trajectory", *sim,
                        fault, readerGone);
}

int StatsCommand(const StatsOptions& options) {
    InstallStopHandlers();
    Overrides overrides;
    if (const int result = ReadOverrides(options, overrides)) return result;
    CommandOutput table(options.output, "the table", CommandOutput::Content::Text);
    const std::vector<CommandOutput*> outputs{&table};
    if (const int checked = CheckOutputs(outputs, options.input)) return checked;
    auto sim = FreshState();
    if (const int loaded = LoadStart(options, overrides, *sim)) return loaded;
    bool stopped = false;
    if (const int opened = OpenStreams(outputs, StopRequested, stopped)) return opened;
    if (stopped) return ReportStopWhileWaiting(nullptr, *sim);

    RunRecord rows(table, StatsRow, ObservablesCsvHeader(), options.every, RowsUpTo);
    if (const int started = StartRecord(rows, *sim)) return started;
    RunRecord noArchive;
    const std::optional<StepFault> fault =
        RunSteps(options, ShowsProgress(options, outputs), *sim, rows, noArchive, nullptr);

    const bool readerGone = rows.ReaderGone();
    if (const int completed = CompleteRecord(rows)) return completed;
    if (const int committed = CommitRecord(rows)) return committed;
    const std::string reached = options.output == StandardOutputName ? std::string("the table ends with the state")
                                                                      : table.Shown() + " ends with the state";
    return ReportRunEnd(reached, "the table", *sim, fault, readerGone);
}

namespace {

// Reads a whole timeline file; a damaged one is a file error, a torn tail a warning.
int ReadArchive(const std::string& path, TimelineFileContents& contents) {
    std::string warning;
    if (const auto problem = ReadTimelineFile(path, Quoted(path), contents, warning)) {
        Complain(problem->message);
        return ExitFileError;
    }
    if (!warning.empty()) Complain("warning: " + warning);
    return ExitOk;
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

}  // namespace

int AtCommand(const std::string& archive, StepNumber step, const std::string& output) {
    CommandOutput configuration(output, "the configuration", CommandOutput::Content::Binary);
    if (const int checked = CheckOutputs({&configuration}, archive)) return checked;
    TimelineFileContents contents;
    if (const int result = ReadArchive(archive, contents)) return result;
    auto sim = FreshState();
    ThreadedAccelerations team(AutomaticThreadCount());
    if (const auto problem = RestoreTimelineStep(std::move(contents), Quoted(archive), step, *sim, &team)) {
        Complain(problem->message);
        return problem->kind == TimelineFileProblem::Kind::StepNotHeld ? ExitUsage : ExitFileError;
    }
    return OpenAndWrite(configuration, StateBytes(*sim));
}

int VerifyCommand(const std::string& archive) {
    CommandOutput report(StandardOutputName, "the report", CommandOutput::Content::Text);
    if (const int checked = CheckOutputs({&report}, archive)) return checked;
    TimelineFileContents contents;
    if (const int result = ReadArchive(archive, contents)) return result;
    ThreadedAccelerations team(AutomaticThreadCount());
    if (const auto divergence = FindDivergence(contents.checkpoints, contents.events, contents.lastStep, &team)) {
        Complain(Quoted(archive) + ": step " + std::to_string(divergence->step) + " differs: " + divergence->what);
        return ExitDiffers;
    }
    return OpenAndWrite(report, "OK: " + HeldSteps(contents) + ", " + std::to_string(contents.checkpoints.size()) +
                                    " checkpoints and " + std::to_string(contents.events.size()) +
                                    " events replayed bit for bit\n");
}

int InfoCommand(const std::string& archive) {
    CommandOutput listing(StandardOutputName, "the listing", CommandOutput::Content::Text);
    if (const int checked = CheckOutputs({&listing}, archive)) return checked;
    TimelineFileContents contents;
    if (const int result = ReadArchive(archive, contents)) return result;
    const auto& checkpoints = contents.checkpoints;
    std::string text = HeldSteps(contents) + "\n";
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
    return OpenAndWrite(listing, text);
}

int ExportCommand(const std::string& path, const std::string& output) {
    CommandOutput json(output, "the JSON", CommandOutput::Content::Text);
    const std::vector<CommandOutput*> outputs{&json};
    if (const int checked = CheckOutputs(outputs, path)) return checked;
    auto sim = FreshState();
    if (const int read = ReadConfiguration(*sim, path)) return read;
    return OpenAndWrite(json, RecordToJson(sim->FileRec));
}

int ImportCommand(const std::string& path, const std::string& output) {
    CommandOutput configuration(output, "the configuration", CommandOutput::Content::Binary);
    const std::vector<CommandOutput*> outputs{&configuration};
    if (const int checked = CheckOutputs(outputs, path)) return checked;
    std::string content;
    const FileStatus read = ReadTextFile(path, content);
    if (!read.Ok()) return FileFailure(path, read);
    MivonFileRecord record;
    std::string error;
    if (!JsonToRecord(content, record, error)) {
        Complain(Quoted(path) + ": " + error);
        return ExitFileError;
    }
    const RecordBytes bytes = EncodeRecord(record);
    return OpenAndWrite(configuration, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

int NewCommand(const std::string& output, const FigureOptions& figure) {
    auto sim = FreshState();
    if (const auto problem = GenerateFigure(*sim, figure)) {
        Complain(*problem);
        return ExitUsage;
    }
    CommandOutput configuration(output, "the configuration", CommandOutput::Content::Binary);
    const std::vector<CommandOutput*> outputs{&configuration};
    if (const int checked = CheckOutputs(outputs, "")) return checked;
    return OpenAndWrite(configuration, StateBytes(*sim));
}

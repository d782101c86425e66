/*
 * Implements the C interface over the simulation core. Entry points that can fail run inside
 * Guarded, which turns exceptions into a KinResult. Every failure goes through Failure, which
 * leaves the message and errno in per-thread variables that kin_last_error and
 * kin_last_error_number read back. A KinConfiguration owns the state, a reused thread team and at
 * most one KinArchive, which points back at it. kin_run drives RunLoop with CallHooks that fill
 * the caller's table, append timeline records and decide when to stop; kin_archive_open precedes
 * the runs it records and kin_archive_close ends them.
 */
#include "python/capi/KinetariumC.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "core/Global.h"
#include "core/NumberText.h"
#include "core/Observables.h"
#include "core/RunLoop.h"
#include "core/ThreadedAccelerations.h"
#include "figures/FigureGenerator.h"
#include "figures/FigureSettings.h"
#include "persistence/ConfigFiles.h"
#include "persistence/MivonFileRecord.h"
#include "persistence/OutputTargets.h"
#include "persistence/OutputWriter.h"
#include "persistence/TimelineFile.h"

// Reals cross the interface as long double pointers, so the build stops when long double is not
// the 64-bit-mantissa format held in 16 bytes. It also stops when the header's record size, thread
// limit or law numbers drift from the core's.
static_assert(sizeof(long double) == 16 && std::numeric_limits<long double>::digits == 64,
              "the interface shares x87 80-bit values stored in 16 bytes, as numpy.longdouble holds them");
static_assert(KIN_RECORD_SIZE == RecordSize);
static_assert(KIN_MAX_THREADS == MaxStepThreads);
static_assert(static_cast<int>(LawKind::AcceleratZero) == KIN_LAW_ZERO && static_cast<int>(LawKind::EGravons) == KIN_LAW_E);

// What a KinConfiguration handle points to. teamThreads records the size team was built with, so
// kin_run rebuilds the team only when a call asks for another count.
struct KinConfiguration {
    SimState sim;
    // Kept between calls: a script that runs one step per call must not start threads for each.
    std::unique_ptr<ThreadedAccelerations> team;
    int teamThreads = 0;
    // Freed by kin_free. kin_run and kin_archive_close set this to null when the archive ends, so
    // a freed archive is never reached through it.
    KinArchive* archive = nullptr;  // open on it, written by its runs
};

namespace {

// Per-thread, so failures on different threads never overwrite each other's messages. A pointer
// from kin_last_error or kin_last_warning stays valid until the same thread's next failure or
// warning rewrites the string.
thread_local std::string LastError;
thread_local int LastErrorNumber = 0;
thread_local std::string LastWarning;

// Stores the message and errno for the caller to fetch and passes result through, so a call site
// can write return Failure(...). errorNumber defaults to 0 for failures that are not of a file.
int32_t Failure(KinResult result, std::string message, int errorNumber = 0) {
    LastError = std::move(message);
    LastErrorNumber = errorNumber;
    return result;
}

// FileStatus carries the batch tool's message only; the module raises the exception that fits it.
int ErrorNumberOf(const std::string& message) {
    if (message == "File not found" || message == "Invalid filename") return ENOENT;
    if (message == "File access denied") return EACCES;
    if (message == "Disk full") return ENOSPC;
    if (message == "Too many open files") return EMFILE;
    constexpr std::string_view ioError = "I/O error ";
    // For "I/O error 5", atoi reads 5 from the text after the prefix. A prefix followed by no
    // digits gives 0.
    if (message.starts_with(ioError)) return std::atoi(message.c_str() + ioError.size());
    // Any other message is reported as EIO.
    return EIO;
}

int32_t FileFailure(const FileStatus& status) {
    // A file that ends before a whole record is not a configuration: bad content, not a failed file.
    if (status.failure == FileStatus::Failure::Read && status.message == "Read beyond end of file")
        return Failure(KIN_BAD_VALUE, status.message);
    // Every other failure is a file error, with the errno its message maps to.
    return Failure(KIN_FILE_ERROR, status.message, ErrorNumberOf(status.message));
}

// A whole number outside lowest..highest, refused in the words the module uses for its arguments.
int32_t OutOfRange(const char* what, int64_t value, int64_t lowest, int64_t highest) {
    // For example, OutOfRange("steps", -3, 0, 9) gives "steps: expected a whole number from 0 to
    // 9, not -3".
    return Failure(KIN_BAD_VALUE, std::string(what) + ": expected a whole number from " + std::to_string(lowest) +
                                      " to " + std::to_string(highest) + ", not " + std::to_string(value));
}

int32_t NoSuchLaw(int32_t law) { return Failure(KIN_BAD_VALUE, "no law has the number " + std::to_string(law)); }

// Law numbers run contiguously from KIN_LAW_E (0) to KIN_LAW_ZERO. The static_assert ties both
// ends to the core's enum, so a number that passes can be cast straight to LawKind.
bool IsLaw(int32_t law) { return law >= KIN_LAW_E && law <= KIN_LAW_ZERO; }

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

// An output of the library's, a configuration or a timeline file: checked and written as the batch
// tool checks and writes its outputs.
class Output {
public:
    explicit Output(std::string name) : name_(std::move(name)) {}

    OutputWriter& Writer() { return writer_; }

    // Checks the target and opens it; `what` names the binary content that no terminal may get.
    int32_t Open(const std::string& what) {
        // CheckOutputTarget fills target_ before anything is opened. A target it refuses comes
        // back as a file failure, with nothing created.
        const FileStatus checked = CheckOutputTarget(name_, true, target_);
        if (!checked.Ok()) return FileFailure(checked);
        // Asked once: a FIFO without a reader is not waited for here, but by the caller.
        bool noReader = false;
        const FileStatus opened = writer_.Open(target_, [&noReader] { return noReader = true; });
        // The callback marks noReader and returns true. The flag is tested before the status, so a
        // FIFO without a reader gives KIN_NO_READER, which the caller may retry, rather than a
        // file error.
        if (noReader) return Failure(KIN_NO_READER, Shown() + " has no reader yet");
        if (!opened.Ok()) return Fail(opened);
        // A terminal is found only after opening. The writer is discarded so that nothing reaches
        // it.
        if (writer_.IsTerminal()) {
            writer_.Discard();
            return Failure(KIN_BAD_VALUE, Shown() + " is a terminal: " + what + " is binary");
        }
        return KIN_OK;
    }

    // Ends the output after a failed write, as the batch tool ends its own, and says what it holds.
    int32_t Fail(const FileStatus& failure, const std::function<std::string(std::size_t)>& wholePieces = {}) {
        // A reader that went away is reported as EPIPE with its own message, not the failed
        // write's.
        if (writer_.ReaderGone()) {
            writer_.Discard();
            return Failure(KIN_FILE_ERROR, "its reader has gone", EPIPE);
        }
        // wholePieces is handed on to Abandon, which returns what the target now holds. A nonempty
        // text is added to the write's message after a semicolon, and the errno comes from the
        // write's message.
        const std::string holds = writer_.Abandon(wholePieces);
        return Failure(KIN_FILE_ERROR, failure.message + (holds.empty() ? "" : "; " + holds),
                       ErrorNumberOf(failure.message));
    }

private:
    // The standard-output name is spelled out; any other name is quoted, as in 'out.dat'.
    std::string Shown() const { return name_ == StandardOutputName ? std::string("standard output") : Quoted(name_); }

    std::string name_;
    OutputTarget target_;
    OutputWriter writer_;
};

// An unreadable file keeps its errno mapping. Damage, a step not held and a failed replay all
// become KIN_BAD_VALUE with the problem's whole message.
int32_t TimelineFailure(const TimelineFileProblem& problem) {
    if (problem.kind == TimelineFileProblem::Kind::Unreadable) return FileFailure(problem.file);
    return Failure(KIN_BAD_VALUE, problem.message);
}

// Every entry point keeps exceptions on this side of the interface.
template <typename Body>
int32_t Guarded(Body body) {
    // bad_alloc is caught before std::exception so that it maps to KIN_NO_MEMORY. Any other
    // standard exception's what() becomes a KIN_BAD_VALUE message.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return Failure(KIN_NO_MEMORY, "out of memory");
    } catch (const std::exception& error) {
        return Failure(KIN_BAD_VALUE, error.what());
    }
}

// Each new configuration counts all MaxSlots slots and is marked stopped. kin_run clears Stopped
// only while its loop runs.
std::unique_ptr<KinConfiguration> FreshConfiguration() {
    auto configuration = std::make_unique<KinConfiguration>();
    configuration->sim.SlotCount = MaxSlots;
    configuration->sim.Stopped = true;
    return configuration;
}

// Maps a KinField number to its slot array. An unknown number gives null, which kin_slot_values
// passes on.
SlotValues* FieldOf(SimState& sim, int32_t field) {
    switch (field) {
    case KIN_A: return &sim.A;
    case KIN_B: return &sim.B;
    case KIN_X: return &sim.X;
    case KIN_Y: return &sim.Y;
    case KIN_Z: return &sim.Z;
    case KIN_V: return &sim.V;
    case KIN_U: return &sim.U;
    case KIN_W: return &sim.W;
    default: return nullptr;
    }
}

// Copies MeasureRow's observables at the current step count into the C row. A centre of mass or
// least distance that does not exist becomes a quiet NaN, so every column is always written.
void FillRow(const SimState& sim, KinStatsRow& row) {
    const ObservableRow measured = MeasureRow(sim, sim.StepCount);
    const Observables& o = measured.values;
    const Extended missing = std::numeric_limits<Extended>::quiet_NaN();
    row.step = measured.step;
    row.live = o.live;
    row.time = measured.time;
    row.kinetic_energy = o.kineticEnergy;
    row.momentum_x = o.momentum.x;
    row.momentum_y = o.momentum.y;
    row.momentum_z = o.momentum.z;
    row.momentum = o.momentumLength;
    row.com_x = o.centreOfMass ? o.centreOfMass->x : missing;
    row.com_y = o.centreOfMass ? o.centreOfMass->y : missing;
    row.com_z = o.centreOfMass ? o.centreOfMass->z : missing;
    row.max_speed = o.maxSpeed;
    row.min_distance = o.minDistance.value_or(missing);
}

}  // namespace

// An open timeline output tied to one configuration. status keeps the first failed write: from
// then on Append writes nothing, CallHooks stops the run, and kin_run or kin_archive_close reports
// it through Fail.
struct KinArchive {
    KinArchive(KinConfiguration* configuration, const std::string& path, LawKind law, StepNumber every)
        : configuration(configuration), law(law), output(path), appender(every) {}

    // Appends records while every write so far went well.
    void Append(const std::string& records) {
        if (status.Ok() && !records.empty()) status = output.Writer().Write(records);
    }
    // Abandons the output after a failed write and tells why.
    int32_t Fail(const FileStatus& failure) {
        // Whatever the piece count, a target rewritten in place is described as holding the
        // timeline up to its last whole record.
        return output.Fail(failure, [](std::size_t) { return std::string(TimelineWholeRecords); });
    }

    // Null once kin_run has abandoned the archive; kin_archive_close then only frees it.
    KinConfiguration* configuration;
    // kin_run refuses a run under any other law while this archive is open.
    LawKind law;
    Output output;
    TimelineAppender appender;
    FileStatus status;  // of the writes so far
};

namespace {

// One call's share of a run: a fixed law, and a stop after the steps asked for, when the time
// budget is spent, when the table is full or when the archive cannot be written.
class CallHooks : public RunHooks {
public:
    using Clock = std::chrono::steady_clock;

    // A budget of 0 or less leaves deadline_ empty, so TimeIsUp never stops the run.
    CallHooks(LawKind law, StepNumber lastStep, int64_t budgetMicroseconds, KinTable* table, KinArchive* archive)
        : law_(law), lastStep_(lastStep), table_(table), archive_(archive), start_(Clock::now()) {
        if (budgetMicroseconds > 0) deadline_ = start_ + std::chrono::microseconds(budgetMicroseconds);
    }

    LawKind SelectedLaw() override { return law_; }

    void Annihilated(const SimState& sim, const Annihilations& pairs) override {
        if (archive_ != nullptr) archive_->Append(archive_->appender.Annihilated(sim.StepCount, pairs));
    }

    void StepDone(SimState& sim) override {
        // A row is taken when the step count minus origin is a multiple of every, and only while
        // there is room. For origin 0 and every 10, steps 10, 20 and 30 give rows.
        if (table_ != nullptr && (sim.StepCount - table_->origin) % table_->every == 0 &&
            table_->count < table_->capacity)
            FillRow(sim, table_->rows[table_->count++]);
        // The appender decides what this step adds, possibly nothing. Append writes it only while
        // earlier writes succeeded.
        if (archive_ != nullptr) archive_->Append(archive_->appender.StepDone(sim));
    }

    // Sets Stopped after the step that reaches lastStep_, fills the table or fails an archive
    // write, or once the budget is spent. TimeIsUp is evaluated only when the other tests are
    // false, so its counter advances only then.
    void PumpEvents(SimState& sim) override {
        if (sim.StepCount >= lastStep_ || (table_ != nullptr && table_->count >= table_->capacity) ||
            (archive_ != nullptr && !archive_->status.Ok()) || TimeIsUp())
            sim.Stopped = true;
    }

private:
    // The clock is read after every step at first, then ever more rarely while the steps are
    // short, so that a cheap step does not pay for it; at most about 1 ms passes between readings.
    bool TimeIsUp() {
        if (!deadline_) return false;
        if (++sinceReading_ < readingInterval_) return false;
        sinceReading_ = 0;
        const auto now = Clock::now();
        // While readings come less than 250 µs apart the interval doubles, up to 4096, and it
        // never shrinks. With 10 µs steps it goes 1, 2, 4, 8, 16, 32; the next gap is then 320 µs,
        // so readings settle about that far apart.
        if (now - lastReading_ < std::chrono::microseconds(250) && readingInterval_ < 4096) readingInterval_ *= 2;
        lastReading_ = now;
        return now >= *deadline_;
    }

    LawKind law_;
    StepNumber lastStep_;
    KinTable* table_;
    KinArchive* archive_;
    Clock::time_point start_;
    std::optional<Clock::time_point> deadline_;
    // lastReading_ is declared after start_, so its initialiser reads a start_ that is already
    // set.
    Clock::time_point lastReading_ = start_;
    int readingInterval_ = 1;
    int sinceReading_ = 0;
};

}  // namespace

extern "C" {

int32_t kin_interface_version(void) { return KIN_INTERFACE_VERSION; }

const char* kin_last_error(void) { return LastError.c_str(); }

int32_t kin_last_error_number(void) { return LastErrorNumber; }

// Only allocation can fail here. It gives NULL instead of letting an exception cross the C
// boundary, and leaves no message.
KinConfiguration* kin_new(void) {
    try {
        return FreshConfiguration().release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The copy takes the state only. It gets no thread team and no archive, so a run on it starts its
// own threads and records nowhere.
KinConfiguration* kin_copy(const KinConfiguration* configuration) {
    try {
        auto copy = FreshConfiguration();
        copy->sim = configuration->sim;
        return copy.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// An open archive is deleted without its end records being written. A null configuration is
// accepted.
void kin_free(KinConfiguration* configuration) {
    if (configuration != nullptr) delete configuration->archive;
    delete configuration;
}

// The step count starts at 0 from FreshConfiguration. A problem NotOneRecord finds in the byte
// count is a bad value, not a file error, and *out is set only after every check passed.
int32_t kin_load(const char* path, KinConfiguration** out) {
    return Guarded([&] {
        auto configuration = FreshConfiguration();
        std::int64_t fileBytes = 0;
        const FileStatus read = ReadConfigFile(configuration->sim, path, &fileBytes);
        if (!read.Ok()) return FileFailure(read);
        if (const auto problem = NotOneRecord(fileBytes)) return Failure(KIN_BAD_VALUE, *problem);
        LoadFromRecord(configuration->sim);
        *out = configuration.release();
        return static_cast<int32_t>(KIN_OK);
    });
}

int32_t kin_save(KinConfiguration* configuration, const char* path) {
    return Guarded([&] {
        Output output(path);
        if (const int32_t opened = output.Open("a configuration")) return opened;
        // kin_record_bytes snapshots the state into the configuration's record buffer, so saving
        // changes that buffer.
        uint8_t bytes[KIN_RECORD_SIZE];
        kin_record_bytes(configuration, bytes);
        FileStatus status = output.Writer().Write(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
        // Complete and Commit each run only if every earlier step succeeded. The first failed
        // status abandons the output with its message.
        if (status.Ok()) status = output.Writer().Complete();
        if (status.Ok()) status = output.Writer().Commit();
        return status.Ok() ? static_cast<int32_t>(KIN_OK) : output.Fail(status);
    });
}

// A named option with a text is stored as typed. One without a text takes its long double through
// values[i], so it keeps full precision. A later option of the same name replaces an earlier one.
int32_t kin_figure(const char* shape, int32_t option_count, const char* const* names, const char* const* texts,
                   const long double* const* values, KinConfiguration** out) {
    return Guarded([&] {
        FigureChoice choice;
        choice.shape = shape;
        for (int32_t i = 0; i < option_count; ++i) {
            const std::string name = names[i];
            if (texts[i] == nullptr) {
                if (values == nullptr || values[i] == nullptr)
                    return Failure(KIN_BAD_VALUE, "the option " + name + " has neither a text nor a value");
                choice.numbers.insert_or_assign(name, *values[i]);
                continue;
            }
            const std::string text = texts[i];
            if (name == "count") {
                choice.count = text;
            } else if (name == "seed") {
                choice.seed = text;
            } else if (name == "ann") {
                // ann accepts exactly on or off, refused in the batch tool's wording.
                if (text != "on" && text != "off") return Failure(KIN_BAD_VALUE, "--ann: " + text + " not in {on,off}");
                choice.annOn = text == "on";
            } else {
                choice.numbers.insert_or_assign(name, text);
            }
        }
        FigureOptions options;
        // Reading the options and generating the figure each return a message on failure, which
        // becomes KIN_BAD_VALUE. Nothing is handed out then.
        if (const auto problem = ReadFigureChoice(choice, options)) return Failure(KIN_BAD_VALUE, *problem);
        auto configuration = FreshConfiguration();
        if (const auto problem = GenerateFigure(configuration->sim, options)) return Failure(KIN_BAD_VALUE, *problem);
        *out = configuration.release();
        return static_cast<int32_t>(KIN_OK);
    });
}

// The pointer is to slot 1, since slots are numbered from 1, so the caller sees slots 1 to 48 at
// indexes 0 to 47.
long double* kin_slot_values(KinConfiguration* configuration, int32_t field) {
    SlotValues* values = FieldOf(configuration->sim, field);
    return values == nullptr ? nullptr : &(*values)[1];
}

uint8_t* kin_gravon(KinConfiguration* configuration) { return &configuration->sim.Gravon[1]; }

long double* kin_dt(KinConfiguration* configuration) { return &configuration->sim.Dt; }

long double* kin_ann_distance(KinConfiguration* configuration) { return &configuration->sim.AnnDistance; }

uint8_t* kin_ann_on(KinConfiguration* configuration) { return &configuration->sim.AnnOn; }

int64_t kin_step_count(const KinConfiguration* configuration) { return configuration->sim.StepCount; }

int32_t kin_read_number(const char* text, long double* out) {
    return Guarded([&] {
        // TextToNumber is given '.' as the decimal separator, so "0,1" is refused.
        const std::optional<Extended> value = TextToNumber(text, '.');
        if (!value) {
            // Appended piece by piece: GCC 12 warns wrongly about "'" + std::string(text).
            std::string message = "'";
            message += text;
            message += "' is not a valid floating point value";
            return Failure(KIN_BAD_VALUE, std::move(message));
        }
        *out = *value;
        return static_cast<int32_t>(KIN_OK);
    });
}

// out must hold KIN_RECORD_SIZE bytes, which the static_assert ties to RecordSize.
void kin_record_bytes(KinConfiguration* configuration, uint8_t* out) {
    SnapshotToRecord(configuration->sim);
    const RecordBytes bytes = EncodeRecord(configuration->sim.FileRec);
    std::memcpy(out, bytes.data(), bytes.size());
}

int32_t kin_automatic_threads(void) { return AutomaticThreadCount(); }

void kin_sync(KinConfiguration* configuration) {
    // Every slot, live or not, is synchronised, so values written through the views reach the
    // working copies before the next run or archive start.
    for (int slot = 1; slot <= MaxSlots; ++slot) SyncSlot(configuration->sim, slot);
}

void kin_stats_layout(int64_t* offsets, int64_t* row_size) {
    // Offsets follow the CSV order, with time before live, while the struct puts live before time.
    // A reader must therefore index by these offsets, not by field order.
    const std::size_t columns[KIN_STATS_COLUMNS] = {
        offsetof(KinStatsRow, step),       offsetof(KinStatsRow, time),       offsetof(KinStatsRow, live),
        offsetof(KinStatsRow, kinetic_energy), offsetof(KinStatsRow, momentum_x), offsetof(KinStatsRow, momentum_y),
        offsetof(KinStatsRow, momentum_z), offsetof(KinStatsRow, momentum),   offsetof(KinStatsRow, com_x),
        offsetof(KinStatsRow, com_y),      offsetof(KinStatsRow, com_z),      offsetof(KinStatsRow, max_speed),
        offsetof(KinStatsRow, min_distance)};
    for (int i = 0; i < KIN_STATS_COLUMNS; ++i) offsets[i] = static_cast<int64_t>(columns[i]);
    *row_size = sizeof(KinStatsRow);
}

void kin_measure(const KinConfiguration* configuration, KinStatsRow* row) { FillRow(configuration->sim, *row); }

int32_t kin_run(KinConfiguration* configuration, int32_t law, int32_t threads, int64_t steps, int64_t budget_us,
                KinTable* table, int64_t* steps_made, KinStepFault* fault) {
    *steps_made = 0;
    return Guarded([&] {
        SimState& sim = configuration->sim;
        constexpr StepNumber most = std::numeric_limits<StepNumber>::max();
        if (!IsLaw(law)) return NoSuchLaw(law);
        // 0 passes this check and means the automatic thread count.
        if (threads < 0 || threads > MaxStepThreads) return OutOfRange("threads", threads, 1, MaxStepThreads);
        // Bounded as most minus StepCount so that start plus steps never exceeds StepNumber's
        // maximum, without computing a sum that could overflow.
        if (steps < 0 || steps > most - sim.StepCount) return OutOfRange("steps", steps, 0, most - sim.StepCount);
        if (table != nullptr && table->every < 1) return OutOfRange("every", table->every, 1, most);
        // A run makes at least one step, and that step's row must have room.
        if (table != nullptr && !(table->count >= 0 && table->count < table->capacity))
            return Failure(KIN_BAD_VALUE, "the table has no room for another row");
        KinArchive* archive = configuration->archive;
        if (archive != nullptr && law != static_cast<int32_t>(archive->law))
            return Failure(KIN_BAD_VALUE, "the archive open on this configuration is of a run under another law");
        // Zero steps succeeds without running. It is tested after the other checks, so bad
        // arguments are still reported.
        if (steps == 0) return static_cast<int32_t>(KIN_OK);

        const int wanted = threads > 0 ? threads : AutomaticThreadCount();
        // The team is rebuilt only when missing or of another size. The old one is released before
        // the new one is made, so two teams never exist at once.
        if (!configuration->team || configuration->teamThreads != wanted) {
            configuration->team.reset();
            configuration->team = std::make_unique<ThreadedAccelerations>(wanted);
            configuration->teamThreads = wanted;
        }
        const StepNumber start = sim.StepCount;
        // For a start of 100 and 50 steps, the hooks stop the run after step 150.
        CallHooks hooks(static_cast<LawKind>(law), start + steps, budget_us, table, archive);
        // Stopped is cleared only for the loop and set again after it, so the configuration is
        // stopped between calls.
        sim.Stopped = false;
        const std::optional<StepFault> refused = RunLoop(sim, hooks, start, *configuration->team);
        sim.Stopped = true;
        *steps_made = sim.StepCount - start;
        if (archive != nullptr && !archive->status.Ok()) {
            // The run stopped after the step whose records could not be written.
            configuration->archive = nullptr;
            archive->configuration = nullptr;
            return archive->Fail(archive->status);
        }
        // Archive failures are reported before refused steps. A coincidence fault becomes kind 0
        // and any other kind becomes 1.
        if (refused) {
            fault->step = refused->step;
            fault->kind = refused->kind == StepFault::Kind::Coincident ? 0 : 1;
            fault->first = refused->first;
            fault->second = refused->second;
            return Failure(KIN_STEP_REFUSED, refused->Message());
        }
        return static_cast<int32_t>(KIN_OK);
    });
}

int32_t kin_archive_open(KinConfiguration* configuration, const char* path, int32_t law, int64_t every,
                         KinArchive** out) {
    return Guarded([&] {
        // A bad law or interval, or an archive already open, is refused before anything is
        // created. The configuration is linked only after Begin's records were written; on any
        // failure the unique_ptr frees the archive.
        if (!IsLaw(law)) return NoSuchLaw(law);
        if (every < 1) return OutOfRange("every", every, 1, std::numeric_limits<StepNumber>::max());
        if (configuration->archive != nullptr) return Failure(KIN_BAD_VALUE, "an archive is open on this configuration");
        auto archive = std::make_unique<KinArchive>(configuration, path, static_cast<LawKind>(law), every);
        if (const int32_t opened = archive->output.Open("a timeline file")) return opened;
        archive->Append(archive->appender.Begin(configuration->sim, archive->law));
        if (!archive->status.Ok()) return archive->Fail(archive->status);
        configuration->archive = archive.get();
        *out = archive.release();
        return static_cast<int32_t>(KIN_OK);
    });
}

int32_t kin_archive_close(KinArchive* archive, const KinStepFault* refused) {
    // Ownership is taken at once, so the archive is freed on every path, including caught
    // exceptions.
    const std::unique_ptr<KinArchive> owned(archive);
    return Guarded([&] {
        // Abandoned by a run whose write failed, which said so.
        if (archive->configuration == nullptr) return static_cast<int32_t>(KIN_OK);
        archive->configuration->archive = nullptr;
        std::optional<StepFault> fault;
        if (refused != nullptr) {
            // Kind 0 is coincidence and any other kind is overflow, the reverse of kin_run's
            // mapping.
            fault = StepFault{refused->kind == 0 ? StepFault::Kind::Coincident : StepFault::Kind::Overflow,
                              refused->step, refused->first, refused->second};
        }
        // End's records are appended only if every earlier write succeeded. Complete and Commit
        // then each run only after the step before succeeded.
        archive->Append(archive->appender.End(archive->configuration->sim, fault));
        FileStatus status = archive->status;
        if (status.Ok()) status = archive->output.Writer().Complete();
        if (status.Ok()) status = archive->output.Writer().Commit();
        return status.Ok() ? static_cast<int32_t>(KIN_OK) : archive->Fail(status);
    });
}

int32_t kin_state_at(const char* path, int64_t step, int32_t threads, KinConfiguration** out) {
    // Cleared before anything else, so an earlier call's warning never lingers, even when this
    // call fails.
    LastWarning.clear();
    return Guarded([&] {
        if (threads < 0 || threads > MaxStepThreads) return OutOfRange("threads", threads, 1, MaxStepThreads);
        TimelineFileContents contents;
        if (const auto problem = ReadTimelineFile(path, Quoted(path), contents, LastWarning))
            return TimelineFailure(*problem);
        auto configuration = FreshConfiguration();
        // A team for this call only, unlike the one kin_run keeps on the configuration.
        ThreadedAccelerations team(threads > 0 ? threads : AutomaticThreadCount());
        // contents is moved in. On any problem the new configuration is freed and *out is left
        // alone.
        if (const auto problem = RestoreTimelineStep(std::move(contents), Quoted(path), step, configuration->sim, &team))
            return TimelineFailure(*problem);
        *out = configuration.release();
        return static_cast<int32_t>(KIN_OK);
    });
}

const char* kin_last_warning(void) { return LastWarning.c_str(); }

}  // extern "C"

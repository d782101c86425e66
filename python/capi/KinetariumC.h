#pragma once

/* The C interface of the Python module's private library (libs/libkinetarium_c.so in the
 * package's folder, loaded by its path; it has no soname and is no public library).
 *
 * Rules that keep every bit:
 * - Every real is an x87 80-bit long double and goes through a pointer, never by value: ctypes
 *   would turn a long double passed by value into a double.
 * - Every function that can fail returns a KinResult; the message of the last failure on the
 *   calling thread comes from kin_last_error(), and for KIN_FILE_ERROR its errno from
 *   kin_last_error_number().
 * - A configuration is used by one thread at a time. The functions hold no lock and no global
 *   state besides the per-thread message, so different configurations may run on different
 *   threads at once.
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KIN_API __attribute__((visibility("default")))

/* Raised whenever a function or a layout changes; the module refuses a library of another. */
#define KIN_INTERFACE_VERSION 2
KIN_API int32_t kin_interface_version(void);

typedef enum KinResult {
    KIN_OK = 0,
    KIN_FILE_ERROR = 1,    /* a file could not be read or written; kin_last_error_number() says why */
    KIN_BAD_VALUE = 2,     /* a number, option, law or count that cannot be used; a file that is not one
                              record long; a damaged timeline file, or one without the step asked for */
    KIN_STEP_REFUSED = 3,  /* a step would have made a value not finite; the state is the last good one */
    KIN_NO_MEMORY = 4,
    KIN_NO_READER = 5,     /* an output is a FIFO that has no reader yet: nothing was written; try again */
} KinResult;

/* The message of the last failure on this thread, as the batch tool words it ("File not found",
 * "'0,1' is not a valid floating point value", "Step 12: mivons 1 and 2 are at one place"). */
KIN_API const char* kin_last_error(void);
/* For KIN_FILE_ERROR: ENOENT for "File not found" and "Invalid filename", EACCES for "File
 * access denied", ENOSPC for "Disk full", EMFILE for "Too many open files", N for "I/O error N",
 * EPIPE for an output whose reader has gone. */
KIN_API int32_t kin_last_error_number(void);

/* A configuration: the 48 slots, dt, the annihilation settings, the record buffer with its
 * reserved bytes, and the count of steps made since it was loaded or made. */
typedef struct KinConfiguration KinConfiguration;

/* A configuration with every value 0, no live mivon and annihilation off; NULL without memory. */
KIN_API KinConfiguration* kin_new(void);
KIN_API KinConfiguration* kin_copy(const KinConfiguration* configuration);
KIN_API void kin_free(KinConfiguration* configuration);

/* Reads the configuration file at path into *out (a new configuration, step count 0). A file longer
 * than one record is refused (KIN_BAD_VALUE), as the batch tool refuses it. */
KIN_API int32_t kin_load(const char* path, KinConfiguration** out);
/* Outputs (kin_save, kin_archive_open) are checked and written as the batch tool checks and writes
 * its outputs. A file goes to a temporary file beside it that replaces it only once complete, so a
 * failure leaves the old file; a file that may be written but not replaced is rewritten in place.
 * "-", /dev/stdout and /dev/fd/N are that open descriptor; a FIFO or a device is written to
 * directly. Both outputs are binary and never go to a terminal (KIN_BAD_VALUE). A FIFO without a
 * reader is not waited for: KIN_NO_READER, and the caller may try again (the module does, a few
 * times a second, so that Ctrl+C stops the wait). */

/* Writes the configuration record to path. */
KIN_API int32_t kin_save(KinConfiguration* configuration, const char* path);

/* A figure, as `kinetarium-cli new` makes it: shape is square, ring, polyhedron, lattice or
 * random; option i is names[i] (count, seed, ann, radius, spacing, min-distance, A, A-odd,
 * A-even, B, spin, speed, dt, ann-distance) with either texts[i] (as typed; ann is on or off) or,
 * for a number, values[i] (texts[i] NULL). */
KIN_API int32_t kin_figure(const char* shape, int32_t option_count, const char* const* names,
                           const char* const* texts, const long double* const* values, KinConfiguration** out);

/* The fields, for views that read and write them in place. */
typedef enum KinField { KIN_A, KIN_B, KIN_X, KIN_Y, KIN_Z, KIN_V, KIN_U, KIN_W } KinField;
/* The field's 48 values, slot 1 first; NULL for an unknown field. */
KIN_API long double* kin_slot_values(KinConfiguration* configuration, int32_t field);
/* The 48 gravon flag bytes, slot 1 first: 0 is not live, any other byte live (kept as it is). */
KIN_API uint8_t* kin_gravon(KinConfiguration* configuration);
KIN_API long double* kin_dt(KinConfiguration* configuration);
KIN_API long double* kin_ann_distance(KinConfiguration* configuration);
KIN_API uint8_t* kin_ann_on(KinConfiguration* configuration);
KIN_API int64_t kin_step_count(const KinConfiguration* configuration);

/* Reads a number as the batch tool reads --dt: blanks around it, an optional sign, digits with
 * at most one full stop, an optional exponent; nothing else, and nothing beyond the range. */
KIN_API int32_t kin_read_number(const char* text, long double* out);

/* The configuration's record, 3912 bytes: what kin_save would write. */
#define KIN_RECORD_SIZE 3912
KIN_API void kin_record_bytes(KinConfiguration* configuration, uint8_t* out);

/* The laws, in the batch tool's order: e, p, se, sp, zero. */
typedef enum KinLaw { KIN_LAW_E, KIN_LAW_P, KIN_LAW_SE, KIN_LAW_SP, KIN_LAW_ZERO } KinLaw;

/* The threads a run uses when asked for 0: the CPUs this process may run on, at most 4. */
KIN_API int32_t kin_automatic_threads(void);
#define KIN_MAX_THREADS 4

/* Copies every slot's shown position and velocity into its working copies and display point, so
 * that values written through the views count in the next step. */
KIN_API void kin_sync(KinConfiguration* configuration);

/* One row of the observables, the columns of `kinetarium-cli stats`. A value that does not exist
 * (the centre of mass without a live mivon, min_distance with fewer than two) is a quiet NaN. */
typedef struct KinStatsRow {
    int64_t step;
    int64_t live;
    long double time;
    long double kinetic_energy;
    long double momentum_x, momentum_y, momentum_z, momentum;
    long double com_x, com_y, com_z;
    long double max_speed;
    long double min_distance;
} KinStatsRow;
#define KIN_STATS_COLUMNS 13
/* The byte offset of each column, in the order of the CSV header, and the size of a row. */
KIN_API void kin_stats_layout(int64_t* offsets, int64_t* row_size);
/* The observables of the state as it is, at its step count. */
KIN_API void kin_measure(const KinConfiguration* configuration, KinStatsRow* row);

/* Where a run writes its rows: one after every step whose number minus origin is a multiple of
 * every. A run stops after the step that fills the table. */
typedef struct KinTable {
    KinStatsRow* rows;
    int64_t capacity;
    int64_t count;  /* rows written; the run appends from here */
    int64_t every;
    int64_t origin;
} KinTable;

/* Why a step was refused. kind 0: mivons first and second are at one place; kind 1: the motion
 * of mivon first is no longer finite (overflow). step is the number the step would have had. */
typedef struct KinStepFault {
    int64_t step;
    int32_t kind;
    int32_t first;
    int32_t second;
} KinStepFault;

/* Runs up to steps steps under law on threads threads (0: kin_automatic_threads()), continuing
 * the step count. Returns after the last step, after the step during which budget_us
 * microseconds have passed (0: no limit), or after the step that filled the table (may be NULL).
 * *steps_made tells how many were made. A refused step returns KIN_STEP_REFUSED with *fault set
 * and the state as it was after the last good step. The configuration keeps the threads between
 * calls, so that many short runs do not start them again each time.
 * With an archive open on the configuration, the run must be under the archive's law, and each
 * step goes into the archive; a write that fails ends the run after its step with KIN_FILE_ERROR,
 * the archive abandoned as the batch tool abandons a failed output and no longer open. */
KIN_API int32_t kin_run(KinConfiguration* configuration, int32_t law, int32_t threads, int64_t steps,
                        int64_t budget_us, KinTable* table, int64_t* steps_made, KinStepFault* fault);

/* A timeline file (.mivt) of the runs that follow, as `kinetarium-cli run --archive`. */
typedef struct KinArchive KinArchive;

/* Opens a timeline file of the runs under law that follow on this configuration, as
 * `kinetarium-cli run --archive path --archive-every every` writes it: the output checked and
 * opened, then the header and the configuration as it is, as the start (synchronise the slots
 * first). Until kin_archive_close, kin_run appends what each step brings: a checkpoint at every
 * step count that is a multiple of every, each annihilation. One archive per configuration at a
 * time. A configuration freed with its archive open discards the archive with it. */
KIN_API int32_t kin_archive_open(KinConfiguration* configuration, const char* path, int32_t law, int64_t every,
                                 KinArchive** out);
/* Ends the archive with the state reached (a checkpoint unless one holds it already) and, when
 * refused is given, the step that was refused; then puts the file in place. Frees the archive
 * whatever the result; one that kin_run abandoned after a failed write gives KIN_OK. */
KIN_API int32_t kin_archive_close(KinArchive* archive, const KinStepFault* refused);

/* The state after `step` steps of the history in the timeline file at path, as `kinetarium-cli
 * at` restores it: from the nearest checkpoint at or before the step, replayed on threads threads
 * (0: automatic); its step count is step. Failures: KIN_FILE_ERROR when the file cannot be read,
 * KIN_BAD_VALUE when it is damaged, does not hold the step or does not replay to it, with the
 * batch tool's message. A file cut short in the middle of a record is read up to its last whole
 * record, and kin_last_warning() says so. */
KIN_API int32_t kin_state_at(const char* path, int64_t step, int32_t threads, KinConfiguration** out);
/* What the last kin_state_at on this thread warned of ("'run.mivt' ends in an incomplete record (12
 * bytes, left out); it is read up to step 40"), or an empty text. */
KIN_API const char* kin_last_warning(void);

#ifdef __cplusplus
}
#endif

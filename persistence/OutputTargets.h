#pragma once

#include <string>
#include <sys/types.h>

#include "persistence/ConfigFiles.h"

// Where an output will land and how it will be written, settled before any work starts so that a
// long run never ends in an output that cannot be written.
enum class WriteMode {
    Replace,     // a new name, or a regular file in a writable folder: temporary file, then rename
    InPlace,     // a writable regular file that no new file may replace (read-only or sticky folder)
    Stream,      // a FIFO or a character device, opened by its name: written to directly, never replaced
    Descriptor,  // an open descriptor of this process ("-", /dev/stdout, /dev/fd/N): written to as it
                 // was opened, an append stays an append; never reopened, never replaced
};

struct OutputTarget {
    std::string resolved;  // absolute, every symbolic link and ".." resolved; empty for a descriptor
    WriteMode mode = WriteMode::Replace;
    int descriptor = -1;   // WriteMode::Descriptor: the descriptor to write to
    bool exists = false;
    dev_t device = 0;      // of what is written to, when it exists (behind a descriptor too)
    ino_t inode = 0;
    bool discards = false; // /dev/null: swallows everything, so any number of outputs may share it

    bool IsStream() const { return mode == WriteMode::Stream || mode == WriteMode::Descriptor; }
};

// The name that stands for standard output wherever an output is named.
inline constexpr const char* StandardOutputName = "-";

// Resolves path as it will be written: symbolic links are followed at every component, the last
// one included; a path that does not exist yet is its resolved folder plus its name. Returns 0 or
// the error number (ENOENT or ENOTDIR for a missing folder).
int ResolvePath(const std::string& path, std::string& resolved);

// Checks that path can be written as an output. A directory, a missing folder, a folder or file we
// may not write are refused with the message the write itself would give ("File access denied",
// "Invalid filename"). Streams are allowed only when streamsAllowed: then "-" is standard output,
// a name that leads to one of this process's descriptors (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N) is that descriptor, and a FIFO or a character device is opened by its name.
// Otherwise every stream is refused as the configuration writer refuses it.
FileStatus CheckOutputTarget(const std::string& path, bool streamsAllowed, OutputTarget& target);

// Whether the target is the file at path: the same resolved name, or the same file by another name
// (a link, a hard link, a descriptor open on it).
bool IsSameFile(const OutputTarget& target, const std::string& path);

// Whether two paths name one file: the same name once links and ".." are resolved, or the same
// existing file by two names (a hard link).
bool SameFile(const std::string& first, const std::string& second);

// Whether two outputs would land in one place: the same file, FIFO, device or descriptor, however
// named. /dev/null takes any number of outputs.
bool IsSameDestination(const OutputTarget& first, const OutputTarget& second);

// The temporary file beside a target while it is written: a hidden name that begins with the
// target's name and says what it is, ".run.xyz.partial-XXXXXX", for mkstemp.
std::string TemporaryNamePattern(const std::string& resolvedTarget);

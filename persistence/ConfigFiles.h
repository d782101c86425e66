#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Global.h"

// Outcome of a file operation. A failure carries the message the error box shows
// ("File not found", "Read beyond end of file", "Disk full", "I/O error 5", ...), without full stop.
struct FileStatus {
    enum class Failure { None, Open, Read, Write };
    Failure failure = Failure::None;
    std::string message;
    bool Ok() const { return failure == Failure::None; }
};

// The message of a failed file operation for an operating-system error number.
std::string FileErrorMessage(int errorNumber);

// Replaces the file at path by one holding exactly bytes. An existing file the user may not write
// is refused ("File access denied"). The new content goes to a temporary file beside the target
// (".name.XXXXXX"), which is renamed over it only once completely written: on failure the old file
// is intact, and the new file keeps the old one's permission bits. Being a new file, it does not
// keep hard links. Where the folder takes no new file but the file itself is writable, the file is
// emptied and written in place, and a failure part-way leaves it damaged.
FileStatus WriteFileSafely(const std::string& path, std::string_view bytes);

// Reads the first record of the file at path into sim.FileRec. Failure::Open when the file cannot
// be opened; Failure::Read when it holds fewer than 3912 bytes ("Read beyond end of file").
// On failure sim.FileRec and the state are unchanged. fileBytes, when given, receives the size of
// the file read, which may hold more than the one record.
FileStatus ReadConfigFile(SimState& sim, const std::string& path, std::int64_t* fileBytes = nullptr);

// Where a configuration is read only from a file that is exactly one record (the batch tool, the
// Python module): why a file of fileBytes bytes is not one ("not a configuration file: 4000 bytes
// (a configuration holds 3912)"). A longer file is some other file, whose first 3912 bytes would
// pass for values. None for a file of one record.
std::optional<std::string> NotOneRecord(std::int64_t fileBytes);

// SnapshotToRecord, then replaces the file at path by one holding sim.FileRec.
FileStatus WriteConfigFile(SimState& sim, const std::string& path);

// The start file names the configuration to reopen. Failure::Open means there is no start file;
// otherwise firstLine is the text up to the first line break (possibly empty).
FileStatus ReadStartFile(const std::string& startPath, std::string& firstLine);

// StartName := ConfigName, then the start file holds exactly StartName, with no line break.
FileStatus WriteStartFile(SimState& sim, const std::string& startPath);

// The commentary file beside a configuration: the path less its last four characters, plus ".txt".
std::string CommentFileName(const std::string& configPath);

// Reads a whole text file (a commentary). Failure::Open when it cannot be opened.
FileStatus ReadTextFile(const std::string& path, std::string& content);
// Reads at most `most` bytes from the start of a file, fewer when it is shorter.
FileStatus ReadFileStart(const std::string& path, std::size_t most, std::string& content);

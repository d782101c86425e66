#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/OutputTargets.h"
#include "persistence/OutputWriter.h"

// Every output of every command goes through here: a file, a FIFO, a device, or an open
// descriptor ("-", /dev/stdout, /dev/fd/N). All of a command's outputs are checked together
// before any work starts.

// Messages on standard error, one line each, and the one way a file name is shown in them.
void Complain(const std::string& message);
std::string Quoted(const std::string& fileName);

// One output of a command as the user named it.
struct CommandOutput {
    enum class Content { Text, Binary };  // a binary configuration is never sent to a terminal

    CommandOutput(std::string name, std::string role, Content content) :
        name(std::move(name)), role(std::move(role)), content(content) {}

    std::string name;   // as given; "-" is standard output
    std::string role;   // what it holds, for messages: "the result", "the trajectory"
    Content content;
    OutputTarget target;
    OutputWriter writer;

    // Opens the checked target; see OutputWriter::Open.
    FileStatus Open(const std::function<bool()>& giveUp) { return writer.Open(target, giveUp); }
    // The output in a message: its quoted name, or "standard output".
    std::string Shown() const;
    // Reports a failed write and gives the exit code: 141 when the reader went away. A file that
    // had to be rewritten in place keeps its whole pieces, and the message says what it holds
    // (wholePieces describes them, "the frames up to step 40", given how many there are).
    int Failure(const FileStatus& status, const std::function<std::string(std::size_t)>& wholePieces = {});
};

// Checks the outputs of a command before any work: each target may be written (exit 1 with the
// file error otherwise); no two land in one place and none on the input, except that the result
// named by mayBeInput may replace the input file whole (exit 2 otherwise).
int CheckOutputs(const std::vector<CommandOutput*>& outputs, const std::string& input,
                 const CommandOutput* mayBeInput = nullptr);

// Opens the outputs that are streams, in order, so that no work starts before each FIFO has its
// reader: while one waits, giveUp is asked a few times a second whether to stop, and stopped
// becomes true when it did. A binary output on a terminal is refused (exit 2).
int OpenStreams(const std::vector<CommandOutput*>& outputs, const std::function<bool()>& giveUp, bool& stopped);

// Writes a whole output in one piece and puts it in place.
int WriteWhole(CommandOutput& output, std::string_view bytes);

/*
 * Checks, opens and writes a command's outputs through each CommandOutput's OutputWriter, and
 * turns any failure into a message and an exit code. CheckOutputs runs first: it fills every
 * target and refuses clashes between outputs or with the input. OpenStreams then opens the stream
 * targets, so each FIFO has its reader before work starts. WriteWhole opens whatever is still
 * closed, then writes, completes and commits it. Failure discards the writer when its reader has
 * gone, and abandons it otherwise.
 */
#include "cli/Outputs.h"

#include <cstdio>
#include <unistd.h>

#include "cli/Commands.h"

void Complain(const std::string& message) {
    std::fprintf(stderr, "kinetarium-cli: %s\n", message.c_str());
}

// The name is put in single quotes with nothing escaped, so run.miv is shown as 'run.miv'.
std::string Quoted(const std::string& fileName) { return "'" + fileName + "'"; }

std::string CommandOutput::Shown() const {
    return name == StandardOutputName ? std::string("standard output") : Quoted(name);
}

// A vanished reader is told apart first: the writer is then discarded instead of abandoned, and
// the exit is ExitBrokenPipe, not ExitFileError.
int CommandOutput::Failure(const FileStatus& status, const std::function<std::string(std::size_t)>& wholePieces) {
    if (writer.ReaderGone()) {
        writer.Discard();
        Complain(Shown() + ": its reader has gone");
        return ExitBrokenPipe;
    }
    // Abandon gives an empty text when nothing is kept, and the message then ends with the status
    // text alone.
    const std::string holds = writer.Abandon(wholePieces);
    Complain(Shown() + ": " + status.message + (holds.empty() ? "" : "; " + holds));
    return ExitFileError;
}

int CheckOutputs(const std::vector<CommandOutput*>& outputs, const std::string& input,
                 const CommandOutput* mayBeInput) {
    // Every target is checked and filled in before any pair is compared, since IsSameDestination
    // and IsSameFile work on the filled targets.
    for (CommandOutput* output : outputs) {
        const FileStatus status = CheckOutputTarget(output->name, true, output->target);
        if (!status.Ok()) {
            Complain(output->Shown() + ": " + status.message);
            return ExitFileError;
        }
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const CommandOutput& output = *outputs[i];
        // Only earlier outputs are compared, so each pair is tested once and the later output is
        // named first, as in "the trajectory and the result cannot be the same file".
        for (std::size_t j = 0; j < i; ++j) {
            if (IsSameDestination(outputs[j]->target, output.target)) {
                Complain(output.role + " and " + outputs[j]->role + " cannot be the same file");
                return ExitUsage;
            }
        }
        // A result replaced whole is written after the input was read; anything else, a stream
        // above all, would write into the input or over it while it is still needed.
        const bool replacesWhole = &output == mayBeInput && !output.target.IsStream();
        if (!replacesWhole && IsSameFile(output.target, input)) {
            Complain(output.role + " cannot be written over the input file " + Quoted(input));
            return ExitUsage;
        }
    }
    return ExitOk;
}

int OpenStreams(const std::vector<CommandOutput*>& outputs, const std::function<bool()>& giveUp, bool& stopped) {
    stopped = false;
    for (CommandOutput* output : outputs) {
        if (!output->target.IsStream()) continue;
        // told keeps the waiting message to one line, however often the writer asks giveUp.
        bool told = false;
        const FileStatus opened = output->Open([&] {
            if (!told) Complain("waiting for a reader of " + output->Shown());
            told = true;
            return giveUp();
        });
        // A failed open after giveUp says yes is a stop that was asked for, not a file error: the
        // caller gets ExitOk with stopped set. Here giveUp is asked once more.
        if (!opened.Ok() && giveUp()) {
            stopped = true;
            return ExitOk;
        }
        if (!opened.Ok()) return output->Failure(opened);
        // This is checked after each open, before the next stream is opened, so a refusal stops
        // the command before any work.
        if (output->content == CommandOutput::Content::Binary && output->writer.IsTerminal()) {
            Complain(output->Shown() + " is a terminal: " + output->role +
                     " is binary; name a file, or redirect it to a file or a pipe");
            return ExitUsage;
        }
    }
    return ExitOk;
}

int WriteWhole(CommandOutput& output, std::string_view bytes) {
    FileStatus status;
    // An output that OpenStreams already opened is used as it is; any other is opened with a
    // giveUp that always answers yes.
    if (!output.writer.IsOpen()) status = output.Open([] { return true; });
    // Each step runs only if the steps before it succeeded, and the first failing status goes to
    // Failure.
    if (status.Ok()) status = output.writer.Write(std::string(bytes));
    if (status.Ok()) status = output.writer.Complete();
    if (status.Ok()) status = output.writer.Commit();
    return status.Ok() ? ExitOk : output.Failure(status);
}

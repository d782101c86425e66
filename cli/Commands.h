#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/Laws.h"
#include "figures/FigureGenerator.h"
#include "persistence/OutputTargets.h"

// Exit codes of the batch tool.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFileError = 1;
inline constexpr int ExitUsage = 2;
inline constexpr int ExitStepRefused = 3;
inline constexpr int ExitDiffers = 4;        // verify: a replay differs from the timeline file
inline constexpr int ExitSignalBase = 128;   // a run stopped by a signal exits with 128 + its number: 130 for Ctrl+C
inline constexpr int ExitBrokenPipe = 141;   // the reader of standard output or of the trajectory went away

// How a run goes, for run and stats alike.
struct RunSettings {
    std::string input;
    LawKind law = LawKind::EGravons;
    StepNumber steps = 0;
    std::optional<std::string> dt;           // texts as typed, read with the full stop
    std::optional<std::string> annDistance;
    std::optional<bool> annOn;
    StepNumber every = 1;                    // one frame or row every K steps
    bool quiet = false;
    int threads = 0;                         // 0: as many as the process may use, at most 4
};

// Output names as given; "-" (StandardOutputName) is standard output.
struct RunOptions : RunSettings {
    std::string output;
    std::string trajectory;                  // empty: none
    std::string archive;                     // a timeline file; empty: none
    StepNumber archiveEvery = 1000;          // a checkpoint every K steps
};

struct StatsOptions : RunSettings {
    std::string output = StandardOutputName;
};

// Each command prints its own messages on stderr and returns the exit code.
int ShowCommand(const std::string& path);
int RunCommand(const RunOptions& options);
// Runs as run does and writes the observables as CSV: the start state and every K-th step.
int StatsCommand(const StatsOptions& options);
// Timeline files: the exact state at a step, a replay of the whole file compared bit for bit,
// and what the file holds.
int AtCommand(const std::string& archive, StepNumber step, const std::string& output);
int VerifyCommand(const std::string& archive);
int InfoCommand(const std::string& archive);
int ExportCommand(const std::string& path, const std::string& output);
int ImportCommand(const std::string& path, const std::string& output);
// Writes the figure; a random cloud that finds no room is a usage error.
int NewCommand(const std::string& output, const FigureOptions& figure);

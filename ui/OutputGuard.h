#pragma once

#include <QString>

class Prompts;
class QWidget;

// What a command writes, for the files that it must never land on.
enum class OutputKind { Configuration, Trajectory, Table, Picture, Timeline };

// Keeps the program's outputs off the files it holds: a trajectory, a table, a picture or a
// timeline off the open configuration, its commentary and the start file, and off the trajectory
// being recorded; a configuration off the trajectory being recorded; and every output but a
// timeline off the timeline file the history was read from.
class OutputGuard {
public:
    virtual ~OutputGuard() = default;
    // Why an output of this kind may not go to path, naming the clash; empty when it may.
    virtual QString OutputClash(const QString& path, OutputKind kind) const = 0;
};

// Shows a clash in the error box; true when the output may go to path. Without a guard, any may.
bool OutputAllowed(const OutputGuard* guard, Prompts& prompts, QWidget* parent, const QString& path,
                   OutputKind kind);

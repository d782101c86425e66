/*
 * Asks an optional guard whether an output may go to a path, and shows any clash as an error.
 */
#include "ui/OutputGuard.h"

#include "ui/Prompts.h"

bool OutputAllowed(const OutputGuard* guard, Prompts& prompts, QWidget* parent, const QString& path,
                   OutputKind kind) {
    if (!guard) return true;
    const QString clash = guard->OutputClash(path, kind);
    if (clash.isEmpty()) return true;
    prompts.Error(parent, clash);
    return false;
}

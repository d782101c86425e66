/*
 * Filters the keys of numeric edit boxes: dialog and editing keys pass, and keys typing refused
 * characters are discarded.
 */
#include "ui/NumericKeys.h"

#include <QKeyEvent>
#include <QString>

#include "core/NumberText.h"

bool IsDiscardedNumericKey(const QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return false;
    default:
        break;
    }
    // A key whose text is empty, such as an arrow, reaches the final false.
    for (const QChar c : event->text()) {
        if (c.unicode() > 127 || NumericKeyFilter(static_cast<char>(c.unicode())) == DiscardedKey)
            return true;
    }
    return false;
}

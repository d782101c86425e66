/*
 * Converts numbers to and from the text of edit boxes using the locale's decimal separator, and
 * filters the keys typed into numeric boxes. Reading a box that does not hold a number shows an
 * error through the prompts and gives no value.
 */
#include "ui/NumberBoxes.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

#include "core/NumberText.h"
#include "ui/Prompts.h"

char LocaleDecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    // Only one character with a code from 33 to 126 is used; a space, a longer string or a
    // non-ASCII separator gives '.'.
    if (point.size() == 1 && point[0].unicode() > 32 && point[0].unicode() < 127)
        return static_cast<char>(point[0].unicode());
    return '.';
}

QString NumberText(Extended value) {
    return QString::fromStdString(NumberToText(value, LocaleDecimalSeparator()));
}

std::optional<Extended> ReadNumberBox(const QLineEdit& box, Prompts& prompts, QWidget* parent) {
    const QString text = box.text();
    const std::optional<Extended> value = TextToNumber(text.toStdString(), LocaleDecimalSeparator());
    if (!value) prompts.Error(parent, QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

bool IsDiscardedNumericKey(const QKeyEvent* event) {
    // These keys are left to the box before their text is looked at, whatever NumericKeyFilter
    // would make of it.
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
    // One character that is non-ASCII or refused discards the whole key; a key with empty text,
    // such as an arrow, passes.
    for (const QChar c : event->text()) {
        if (c.unicode() > 127 || NumericKeyFilter(static_cast<char>(c.unicode())) == DiscardedKey)
            return true;
    }
    return false;
}

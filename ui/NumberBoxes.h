#pragma once

#include <optional>

#include <QString>

#include "core/Extended.h"

class QKeyEvent;
class QLineEdit;
class QWidget;
class Prompts;

// The user's decimal separator. One that is not a single printable ASCII character cannot be
// typed through the key filter, so such locales fall back to the full stop.
char LocaleDecimalSeparator();

// The text form of a number in every box and grid of the windows.
QString NumberText(Extended value);

// Reads a numeric box. Text that is not a number is reported in the error box
// ("'...' is not a valid floating point value") and gives no value.
std::optional<Extended> ReadNumberBox(const QLineEdit& box, Prompts& prompts, QWidget* parent);

// The key filter of every numeric edit box: true when the key types a character that a number
// box does not take, so the box must not see it. Dialog keys (Enter, Escape, Tab) and keys
// that type nothing (arrows, Delete, Home, End) are left alone.
bool IsDiscardedNumericKey(const QKeyEvent* event);

#pragma once

class QKeyEvent;

// The key filter of every numeric edit box: true when the key types a character that a number
// box does not take, so the box must not see it. Dialog keys (Enter, Escape, Tab) and keys
// that type nothing (arrows, Delete, Home, End) are left alone.
bool IsDiscardedNumericKey(const QKeyEvent* event);

#pragma once

#include <QIcon>

// Go's two glyphs, drawn for each size a button asks for so that they stay crisp: a green check
// mark while it reads "Go", a red cross while it reads "Stop".
QIcon CheckMarkGlyph();
QIcon CrossGlyph();

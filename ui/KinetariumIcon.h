#pragma once

#include <QIcon>

// The program's icon: the image of its desktop entry, drawn from the same SVG at build time.
QIcon KinetariumIcon();

#pragma once

#include <QSize>

class QWidget;

// Moves a window so that a frame of `outerSize` is centred on the available area of its screen.
void CentreOnScreen(QWidget& window, QSize outerSize);

#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Moves a window so that a frame of `outerSize` is centred on the available area of its screen.
void CentreOnScreen(QWidget& window, QSize outerSize);

// Where a window goes beside another one (frames, in screen coordinates), within the available
// area of the screen: on the side with room for its preferred size, else narrowed to the room of
// the roomier side down to its minimum width. Where neither side has room for that, the other
// window moves to the left edge to make room when the screen is wide enough for both; only on a
// screen too narrow for both do they overlap, the new one at the right edge.
struct SideBySide {
    QRect frame;            // the new window's frame
    QPoint besideMovedTo;   // the other window's new top-left corner, when it moves
    bool besideMoves = false;
};
SideBySide PlaceBeside(const QRect& beside, QSize preferred, QSize minimum, const QRect& available);

// Shows `window` for the first time beside `beside`, as PlaceBeside says.
void ShowBeside(QWidget& window, QWidget& beside);

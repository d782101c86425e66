/*
 * Places top-level windows on their screen's available area, either centred or beside another
 * window. PlaceBeside does the geometry on frame rectangles alone. ShowBeside measures the other
 * window's frame margins, grows the sizes by them, places the frame, and then shrinks it back to
 * the client geometry that setGeometry takes.
 */
#include "ui/Placement.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// Between two windows side by side.
constexpr int Gap = 8;

const QScreen* ScreenOf(const QWidget& window) {
    // Without any screen, callers either do nothing or only show the window.
    return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}

}  // namespace

void CentreOnScreen(QWidget& window, QSize outerSize) {
    const QScreen* screen = ScreenOf(window);
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    // Example: available area 0,0 1920×1040 and outer size 800×600 give a centre of (959,519) and
    // a top-left of (559,219).
    window.move(available.center() - QPoint(outerSize.width() / 2, outerSize.height() / 2));
}

SideBySide PlaceBeside(const QRect& beside, QSize preferred, QSize minimum, const QRect& available) {
    SideBySide placed;
    // The height is never below the minimum, even on a shorter screen; with a preferred 900, a
    // minimum 300 and an available 800, it is 800.
    const int height = std::clamp(preferred.height(), minimum.height(), std::max(minimum.height(), available.height()));
    // The top follows the other window's top but is raised until the bottom fits, and never goes
    // above the area's top.
    const int top = std::max(available.top(), std::min(beside.top(), available.top() + available.height() - height));
    const int rightRoom = available.left() + available.width() - (beside.left() + beside.width()) - Gap;
    const int leftRoom = beside.left() - available.left() - Gap;
    const auto onRight = [&](int width) { return QRect(beside.left() + beside.width() + Gap, top, width, height); };
    const auto onLeft = [&](int width) { return QRect(beside.left() - Gap - width, top, width, height); };
    if (rightRoom >= preferred.width()) {
        placed.frame = onRight(preferred.width());
    } else if (leftRoom >= preferred.width()) {
        placed.frame = onLeft(preferred.width());
    } else if (std::max(rightRoom, leftRoom) >= minimum.width()) {
        // With the area at 0..1920 and the other window at left 600, width 800, the right room is
        // 512 and the left is 592. A preferred 700 with a minimum 400 goes left at x 0, width 592;
        // ties go right.
        placed.frame = rightRoom >= leftRoom ? onRight(rightRoom) : onLeft(leftRoom);
    } else if (available.width() >= beside.width() + Gap + minimum.width()) {
        placed.besideMoves = true;
        placed.besideMovedTo = QPoint(available.left(), beside.top());
        const int width = std::min(preferred.width(), available.width() - beside.width() - Gap);
        placed.frame = QRect(available.left() + beside.width() + Gap, top, width, height);
    } else {
        // The width is at least the minimum, even when that is wider than the screen.
        const int width = std::max(minimum.width(), std::min(preferred.width(), available.width()));
        placed.frame = QRect(available.left() + available.width() - width, top, width, height);
    }
    return placed;
}

void ShowBeside(QWidget& window, QWidget& beside) {
    const QScreen* screen = ScreenOf(beside);
    if (!screen) {
        window.show();
        return;
    }
    // The new window's frame is not known before it is shown: it is taken to be the other one's.
    const QRect outer = beside.frameGeometry();
    const QRect inner = beside.geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    // Both sizes are grown by the borrowed frame, so PlaceBeside compares frames with frames.
    const SideBySide placed = PlaceBeside(outer, window.size() + frameSize, window.minimumSize() + frameSize,
                                          screen->availableGeometry());
    if (placed.besideMoves) beside.move(placed.besideMovedTo);
    // The frame is shrunk back to the client area that setGeometry expects.
    window.setGeometry(placed.frame.marginsRemoved(frame));
    window.show();
}

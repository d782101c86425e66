/*
 * Gives the timeline bar its behaviour: the slider maps positions to steps and back, and the six
 * move buttons are bound to the window's actions. The slider's value changes, press and release
 * become Dragged while its handle is held and Chosen otherwise. Present and PresentNothing set
 * first_ and last_, which StepAt and PositionOf depend on, and they block the slider's signals so
 * that an update from code is never reported as a move by the user. SetMoves reads every one of
 * the six actions, so none may be null.
 */
#include "ui/TimelineBar.h"

#include <climits>
#include <cmath>
#include <initializer_list>

#include <QAction>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QRectF>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

// The glyphs' parts on a 16 x 16 grid: triangles and bars, as players draw them.
struct GlyphParts {
    std::initializer_list<QPolygonF> triangles;
    std::initializer_list<QRectF> bars;
};

// Fills the shapes in dark grey with no outline, at 16, 24 and 32 pixels, by scaling the 16-unit
// grid, so the icon holds one pixmap per size.
QIcon DrawGlyph(const GlyphParts& parts) {
    QIcon icon;
    for (const int size : {16, 24, 32}) {
        QPixmap picture(size, size);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 16.0, size / 16.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(40, 40, 40));
        for (const QPolygonF& triangle : parts.triangles) painter.drawPolygon(triangle);
        for (const QRectF& bar : parts.bars) painter.drawRect(bar);
        icon.addPixmap(picture);
    }
    return icon;
}

}  // namespace

TimelineBar::TimelineBar(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    setFixedHeight(BarHeight);
    StepSlider->setTracking(true);
    // With tracking on, valueChanged fires on every move. While the handle is held, that is a
    // drag; otherwise a click on the groove or a key moved the slider, which counts as a choice.
    connect(StepSlider, &QSlider::valueChanged, this, [this](int position) {
        if (StepSlider->isSliderDown()) {
            emit Dragged(StepAt(position));
        } else {
            emit Chosen(StepAt(position));
        }
    });
    // Pressing reports a drag at the current step even before any move, and releasing turns the
    // handle's final place into a choice.
    connect(StepSlider, &QSlider::sliderPressed, this, [this] { emit Dragged(StepAt(StepSlider->value())); });
    connect(StepSlider, &QSlider::sliderReleased, this, [this] { emit Chosen(StepAt(StepSlider->value())); });
    PresentNothing();
}

void TimelineBar::SetMoves(const Moves& moves) {
    const struct {
        QToolButton* button;
        QAction* action;
        GlyphParts glyph;
    } buttons[] = {
        {StartButton, moves.start, {{QPolygonF({{13, 3}, {13, 13}, {6, 8}})}, {QRectF(3, 3, 2, 10)}}},
        {PreviousAnnihilationButton,
         moves.previousAnnihilation,
         {{QPolygonF({{8, 3}, {8, 13}, {2, 8}}), QPolygonF({{14, 3}, {14, 13}, {8, 8}})}, {}}},
        {StepBackButton, moves.stepBack, {{QPolygonF({{10, 3}, {10, 13}, {3, 8}})}, {QRectF(11, 3, 2, 10)}}},
        {StepForwardButton, moves.stepForward, {{QPolygonF({{6, 3}, {6, 13}, {13, 8}})}, {QRectF(3, 3, 2, 10)}}},
        {NextAnnihilationButton,
         moves.nextAnnihilation,
         {{QPolygonF({{2, 3}, {2, 13}, {8, 8}}), QPolygonF({{8, 3}, {8, 13}, {14, 8}})}, {}}},
        {EndButton, moves.end, {{QPolygonF({{3, 3}, {3, 13}, {10, 8}})}, {QRectF(11, 3, 2, 10)}}},
    };
    // The tooltip joins the action's text and its shortcut in the platform's notation, and
    // enabledChanged keeps the button in step with the action from then on.
    for (const auto& [button, action, glyph] : buttons) {
        button->setIcon(DrawGlyph(glyph));
        button->setToolTip(QStringLiteral("%1 (%2)").arg(action->text(), action->shortcut().toString(QKeySequence::NativeText)));
        button->setEnabled(action->isEnabled());
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::enabledChanged, button, &QWidget::setEnabled);
    }
}

void TimelineBar::Present(StepNumber first, StepNumber last, StepNumber shown) {
    first_ = first;
    last_ = last;
    // Blocked so that setting the range and value here emits neither Dragged nor Chosen.
    const QSignalBlocker quiet(StepSlider);
    StepSlider->setEnabled(true);
    StepSlider->setRange(0, PositionOf(last));
    // A slider held by the user keeps its place: the step shown follows the handle, not back.
    if (!StepSlider->isSliderDown()) StepSlider->setValue(PositionOf(shown));
    // A page is a tenth of the range, and at least one step; for example, a range of 0..45 gives a
    // page of 4.
    StepSlider->setPageStep(std::max(1, StepSlider->maximum() / 10));
    StepLabel->setText(QStringLiteral("Step %1 of %2").arg(shown).arg(last));
}

void TimelineBar::PresentNothing() {
    first_ = last_ = 0;
    const QSignalBlocker quiet(StepSlider);
    // A range of 0..0, together with first_ = last_ = 0, maps every position to step 0.
    StepSlider->setRange(0, 0);
    StepSlider->setEnabled(false);
    StepLabel->clear();
}

StepNumber TimelineBar::StepAt(int position) const {
    const StepNumber span = last_ - first_;
    // Up to INT_MAX steps fit one per position: with first_ at 100, position 5 is step 105. Beyond
    // that, positions are scaled over the span in long double; a span of 2 × INT_MAX makes
    // position 1 step first_ + 2.
    if (span <= INT_MAX) return first_ + position;
    return first_ + static_cast<StepNumber>(std::llround(static_cast<long double>(position) * span / INT_MAX));
}

int TimelineBar::PositionOf(StepNumber step) const {
    const StepNumber span = last_ - first_;
    // A step outside first_..last_ is clamped to the nearer end before it is mapped.
    const StepNumber offset = std::clamp(step - first_, StepNumber{0}, span);
    if (span <= INT_MAX) return static_cast<int>(offset);
    // The inverse of StepAt's scaling, rounded to the nearest position.
    return static_cast<int>(std::llround(static_cast<long double>(offset) * INT_MAX / span));
}

#pragma once

#include <QWidget>

#include "core/Global.h"
#include "ui_TimelineBar.h"

class QAction;
class QToolButton;

// The timeline bar at the bottom of the main window: a slider over the steps made so far, the step
// shown, and buttons that go to the first step, the previous annihilation, one step back, one step
// forward, the next annihilation and the last step. The buttons trigger the window's actions for
// these moves, whose shortcuts the View menu lists; the slider says where it is dragged and where
// it is let go. Its controls are those of its form (ui/TimelineBar.ui).
class TimelineBar : public QWidget, public Ui::TimelineBar {
    Q_OBJECT
public:
    static constexpr int BarHeight = 26;

    explicit TimelineBar(QWidget* parent = nullptr);

    // The window's actions behind the buttons, in the order of the buttons.
    struct Moves {
        QAction* start = nullptr;
        QAction* previousAnnihilation = nullptr;
        QAction* stepBack = nullptr;
        QAction* stepForward = nullptr;
        QAction* nextAnnihilation = nullptr;
        QAction* end = nullptr;
    };
    // Each button shows its action's glyph, is enabled with it and triggers it.
    void SetMoves(const Moves& moves);

    // The steps first..last on the slider, with `shown` at its handle and in the label.
    void Present(StepNumber first, StepNumber last, StepNumber shown);
    // No steps at all (the spiral image): the slider is disabled and the label empty.
    void PresentNothing();

    // The step that a position of the slider stands for, and the position of a step: one step a
    // position, unless there are more steps than positions.
    StepNumber StepAt(int position) const;
    int PositionOf(StepNumber step) const;

signals:
    // The slider is held at the handle and moved to this step (or just pressed there).
    void Dragged(StepNumber step);
    // The slider was let go at this step, or moved there by a click beside its handle.
    void Chosen(StepNumber step);

private:
    StepNumber first_ = 0;
    StepNumber last_ = 0;
};

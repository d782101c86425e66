#include "ui/PictureWidget.h"

#include <optional>

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "ui/MainForm.h"
#include "view/ViewState.h"

namespace {

std::optional<MouseButton> ToMouseButton(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton: return MouseButton::Left;
        case Qt::MiddleButton: return MouseButton::Middle;
        case Qt::RightButton: return MouseButton::Right;
        default: return std::nullopt;
    }
}

}  // namespace

PictureWidget::PictureWidget(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void PictureWidget::ShowOwnDrawing() {
    ownDrawingPending_ = true;
    update();
}

void PictureWidget::AskForRepaint() {
    ownDrawingPending_ = false;
    update();
}

void PictureWidget::paintEvent(QPaintEvent*) {
    if (!form_) return;
    // A paint the program asked for shows its drawing; any other paint is the window's own paint
    // handler, which draws anew (and turns a spinning spiral once more).
    if (!ownDrawingPending_) form_->FormPaint();
    ownDrawingPending_ = false;
    QPainter painter(this);
    painter.drawImage(0, 0, form_->ShownImage());
}

void PictureWidget::mousePressEvent(QMouseEvent* event) {
    const auto button = ToMouseButton(event->button());
    if (!form_ || !button) return;
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        leftPress_ = at;
        leftDown_ = true;
        arranging_ = form_->ArrangeDragStart(at.x(), at.y(), event->modifiers() & Qt::ShiftModifier);
        if (arranging_) return;
    }
    MouseDown(View, *button, at.x(), at.y());
}

void PictureWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!form_ || !form_->ArrangeDragging()) return;
    const QPoint at = event->position().toPoint();
    form_->ArrangeDragMove(at.x(), at.y());
}

void PictureWidget::mouseReleaseEvent(QMouseEvent* event) {
    const auto button = ToMouseButton(event->button());
    if (!form_ || !button) return;
    const QPoint at = event->position().toPoint();
    const bool left = event->button() == Qt::LeftButton;
    if (left && arranging_) {
        arranging_ = false;
        form_->ArrangeDragEnd(at.x(), at.y());
    } else {
        Scene scene = form_->MakeScene();
        MouseUp(scene, *button, at.x(), at.y());
        form_->PresentImage();
    }
    // A press and release at one point turned the view by nothing: it is a click.
    const bool click = left && leftDown_ && at == leftPress_;
    const bool doubleClick = doubleClicked_;
    if (left) {
        leftDown_ = false;
        doubleClicked_ = false;
    }
    if (!click) return;
    form_->PictureClick(at.x(), at.y(), event->modifiers() & Qt::ControlModifier);
    if (doubleClick) form_->PictureDoubleClick(at.x(), at.y());
}

// The second press of a double-click is a press as the first was; the release after it opens
// the editor.
void PictureWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
    if (event->button() == Qt::LeftButton) doubleClicked_ = true;
}

bool PictureWidget::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && form_) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = form_->PictureToolTip(help->pos().x(), help->pos().y());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QWidget::event(event);
}

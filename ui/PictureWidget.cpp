#include "ui/PictureWidget.h"

#include <optional>

#include <QMouseEvent>
#include <QPainter>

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
    MouseDown(View, *button, at.x(), at.y());
}

void PictureWidget::mouseReleaseEvent(QMouseEvent* event) {
    const auto button = ToMouseButton(event->button());
    if (!form_ || !button) return;
    const QPoint at = event->position().toPoint();
    Scene scene = form_->MakeScene();
    MouseUp(scene, *button, at.x(), at.y());
    form_->PresentImage();
}

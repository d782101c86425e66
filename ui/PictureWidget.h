#pragma once

#include <QPoint>
#include <QWidget>

class TMainForm;

// The drawing area: shows the window's image and passes mouse presses and releases on. A left
// click without movement also picks a mivon, a double-click opens it in the editor, and in Arrange
// mode a left drag that takes hold of a mivon or its arrow is the window's, not the view's.
class PictureWidget : public QWidget {
    Q_OBJECT
public:
    explicit PictureWidget(QWidget* parent = nullptr);
    // The window whose image it shows and whose handlers its paints and mouse events run.
    void Attach(TMainForm& form) { form_ = &form; }
    // Shows what the program has just drawn, without the paint handler's own drawing.
    void ShowOwnDrawing();
    // Asks for the window's own paint handler to draw anew at the next paint, which comes at once.
    void AskForRepaint();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    TMainForm* form_ = nullptr;
    bool ownDrawingPending_ = false;
    QPoint leftPress_;
    bool leftDown_ = false;
    bool doubleClicked_ = false;
    // The left press took hold of a mivon or an arrow: its release ends that drag (or nothing,
    // when Esc let go of it), never a turn of the view.
    bool arranging_ = false;
};

#pragma once

#include <QFont>
#include <QPushButton>
#include <QString>

// A push button whose caption may be longer than its box holds: a caption that does not fit on one
// line in the button's font is shown in the largest smaller face that holds it, on one line or
// broken between its words, and its tool tip then adds the whole caption.
class CaptionButton : public QPushButton {
    Q_OBJECT
public:
    explicit CaptionButton(QWidget* parent = nullptr);

    // How the caption is drawn: its font and its text flags (Qt::TextWordWrap when it is broken).
    struct CaptionForm {
        QFont font;
        int flags = 0;
        bool reduced = false;  // drawn other than in the button's own font on one line
    };
    CaptionForm Form() const;
    // The room the caption is drawn in.
    QRect CaptionRoom() const;
    // The tool tip, with the whole caption added while the caption is reduced.
    QString ToolTipText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

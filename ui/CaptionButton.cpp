/*
 * Draws a push button's caption in a smaller face or wrapped when it does not fit on one line.
 * Form measures the caption against CaptionRoom, and its result drives both painting and the tool
 * tip, so the two always agree. Form is recomputed on every paint and every tool-tip request
 * rather than cached, so a new text, font or size takes effect at once.
 */
#include "ui/CaptionButton.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolTip>

namespace {

// Below this a face is no longer read at a glance.
constexpr int SmallestPixelSize = 7;

}  // namespace

CaptionButton::CaptionButton(QWidget* parent) : QPushButton(parent) {}

// Both measuring and drawing use this rectangle inside the bevel, so a caption judged to fit is
// drawn in the same room.
QRect CaptionButton::CaptionRoom() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
}

CaptionButton::CaptionForm CaptionButton::Form() const {
    const QRect room = CaptionRoom();
    const QString caption = text();
    const int single = Qt::AlignCenter | Qt::TextShowMnemonic;
    const int broken = single | Qt::TextWordWrap;
    CaptionForm form{font(), single, false};
    // pixelSize() is -1 for a font set in points, so the face's line height becomes the starting
    // size.
    const int full = font().pixelSize() > 0 ? font().pixelSize() : QFontMetrics(font()).height();
    // Each size is tried first on one line and then wrapped, so the first fit is the largest size
    // that fits, with one line preferred at an equal size; for example, at a full 13 px, a caption
    // that fits only when wrapped comes out as 13 px wrapped.
    for (int pixels = full; pixels >= SmallestPixelSize; --pixels) {
        QFont face = font();
        face.setPixelSize(pixels);
        const QFontMetrics metrics(face);
        for (const int flags : {single, broken}) {
            const QRect needed = metrics.boundingRect(room, flags, caption);
            if (needed.width() <= room.width() && needed.height() <= room.height()) {
                form.font = face;
                form.flags = flags;
                // Only the full size on one line counts as not reduced.
                form.reduced = pixels != full || flags != single;
                return form;
            }
        }
    }
    // Nothing fits: the smallest face, broken between words.
    form.font.setPixelSize(SmallestPixelSize);
    form.flags = broken;
    form.reduced = true;
    return form;
}

QString CaptionButton::ToolTipText() const {
    if (!Form().reduced) return toolTip();
    // Ampersands mark mnemonics in the caption and are dropped from the tool-tip text.
    const QString caption = QString(text()).remove(QLatin1Char('&'));
    return toolTip().isEmpty() ? caption : QStringLiteral("%1 (%2)").arg(toolTip(), caption);
}

bool CaptionButton::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const QString tip = ToolTipText();
        // With no tip at all, the base class handles the event as usual.
        if (tip.isEmpty()) return QPushButton::event(event);
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
        return true;
    }
    return QPushButton::event(event);
}

void CaptionButton::paintEvent(QPaintEvent* event) {
    const CaptionForm form = Form();
    // An unreduced caption keeps the style's stock painting.
    if (!form.reduced) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws the bevel, focus and icon without text, and the caption is then drawn over
    // it in the reduced face.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.setFont(form.font);
    style()->drawItemText(&painter, CaptionRoom(), form.flags, option.palette, isEnabled(), text(),
                          QPalette::ButtonText);
}

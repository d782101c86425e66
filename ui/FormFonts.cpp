/*
 * Sets each widget's font size in pixels from its fontPixelSize property and leaves widgets
 * without that property untouched.
 */
#include "ui/FormFonts.h"

#include <QFont>
#include <QList>
#include <QVariant>
#include <QWidget>

void ApplyFontPixelSizes(QWidget& window) {
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    // findChildren leaves out the window itself, so the window is put first.
    widgets.prepend(&window);
    for (QWidget* widget : widgets) {
        const QVariant pixels = widget->property("fontPixelSize");
        if (!pixels.isValid()) continue;
        QFont font = widget->font();
        font.setPixelSize(pixels.toInt());
        widget->setFont(font);
    }
}

#include "ui/RunGlyphs.h"

#include <initializer_list>

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPointF>
#include <QPolygonF>

namespace {

// The sizes drawn: the buttons' usual icon size, and one and a half and twice it for denser screens.
constexpr int GlyphSizes[] = {16, 24, 32};

// A glyph as strokes on a 16 x 16 grid, drawn at `size` pixels with a pen of two grid units.
QPixmap DrawStrokes(int size, const QColor& colour, std::initializer_list<QPolygonF> strokes) {
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 16.0, size / 16.0);
    painter.setPen(QPen(colour, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const QPolygonF& stroke : strokes) painter.drawPolyline(stroke);
    return picture;
}

}  // namespace

QIcon CheckMarkGlyph() {
    QIcon icon;
    for (const int size : GlyphSizes)
        icon.addPixmap(DrawStrokes(size, QColor(0, 128, 0), {QPolygonF({{3, 8.5}, {6.5, 12}, {13, 4}})}));
    return icon;
}

QIcon CrossGlyph() {
    QIcon icon;
    for (const int size : GlyphSizes)
        icon.addPixmap(DrawStrokes(size, QColor(200, 0, 0), {QPolygonF({{4, 4}, {12, 12}}), QPolygonF({{12, 4}, {4, 12}})}));
    return icon;
}

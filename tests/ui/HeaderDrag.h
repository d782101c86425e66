#pragma once

#include <QHeaderView>
#include <QTest>

// Drags the right edge of a header's section by dx pixels with the mouse, as a user widens a column.
inline void DragSectionEdge(QHeaderView* header, int section, int dx) {
    const int edge = header->sectionViewportPosition(section) + header->sectionSize(section) - 1;
    const int y = header->viewport()->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(header->viewport(), QPoint(edge + dx / 2, y));
    QTest::mouseMove(header->viewport(), QPoint(edge + dx, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + dx, y));
}

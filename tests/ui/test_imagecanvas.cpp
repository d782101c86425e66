// The window's image canvas: fills, pixels, lines and texts, and that a black clear always leaves
// nothing behind, whatever was drawn since the last one.

#include <QTest>

#include "ui/ImageCanvas.h"
#include "Pixels.h"

namespace {

// Counts every pixel that differs from `value` by scanning the whole image, so a test can say
// exactly how many pixels changed from the black start. For example, a fresh 20 x 10 canvas
// counted against BlackPixel gives 0.
int CountNot(const QImage& image, QRgb value) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) != value;
    return count;
}

}  // namespace

// Each slot builds its own canvas, so nothing drawn in one test carries into another.
class ImageCanvasTest : public QObject {
    Q_OBJECT

private slots:
    void fillExcludesRightAndBottom() {
        ImageCanvas canvas;
        canvas.Resize(20, 10);
        // The third and fourth arguments act as exclusive right and bottom edges. Columns 2 to 4
        // (3 of them) and rows 3 to 6 (4 of them) turn red, which gives the 12 pixels counted
        // below.
        canvas.FillRect(2, 3, 5, 7, Red);
        const QImage& image = canvas.Image();
        QCOMPARE(CountNot(image, BlackPixel), 3 * 4);
        QCOMPARE(image.pixel(2, 3), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(4, 6), qRgb(255, 0, 0));
        // Column 5 and row 7 are the exclusive edges, so they stay black while (4, 6) just inside
        // is red.
        QCOMPARE(image.pixel(5, 6), BlackPixel);
        QCOMPARE(image.pixel(4, 7), BlackPixel);
        // Beyond the image it is cut off, not wrapped.
        canvas.FillRect(-5, -5, 100, 1, White);
        // The white fill spans columns -5 to 94 and rows -5 to -5 + 1 exclusive. Clipped to the 20
        // x 10 image, only row 0 is left, which is 20 pixels, and it does not overlap the red rows
        // 3 to 6.
        QCOMPARE(CountNot(canvas.Image(), BlackPixel), 20 + 3 * 4);
    }

    void pixelsOutsideAreCutOff() {
        ImageCanvas canvas;
        canvas.Resize(8, 8);
        // Each point lies just past one edge (8 is one beyond the last index, 7), and the
        // INT_MIN/INT_MAX pair tests extremes. None of them may land anywhere in the image.
        for (QPoint p : {QPoint(-1, 0), QPoint(0, -1), QPoint(8, 0), QPoint(0, 8), QPoint(INT_MIN, INT_MAX)})
            canvas.SetPixel(p.x(), p.y(), Lime);
        QCOMPARE(CountNot(canvas.Image(), BlackPixel), 0);
        // The last in-range corner must still be drawn, so the cut-off is exact at the edge.
        canvas.SetPixel(7, 7, Lime);
        QCOMPARE(canvas.Image().pixel(7, 7), qRgb(0, 255, 0));
    }

    // Each row gives the expected pixel count for one line: one pixel per step along the longer
    // axis, both ends included. Horizontal 2..12 gives 11, vertical 3..15 gives 13, the diagonal
    // gives 10, the steep line spans rows 1..18 and gives 18, and a zero-length line gives 1.
    void lines_data() {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<int>("pixels");
        QTest::newRow("horizontal") << QPoint(2, 5) << QPoint(12, 5) << 11;
        QTest::newRow("vertical up") << QPoint(4, 15) << QPoint(4, 3) << 13;
        QTest::newRow("diagonal") << QPoint(0, 0) << QPoint(9, 9) << 10;
        QTest::newRow("steep") << QPoint(10, 1) << QPoint(13, 18) << 18;
        QTest::newRow("single point") << QPoint(7, 7) << QPoint(7, 7) << 1;
    }

    // One pixel wide, both ends drawn, the pen moved to the end.
    void lines() {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(int, pixels);
        ImageCanvas canvas;
        canvas.Resize(20, 20);
        canvas.MoveTo(from.x(), from.y());
        canvas.LineTo(to.x(), to.y(), White);
        const QImage& image = canvas.Image();
        QCOMPARE(CountNot(image, BlackPixel), pixels);
        QCOMPARE(image.pixel(from), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(to), qRgb(255, 255, 255));
        // This second line starts wherever the first one left the pen. A red pixel at (to.x, 19)
        // therefore shows that the pen ended on `to`.
        canvas.LineTo(to.x(), 19, Red);
        QCOMPARE(image.pixel(to.x(), 19), qRgb(255, 0, 0));
    }

    // A blown-up picture's far-away points neither hang the line nor lose its visible part.
    void farLinesAreClipped() {
        ImageCanvas canvas;
        canvas.Resize(50, 50);
        // The endpoints are two billion pixels off each side, so their difference does not fit in
        // an int. The test only finishes and passes if all 50 pixels of row 25 are drawn.
        canvas.MoveTo(-2000000000, 25);
        canvas.LineTo(2000000000, 25, White);
        for (int x = 0; x < 50; ++x) QCOMPARE(canvas.Image().pixel(x, 25), qRgb(255, 255, 255));
        canvas.MoveTo(-2000000000, -2000000000);
        // This line runs entirely left of x = 0, so the count must stay at the 50 white pixels
        // from the first line.
        canvas.LineTo(-1000000000, 2000000000, Red);  // misses the image
        QCOMPARE(CountNot(canvas.Image(), BlackPixel), 50);
    }

    // Text on an opaque black box at its top-left corner.
    void textOnOpaqueBlack() {
        ImageCanvas canvas;
        canvas.Resize(60, 40);
        // A white background makes the text's black box distinguishable from the canvas.
        canvas.FillRect(0, 0, 60, 40, White);
        canvas.TextOut(10, 12, "48", Lime);
        const QImage& image = canvas.Image();
        // The black box begins exactly at the text position, while the pixels just left of it and
        // just above it stay white.
        QCOMPARE(image.pixel(10, 12), BlackPixel);
        QCOMPARE(image.pixel(9, 12), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(10, 11), qRgb(255, 255, 255));
        int lime = 0, white = 0;
        // This is an 8 x 10 region inside the text box; glyph pixels may be blended, so lime is
        // judged by thresholds.
        for (int y = 12; y < 22; ++y)  // well inside the box of two 8-point digits
            for (int x = 10; x < 18; ++x) {
                lime += qGreen(image.pixel(x, y)) > 128 && qRed(image.pixel(x, y)) < 128;
                white += image.pixel(x, y) == qRgb(255, 255, 255);
            }
        QVERIFY(lime > 3);
        // No white shows through anywhere in the region, so the box behind the glyphs is fully
        // opaque.
        QCOMPARE(white, 0);
    }

    // Each scenario number selects one case of the switch in clearLeavesNothing; the row names say
    // what is drawn before the clear.
    void clearLeavesNothing_data() {
        QTest::addColumn<int>("scenario");
        QTest::newRow("pixels") << 0;
        QTest::newRow("line") << 1;
        QTest::newRow("text") << 2;
        QTest::newRow("partial fill then pixels") << 3;
        QTest::newRow("more pixels than are tracked") << 4;
        QTest::newRow("pixels, clear, pixels") << 5;
        QTest::newRow("white fill then pixels") << 6;
        QTest::newRow("copy taken, then pixels") << 7;
    }

    void clearLeavesNothing() {
        QFETCH(int, scenario);
        ImageCanvas canvas;
        canvas.Resize(100, 80);
        // This is only filled in scenario 7, to check that an image copy taken before the clear
        // keeps its content.
        QImage copy;
        switch (scenario) {
            case 0:
                for (int i = 0; i < 48; ++i) canvas.SetPixel(i * 2, i, Lime);
                break;
            case 1:
                canvas.SetPixel(1, 1, Lime);
                canvas.MoveTo(0, 0);
                canvas.LineTo(99, 79, White);
                break;
            case 2:
                canvas.TextOut(5, 5, "12", Lime);
                break;
            case 3:
                canvas.FillRect(10, 10, 20, 20, Red);
                canvas.SetPixel(50, 50, Lime);
                break;
            case 4:
                for (int y = 0; y < 80; ++y)
                    for (int x = 0; x < 100; ++x) canvas.SetPixel(x, y, Lime);
                break;
            case 5:
                canvas.SetPixel(3, 3, Lime);
                canvas.FillRect(0, 0, 100, 80, Black);
                canvas.SetPixel(4, 4, Lime);
                break;
            case 6:
                canvas.FillRect(0, 0, 100, 80, White);
                canvas.SetPixel(4, 4, Lime);
                break;
            case 7:
                canvas.SetPixel(3, 3, Lime);
                copy = canvas.Image();
                canvas.SetPixel(6, 6, Lime);
                break;
        }
        // Every scenario must leave some non-black pixel, otherwise the clear below would prove
        // nothing.
        QVERIFY(CountNot(canvas.Image(), BlackPixel) > 0);
        // The width of 604 reaches past the 100-pixel image, and the fill must clip it rather than
        // fail.
        canvas.FillRect(0, 0, 604, 80, Black);  // the drawing area may be wider than the image
        QCOMPARE(CountNot(canvas.Image(), BlackPixel), 0);
        // The copy taken before the second lime pixel and the clear must still show its lime pixel
        // at (3, 3).
        if (scenario == 7) QCOMPARE(copy.pixel(3, 3), qRgb(0, 255, 0));  // the copy keeps its picture
        // And the next picture starts from black too.
        canvas.SetPixel(9, 9, Lime);
        // A second draw-and-clear round checks that the canvas is not left in a state where later
        // clears miss pixels.
        canvas.FillRect(0, 0, 100, 80, Black);
        QCOMPARE(CountNot(canvas.Image(), BlackPixel), 0);
    }
};

QTEST_MAIN(ImageCanvasTest)
#include "test_imagecanvas.moc"

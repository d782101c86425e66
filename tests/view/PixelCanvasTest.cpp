/*
 * Tests for PixelCanvas, the in-memory raster that the drawing code paints on. FillRect leaves out
 * its right and bottom edges and clips to the canvas. Lines include both end points and leave the
 * pen at their end, and lines from far outside cost only their visible part. Text is recorded with
 * its position and blanks a black box. Pixels set outside the canvas are dropped.
 */
#include <limits>

#include <gtest/gtest.h>

#include "view/PixelCanvas.h"
#include "ViewTestValues.h"

namespace {


// Counts the canvas pixels of one colour by scanning every row and column.
int CountOf(const PixelCanvas& canvas, Rgb color) {
    int count = 0;
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x) count += canvas.Pixel(x, y) == color;
    return count;
}

TEST(PixelCanvasTest, FillLeavesOutTheRightAndBottomEdgesAndClips) {
    PixelCanvas canvas(10, 8, Grey);
    canvas.FillRect(2, 3, 5, 6, Red);
    // The rectangle (2, 3)-(5, 6) covers x 2..4 and y 3..5, which is 3 x 3 = 9 pixels.
    EXPECT_EQ(CountOf(canvas, Red), 9);
    EXPECT_EQ(canvas.Pixel(2, 3), Red);
    EXPECT_EQ(canvas.Pixel(4, 5), Red);
    EXPECT_EQ(canvas.Pixel(5, 5), Grey);
    EXPECT_EQ(canvas.Pixel(4, 6), Grey);
    canvas.FillRect(-100, -100, 100, 100, Black);
    // Clipped to the whole 10 x 8 canvas: 80 pixels.
    EXPECT_EQ(CountOf(canvas, Black), 80);
}

TEST(PixelCanvasTest, LinesIncludeBothEndsAndMoveThePen) {
    PixelCanvas canvas(10, 10, Grey);
    canvas.MoveTo(1, 1);
    canvas.LineTo(4, 4, White);
    canvas.LineTo(4, 1, Red);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(canvas.Pixel(i, i), White) << i;
    for (int y = 1; y <= 4; ++y) EXPECT_EQ(canvas.Pixel(4, y), Red) << y;
    // The white diagonal covers (1,1) to (4,4). The red line then paints over (4,4) and adds (4,1)
    // to (4,3), leaving 3 white and 4 red pixels.
    EXPECT_EQ(CountOf(canvas, White) + CountOf(canvas, Red), 7);
}

TEST(PixelCanvasTest, ShallowLineStepsOncePerColumn) {
    PixelCanvas canvas(12, 5, Grey);
    canvas.MoveTo(0, 0);
    canvas.LineTo(10, 2, White);
    // A run of 10 columns against a rise of 2 gives one pixel for each of the 11 columns.
    EXPECT_EQ(CountOf(canvas, White), 11);
    EXPECT_EQ(canvas.Pixel(0, 0), White);
    EXPECT_EQ(canvas.Pixel(5, 1), White);
    EXPECT_EQ(canvas.Pixel(10, 2), White);
}

// A clamped, far-away end point costs only the visible part and draws it where it belongs.
TEST(PixelCanvasTest, LineFromFarOutsideDrawsTheInsidePart) {
    constexpr int far = std::numeric_limits<int>::min();
    PixelCanvas canvas(10, 10, Grey);
    canvas.MoveTo(far, 5);
    canvas.LineTo(6, 5, Lime);
    EXPECT_EQ(CountOf(canvas, Lime), 7);
    for (int x = 0; x <= 6; ++x) EXPECT_EQ(canvas.Pixel(x, 5), Lime) << x;
    canvas.MoveTo(3, std::numeric_limits<int>::max());
    canvas.LineTo(3, far, Red);
    // A vertical line from IntMax to IntMin at x = 3 covers all 10 rows.
    EXPECT_EQ(CountOf(canvas, Red), 10);
}

TEST(PixelCanvasTest, TextKeepsItsPlaceAndBlanksItsBox) {
    PixelCanvas canvas(40, 20, Grey);
    canvas.TextOut(3, 4, "12", Lime);
    ASSERT_EQ(canvas.Texts().size(), 1u);
    EXPECT_EQ(canvas.Texts()[0].text, "12");
    EXPECT_EQ(canvas.Texts()[0].x, 3);
    EXPECT_EQ(canvas.Texts()[0].y, 4);
    EXPECT_EQ(canvas.Texts()[0].color, Lime);
    // Two glyphs, so two glyph boxes are blanked, starting at (3, 4).
    EXPECT_EQ(CountOf(canvas, Black), 2 * PixelCanvas::GlyphWidth * PixelCanvas::GlyphHeight);
    EXPECT_EQ(canvas.Pixel(3, 4), Black);
    EXPECT_EQ(canvas.Pixel(2, 4), Grey);
}

TEST(PixelCanvasTest, PointsOutsideAreIgnored) {
    PixelCanvas canvas(5, 5, Grey);
    canvas.SetPixel(-1, 2, Red);
    canvas.SetPixel(5, 2, Red);
    canvas.SetPixel(2, 5, Red);
    canvas.SetPixel(4, 4, Red);
    EXPECT_EQ(CountOf(canvas, Red), 1);
}

}  // namespace

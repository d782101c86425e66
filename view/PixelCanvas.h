#pragma once

#include <string>
#include <vector>

#include "view/Canvas.h"

// An in-memory RGB picture behind the Canvas interface, for drawing without a window (tests, the
// batch tool). Everything is clipped to the picture. Lines include both end points. Text has no
// glyphs: each text paints its opaque black box, GlyphWidth per character by GlyphHeight, and is
// kept in Texts() so callers can see what was written where.
class PixelCanvas : public Canvas {
public:
    static constexpr int GlyphWidth = 6;
    static constexpr int GlyphHeight = 10;

    struct Text {
        int x = 0, y = 0;
        std::string text;
        Rgb color;
    };

    PixelCanvas(int width, int height, Rgb background = Black);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    // The colour at (x, y); the picture must contain the point.
    Rgb Pixel(int x, int y) const;
    const std::vector<Text>& Texts() const { return texts_; }

    void FillRect(int x1, int y1, int x2, int y2, Rgb color) override;
    void SetPixel(int x, int y, Rgb color) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y, Rgb pen) override;
    void TextOut(int x, int y, std::string_view text, Rgb color) override;

private:
    int width_;
    int height_;
    std::vector<Rgb> pixels_;
    std::vector<Text> texts_;
    int penX_ = 0, penY_ = 0;
};

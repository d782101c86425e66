/*
 * An in-memory Canvas: a row-major vector of Rgb whose width and height are floored at zero. Every
 * write is clipped to the picture. LineTo keeps a pen position set by MoveTo and walks only the
 * visible part of the line. TextOut records each string with its position and colour, and paints
 * only its black background box.
 */
#include "view/PixelCanvas.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Floor of a / b for b > 0.
__int128 FloorDiv(__int128 a, __int128 b) {
    __int128 q = a / b;
    // C++ division truncates toward zero, so a negative quotient with a remainder is lowered by
    // one: -7 / 2 gives -3, and the floor is -4.
    if (a % b != 0 && a < 0) --q;
    return q;
}

}  // namespace

PixelCanvas::PixelCanvas(int width, int height, Rgb background)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), background) {}

Rgb PixelCanvas::Pixel(int x, int y) const {
    return pixels_.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                      static_cast<std::size_t>(x));
}

void PixelCanvas::FillRect(int x1, int y1, int x2, int y2, Rgb color) {
    // Clipping to the picture; an empty or inverted rectangle leaves the loops with nothing to do.
    const int left = std::max(x1, 0), right = std::min(x2, width_);
    const int top = std::max(y1, 0), bottom = std::min(y2, height_);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                    static_cast<std::size_t>(x)] = color;
}

void PixelCanvas::SetPixel(int x, int y, Rgb color) {
    if (Contains(x, y))
        pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                static_cast<std::size_t>(x)] = color;
}

void PixelCanvas::MoveTo(int x, int y) {
    penX_ = x;
    penY_ = y;
}

// Walks the major axis one pixel at a time, but only over the part that can lie inside the
// picture, so a line from a clamped, far-away point costs no more than a short one.
void PixelCanvas::LineTo(int x, int y, Rgb pen) {
    const std::int64_t x0 = penX_, y0 = penY_;
    // 64 bits, because the distance between two clamped 32-bit endpoints overflows int.
    const std::int64_t dx = static_cast<std::int64_t>(x) - x0;
    const std::int64_t dy = static_cast<std::int64_t>(y) - y0;
    penX_ = x;
    penY_ = y;
    const std::int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
    // A zero-length line still plots its end point.
    if (steps == 0) {
        SetPixel(x, y, pen);
        return;
    }
    // On a tie, as in a diagonal, x is the major axis.
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t major0 = xMajor ? x0 : y0;
    const std::int64_t majorDir = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const std::int64_t minor0 = xMajor ? y0 : x0;
    const std::int64_t minorDelta = xMajor ? dy : dx;
    const std::int64_t limit = xMajor ? width_ : height_;

    // Steps t with major0 + majorDir * t inside [0, limit).
    std::int64_t tFirst = 0, tLast = steps;
    if (majorDir > 0) {
        // Example: major0 = -5, limit 100, steps 200 gives tFirst 5 and tLast 104, which is x from
        // 0 to 99.
        tFirst = std::max(tFirst, -major0);
        tLast = std::min(tLast, limit - 1 - major0);
    } else {
        tFirst = std::max(tFirst, major0 - (limit - 1));
        tLast = std::min(tLast, major0);
    }
    for (std::int64_t t = tFirst; t <= tLast; ++t) {
        const std::int64_t major = major0 + majorDir * t;
        // Nearest pixel on the minor axis, halves upwards.
        const __int128 minor = minor0 + FloorDiv(2 * static_cast<__int128>(minorDelta) * t + steps,
                                                 2 * static_cast<__int128>(steps));
        const std::int64_t px = xMajor ? major : static_cast<std::int64_t>(minor);
        const std::int64_t py = xMajor ? static_cast<std::int64_t>(minor) : major;
        // The major axis is already clipped, but the minor coordinate may still fall outside.
        if (px >= 0 && py >= 0 && px < width_ && py < height_)
            pixels_[static_cast<std::size_t>(py) * static_cast<std::size_t>(width_) +
                    static_cast<std::size_t>(px)] = pen;
    }
}

void PixelCanvas::TextOut(int x, int y, std::string_view text, Rgb color) {
    texts_.push_back({x, y, std::string(text), color});
    // The box is as wide as the text length times GlyphWidth. It is computed in 64 bits and cut at
    // the picture's edge before narrowing to int.
    const std::int64_t right = static_cast<std::int64_t>(x) +
                               static_cast<std::int64_t>(text.size()) * GlyphWidth;
    const std::int64_t bottom = static_cast<std::int64_t>(y) + GlyphHeight;
    FillRect(x, y, static_cast<int>(std::min<std::int64_t>(right, width_)),
             static_cast<int>(std::min<std::int64_t>(bottom, height_)), Black);
}

#pragma once

#include <cstdint>
#include <string_view>

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb Black{0, 0, 0};
inline constexpr Rgb Lime{0, 255, 0};
inline constexpr Rgb White{255, 255, 255};
inline constexpr Rgb Red{255, 0, 0};

// The drawing surface of the main window, in its client pixels (x right, y down).
class Canvas {
public:
    virtual ~Canvas() = default;
    // Fills from (x1, y1) to (x2, y2), right and bottom edges excluded.
    virtual void FillRect(int x1, int y1, int x2, int y2, Rgb color) = 0;
    virtual void SetPixel(int x, int y, Rgb color) = 0;
    virtual void MoveTo(int x, int y) = 0;
    // A one-pixel line from the pen position to (x, y); the pen moves there.
    virtual void LineTo(int x, int y, Rgb pen) = 0;
    // Text with its top-left corner at (x, y), on an opaque black background.
    virtual void TextOut(int x, int y, std::string_view text, Rgb color) = 0;
};

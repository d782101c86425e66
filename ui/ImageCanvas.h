#pragma once

#include <string_view>

#include <QFont>
#include <QImage>

#include "view/Canvas.h"

// The drawing surface of the main window: a QImage in client pixels. Everything outside the
// image is cut off.
class ImageCanvas : public Canvas {
public:
    ImageCanvas();

    // A new black image of the given size (sizes below 1 give a 1 x 1 image).
    void Resize(int width, int height);
    const QImage& Image() const { return image_; }
    QImage& Image() { return image_; }

    void FillRect(int x1, int y1, int x2, int y2, Rgb color) override;
    void SetPixel(int x, int y, Rgb color) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y, Rgb pen) override;
    void TextOut(int x, int y, std::string_view text, Rgb color) override;

private:
    QImage image_;
    QFont font_;
    int penX_ = 0;
    int penY_ = 0;
};

#pragma once

#include <string_view>
#include <vector>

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
    // Copies every pixel of the picture that is not black onto this image: the picture on top,
    // this image showing through its black.
    void LayOver(const QImage& picture);

    void FillRect(int x1, int y1, int x2, int y2, Rgb color) override;
    void SetPixel(int x, int y, Rgb color) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y, Rgb pen) override;
    void TextOut(int x, int y, std::string_view text, Rgb color) override;

private:
    void Touch(int x, int y);

    QImage image_;
    // While only single pixels were set since the image was last wholly black, clearing it again
    // resets just those: the mivons' picture is cleared after every step of a run.
    bool sparse_ = false;
    std::vector<QPoint> touched_;
    QFont font_;
    int penX_ = 0;
    int penY_ = 0;
};

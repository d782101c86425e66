/*
 * Draws onto a QImage and drops every pixel outside it. sparse_ and touched_ together record that
 * the image is black except at the listed pixels, which SetPixel adds through Touch. A black
 * FillRect over the whole image then resets only those pixels. Lines, text, laid-over pictures and
 * other fills end that state, and so does passing MaxTouched pixels. LineTo clips segments with
 * very distant ends first, so the Bresenham loop stays short.
 */
#include "ui/ImageCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QFontMetrics>
#include <QPainter>
#include <QString>

namespace {

// More touched pixels than this and a plain fill is as cheap.
constexpr std::size_t MaxTouched = 4096;

QRgb ToQRgb(Rgb color) { return qRgb(color.red, color.green, color.blue); }

// Cuts the segment to the rectangle [xmin, xmax] x [ymin, ymax] (Liang-Barsky); false when it
// misses it. Only used for segments with far-away ends, so that a blown-up picture cannot make
// the line loop run for billions of pixels.
bool ClipSegment(double& x1, double& y1, double& x2, double& y2, double xmin, double ymin, double xmax,
                 double ymax) {
    double t0 = 0, t1 = 1;
    const double dx = x2 - x1, dy = y2 - y1;
    // The four entries are the x-minimum, x-maximum, y-minimum and y-maximum edges. A negative p
    // is where the segment enters across that edge, and a positive p is where it leaves.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - xmin, xmax - x1, y1 - ymin, ymax - y1};
    for (int i = 0; i < 4; ++i) {
        // When the segment is parallel to an edge, it misses only if it lies wholly outside that
        // edge.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) return false;
    }
    // Both ends are computed from the unclipped start, which the next lines overwrite. Example:
    // (-200000, 10) to (50, 10) with xmin -1 gives t0 = 199999/200050, which moves the start to
    // (-1, 10).
    const double ox = x1, oy = y1;
    x1 = ox + t0 * dx;
    y1 = oy + t0 * dy;
    x2 = ox + t1 * dx;
    y2 = oy + t1 * dy;
    return true;
}

}  // namespace

ImageCanvas::ImageCanvas() : image_(1, 1, QImage::Format_RGB32) {
    image_.fill(Qt::black);
    // A wholly black image with nothing touched is where the sparse state starts.
    sparse_ = true;
    font_.setFamily(QStringLiteral("Sans Serif"));
    font_.setStyleHint(QFont::SansSerif);
    font_.setPointSize(8);
}

void ImageCanvas::Resize(int width, int height) {
    image_ = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image_.fill(Qt::black);
    sparse_ = true;
    touched_.clear();
}

void ImageCanvas::LayOver(const QImage& picture) {
    // Laid-over pixels are not tracked, so the next clear must fill the whole image.
    sparse_ = false;
    touched_.clear();
    const QRgb black = ToQRgb(Black);
    const int width = std::min(picture.width(), image_.width());
    const int height = std::min(picture.height(), image_.height());
    for (int y = 0; y < height; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(image_.scanLine(y));
        for (int x = 0; x < width; ++x)
            if (from[x] != black) to[x] = from[x];
    }
}

void ImageCanvas::Touch(int x, int y) {
    if (!sparse_) return;
    // Past MaxTouched, tracking stops; the next whole black clear fills everything and makes the
    // image sparse again.
    if (touched_.size() >= MaxTouched) {
        sparse_ = false;
        touched_.clear();
        return;
    }
    touched_.emplace_back(x, y);
}

void ImageCanvas::FillRect(int x1, int y1, int x2, int y2, Rgb color) {
    const int left = std::max(x1, 0), top = std::max(y1, 0);
    const int right = std::min(x2, image_.width()), bottom = std::min(y2, image_.height());
    // x2 and y2 are excluded, and a rectangle clamped to nothing draws nothing.
    if (left >= right || top >= bottom) return;
    const QRgb value = ToQRgb(color);
    const bool whole = left == 0 && top == 0 && right == image_.width() && bottom == image_.height();
    if (whole && color == Black) {
        // Every pixel outside touched_ is already black, so resetting the listed ones clears the
        // image. For example, 100 set pixels cost 100 writes instead of width times height.
        if (sparse_) {
            for (const QPoint& p : touched_) reinterpret_cast<QRgb*>(image_.scanLine(p.y()))[p.x()] = value;
            touched_.clear();
            return;
        }
        // After this fill the image is wholly black, so tracking restarts.
        sparse_ = true;
        touched_.clear();
    } else {
        sparse_ = false;
        touched_.clear();
    }
    for (int y = top; y < bottom; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
        std::fill(line + left, line + right, value);
    }
}

void ImageCanvas::SetPixel(int x, int y, Rgb color) {
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return;
    // Touch runs before the write and records nothing once sparse_ is off.
    Touch(x, y);
    reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = ToQRgb(color);
}

void ImageCanvas::MoveTo(int x, int y) {
    penX_ = x;
    penY_ = y;
}

void ImageCanvas::LineTo(int x, int y, Rgb pen) {
    long long x0 = penX_, y0 = penY_, x1 = x, y1 = y;
    penX_ = x;
    penY_ = y;
    // Lines are not tracked pixel by pixel, so they end the sparse state.
    sparse_ = false;
    touched_.clear();
    constexpr long long Far = 100000;
    // Such ends are clipped to the rectangle from -1 to the image's width and height. long long
    // keeps the coordinate differences from overflowing.
    if (std::llabs(x0) > Far || std::llabs(y0) > Far || std::llabs(x1) > Far || std::llabs(y1) > Far) {
        double fx0 = double(x0), fy0 = double(y0), fx1 = double(x1), fy1 = double(y1);
        // The pen has already moved to the target even when the clip leaves nothing to draw.
        if (!ClipSegment(fx0, fy0, fx1, fy1, -1, -1, image_.width(), image_.height())) return;
        x0 = std::llround(fx0);
        y0 = std::llround(fy0);
        x1 = std::llround(fx1);
        y1 = std::llround(fy1);
    }
    // Bresenham, both ends drawn.
    const long long dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    long long err = dx + dy;
    for (;;) {
        // SetPixel drops the steps that fall outside the image.
        SetPixel(int(x0), int(y0), pen);
        if (x0 == x1 && y0 == y1) break;
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void ImageCanvas::TextOut(int x, int y, std::string_view text, Rgb color) {
    sparse_ = false;
    touched_.clear();
    // Each byte becomes one Latin-1 character.
    const QString string = QString::fromLatin1(text.data(), qsizetype(text.size()));
    QPainter painter(&image_);
    painter.setFont(font_);
    const QFontMetrics metrics(font_, &image_);
    // The text's box is blacked out first, so new text covers old text; (x, y) is the box's
    // top-left corner, and the baseline lies ascent pixels below it.
    painter.fillRect(x, y, metrics.horizontalAdvance(string), metrics.height(), Qt::black);
    painter.setPen(QColor(color.red, color.green, color.blue));
    painter.drawText(x, y + metrics.ascent(), string);
}

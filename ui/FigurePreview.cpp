/*
 * Draws a small picture of a list of mivons. ShowFigure and ShowProblem each clear what the other
 * set, so a paint shows either a message or points, never both. Painting projects every position
 * and velocity through one fixed slant, sorts the points far to near, scales the whole figure to
 * the widget and draws a dot with a velocity stroke for each.
 */
#include "ui/FigurePreview.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPointF>

namespace {

// The slant: a turn of 25 degrees about z, then a look from 50 degrees above the x-y plane, so
// that a ring shows as an ellipse and the rows of a lattice do not hide one another.
struct Slant {
    // The angles are in radians: 25 and 50 degrees.
    double cosTurn = std::cos(0.4363323), sinTurn = std::sin(0.4363323);
    double cosRise = std::cos(0.8726646), sinRise = std::sin(0.8726646);

    // Screen x to the right, screen y upward, depth toward the viewer.
    void Apply(double x, double y, double z, double& screenX, double& screenY, double& depth) const {
        // A turn about z; z itself is unchanged.
        const double turnedX = cosTurn * x - sinTurn * y;
        const double turnedY = sinTurn * x + cosTurn * y;
        screenX = turnedX;
        // A tilt about screen x; for example, the point (0,0,1) gives screen y ≈ 0.643 and depth ≈
        // 0.766.
        screenY = z * cosRise + turnedY * sinRise;
        depth = z * sinRise - turnedY * cosRise;
    }
};

const QColor OddColor(0, 0, 160);
const QColor EvenColor(190, 0, 0);
const QColor StrokeColor(0, 140, 0);

}  // namespace

FigurePreview::FigurePreview(QWidget* parent) : QWidget(parent) {
    // paintEvent fills the whole area with white itself.
    setAutoFillBackground(false);
}

void FigurePreview::ShowFigure(const std::vector<FigureMivon>& mivons) {
    mivons_ = mivons;
    problem_.clear();
    update();
}

void FigurePreview::ShowProblem(const QString& problem) {
    mivons_.clear();
    problem_ = problem;
    update();
}

void FigurePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(160, 160, 160));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!problem_.isEmpty()) {
        painter.setPen(EvenColor);
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, problem_);
        return;
    }
    // With neither points nor a message, only the white field and its frame are drawn.
    if (mivons_.empty()) return;

    struct Projected {
        double x, y, depth, vx, vy;
        bool odd;
    };
    const Slant slant;
    std::vector<Projected> points;
    double extent = 0, fastest = 0;
    bool alternating = false;
    for (std::size_t i = 0; i < mivons_.size(); ++i) {
        const FigureMivon& m = mivons_[i];
        Projected p{};
        slant.Apply(double(m.x), double(m.y), double(m.z), p.x, p.y, p.depth);
        double unused = 0;
        // The velocity is projected by the same slant so its stroke lies along the drawn motion;
        // its depth is not needed.
        slant.Apply(double(m.v), double(m.u), double(m.w), p.vx, p.vy, unused);
        p.odd = i % 2 == 0;  // slot i + 1
        extent = std::max({extent, std::abs(p.x), std::abs(p.y)});
        fastest = std::max(fastest, std::hypot(p.vx, p.vy));
        // One A that differs from the first mivon's is enough to colour odd and even slots apart.
        alternating = alternating || m.a != mivons_[0].a;
        points.push_back(p);
    }
    // Far points first, so that near ones are drawn over them.
    std::sort(points.begin(), points.end(), [](const Projected& a, const Projected& b) { return a.depth < b.depth; });

    const QPointF centre(width() / 2.0, height() / 2.0);
    // The farthest point lands 42% of the shorter side from the centre; for a 200×150 widget, half
    // = 63, so an extent of 10 gives a scale of 6.3.
    const double half = std::min(width(), height()) * 0.42;
    // When every point projects onto the origin, the scale is 0 and all dots land at the centre.
    const double scale = extent > 0 ? half / extent : 0;
    // The fastest stroke is 15% of half, which is 9.45 px in the example above; the others are
    // shorter in proportion.
    const double strokeScale = fastest > 0 ? half * 0.15 / fastest : 0;
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Projected& p : points) {
        // Screen y is negated because the widget's y grows downward.
        const QPointF at = centre + QPointF(p.x * scale, -p.y * scale);
        if (strokeScale > 0) {
            painter.setPen(StrokeColor);
            painter.drawLine(at, at + QPointF(p.vx * strokeScale, -p.vy * strokeScale));
        }
        const QColor colour = alternating && !p.odd ? EvenColor : OddColor;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(at, 3.5, 3.5);
    }
}

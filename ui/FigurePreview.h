#pragma once

#include <vector>

#include <QString>
#include <QWidget>

#include "figures/FigureGenerator.h"

// A small picture of a figure before it is loaded: the points seen from a fixed slant so that
// the third dimension shows, each with a short stroke along its velocity. Odd and even slots
// take two colours when their A differ.
class FigurePreview : public QWidget {
    Q_OBJECT
public:
    explicit FigurePreview(QWidget* parent = nullptr);

    void ShowFigure(const std::vector<FigureMivon>& mivons);
    // Instead of points: why there are none.
    void ShowProblem(const QString& problem);

    int PointCount() const { return static_cast<int>(mivons_.size()); }
    const QString& Problem() const { return problem_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<FigureMivon> mivons_;
    QString problem_;
};

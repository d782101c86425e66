#pragma once

#include <array>

#include <QWidget>

#include "core/ObservableHistory.h"
#include "core/PlotColumns.h"
#include "ui_PlotsWindow.h"

class QLineSeries;
class QValueAxis;
class Prompts;

// The plots: kinetic energy, momentum, live count and smallest distance against the step, one
// chart each, stacked, over one step range. It keeps the rows of the whole run, decimated, and
// exports them as CSV and the charts as PNG. Its controls are those of its form (ui/PlotsWindow.ui).
//
// Every step's row is measured and kept; the charts are handed only the points that changed since
// they were last drawn, at most one per pixel across (PlotColumns), when the main window shows its
// picture.
class TPlotsWindow : public QWidget, public Ui::PlotsWindow {
    Q_OBJECT
public:
    TPlotsWindow(Prompts& prompts, QWidget* parent);

    // Forgets every row; the curves are empty until the next one.
    void Restart();
    // Adds the row of a step; the curves show it from the next Refresh on.
    void Record(const ObservableRow& row);
    // Hands the curves and axes what changed since the last Refresh.
    void Refresh();

    const ObservableHistory& History() const { return history_; }
    QLineSeries* Series(Curve curve) const;
    QValueAxis* StepAxis(Curve curve) const;
    QValueAxis* ValueAxis(Curve curve) const;
    // The power of ten that a curve's points and axis are in: 0, or a multiple of three for
    // values below 0.001 or from a million.
    int ShownExponent(Curve curve) const { return PlotOf(curve).exponent; }
    // How many pixels across a chart has: a curve draws at most as many points.
    int ChartWidth() const;

    // Handlers of the buttons.
    void ExportCsvClick();
    void SavePngClick();

private:
    struct Plot {
        QLineSeries* series = nullptr;
        QValueAxis* steps = nullptr;
        QValueAxis* values = nullptr;
        // The values are shown in units of 10 to this power.
        int exponent = 0;
    };
    const Plot& PlotOf(Curve curve) const { return plots_[static_cast<std::size_t>(curve)]; }
    void RefreshCurve(Curve curve, bool allPoints);

    Prompts& prompts_;
    ObservableHistory history_;
    PlotColumns columns_;
    std::array<Plot, std::size(AllCurves)> plots_;
};

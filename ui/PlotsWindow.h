#pragma once

#include <array>
#include <optional>

#include <QWidget>

#include "core/Global.h"
#include "core/ObservableHistory.h"
#include "core/PlotColumns.h"
#include "ui_PlotsWindow.h"

class OutputGuard;
class QLineSeries;
class QValueAxis;
class Prompts;

// The plots: kinetic energy, momentum, live count and smallest distance against the step, one
// chart each, stacked, over one step range, drawn from the rows of the whole history (decimated)
// that the main window keeps; a cursor line marks the step shown, and a click on a chart names a
// step to go to. It exports the rows as CSV and the charts as PNG. Its controls are those of its
// form (ui/PlotsWindow.ui).
//
// The charts are fed by PlotColumns, at most one point per pixel across, and a refresh hands each
// chart only the points that changed since the last; the main window refreshes at the picture's
// pace.
class TPlotsWindow : public QWidget, public Ui::PlotsWindow {
    Q_OBJECT
public:
    // The size of the tick labels of the axes, in pixels; titles are a pixel larger.
    static constexpr int LabelPixels = 10;

    // history: the rows it draws, which live as long as the window.
    TPlotsWindow(Prompts& prompts, const ObservableHistory& history, QWidget* parent);

    // Rows were taken away or replaced: the curves are drawn anew from the history now.
    void RowsReplaced();
    // A row was added to the history; the curves show it from the next Refresh on.
    void RowAdded(const ObservableRow& row);
    // Hands the curves and axes what changed since the last Refresh.
    void Refresh();
    // The step shown, marked on every chart by a vertical line; none hides the line.
    void SetCursorStep(std::optional<StepNumber> step);
    std::optional<StepNumber> CursorStep() const { return cursorStep_; }
    QLineSeries* CursorLine(Curve curve) const { return PlotOf(curve).cursor; }

    const ObservableHistory& History() const { return history_; }
    QLineSeries* Series(Curve curve) const;
    QValueAxis* StepAxis(Curve curve) const;
    QValueAxis* ValueAxis(Curve curve) const;
    // The power of ten that a curve's points and axis are in: 0, or a multiple of three for
    // values below 0.001 or from a million.
    int ShownExponent(Curve curve) const { return PlotOf(curve).exponent; }
    // How many pixels across a chart has: a curve draws at most as many points.
    int ChartWidth() const;

    // The exports are kept off the files the program holds.
    void SetOutputGuard(const OutputGuard* guard) { outputGuard_ = guard; }

    // Handlers of the buttons.
    void ExportCsvClick();
    void SavePngClick();

signals:
    // A chart was clicked at this step (rounded to the nearest one).
    void StepClicked(StepNumber step);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Plot {
        QLineSeries* series = nullptr;
        QLineSeries* cursor = nullptr;
        QValueAxis* steps = nullptr;
        QValueAxis* values = nullptr;
        // The values are shown in units of 10 to this power.
        int exponent = 0;
    };
    const Plot& PlotOf(Curve curve) const { return plots_[static_cast<std::size_t>(curve)]; }
    void RefreshCurve(Curve curve, bool allPoints);
    // Puts each chart's cursor line at the step shown, across its value axis.
    void PlaceCursor();

    Prompts& prompts_;
    const OutputGuard* outputGuard_ = nullptr;
    const ObservableHistory& history_;
    PlotColumns columns_;
    std::optional<StepNumber> cursorStep_;
    std::array<Plot, std::size(AllCurves)> plots_;
};

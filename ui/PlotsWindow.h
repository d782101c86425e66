#pragma once

#include <array>

#include <QElapsedTimer>
#include <QWidget>

#include "core/ObservableHistory.h"
#include "ui_PlotsWindow.h"

class OutputGuard;
class QLineSeries;
class QValueAxis;
class Prompts;

// The plots: kinetic energy, momentum, live count and smallest distance against the step, one
// chart each, stacked, over one step range. It keeps the rows of the whole run, decimated, and
// exports them as CSV and the charts as PNG. Its controls are those of its form (ui/PlotsWindow.ui).
class TPlotsWindow : public QWidget, public Ui::PlotsWindow {
    Q_OBJECT
public:
    // During a run the curves are drawn anew at most this often (ms): 10 times a second.
    static constexpr qint64 RefreshInterval = 100;
    // A curve shows the lowest and highest of its kept rows in each of this many stretches of the
    // steps, each two or three pixels of a chart.
    static constexpr int DisplayColumns = 200;
    // The size of the tick labels of the axes, in pixels; titles are a pixel larger.
    static constexpr int LabelPixels = 10;

    TPlotsWindow(Prompts& prompts, QWidget* parent);

    // Forgets every row; the curves are empty until the next one.
    void Restart();
    // Adds the row of a step; the curves follow it at most every RefreshInterval.
    void Record(const ObservableRow& row);
    // Draws the curves from every kept row now.
    void Refresh();

    const ObservableHistory& History() const { return history_; }
    QLineSeries* Series(Curve curve) const;
    QValueAxis* StepAxis(Curve curve) const;
    QValueAxis* ValueAxis(Curve curve) const;
    // The power of ten that a curve's points and axis are in: 0, or a multiple of three for
    // values below 0.001 or from a million.
    int ShownExponent(Curve curve) const { return PlotOf(curve).exponent; }

    // The exports are kept off the files the program holds.
    void SetOutputGuard(const OutputGuard* guard) { outputGuard_ = guard; }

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

    Prompts& prompts_;
    const OutputGuard* outputGuard_ = nullptr;
    ObservableHistory history_;
    std::array<Plot, std::size(AllCurves)> plots_;
    QElapsedTimer refreshClock_;
};

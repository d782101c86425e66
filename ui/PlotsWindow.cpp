#include "ui/PlotsWindow.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QList>
#include <QPointF>
#include <QValueAxis>

#include "persistence/ConfigFiles.h"
#include "ui/PathText.h"
#include "ui/PngFile.h"
#include "ui/Prompts.h"

namespace {

struct CurveLook {
    const char* title;
    const char* labelFormat;
    QColor colour;
};

// In the order of AllCurves.
const CurveLook Looks[] = {
    {"Kinetic energy", "%.6g", QColor(200, 40, 40)},
    {"Momentum", "%.6g", QColor(30, 100, 200)},
    {"Live mivons", "%.0f", QColor(20, 140, 60)},
    {"Smallest distance", "%.6g", QColor(150, 60, 170)},
};

// The span of the values with a margin, so that a curve does not run along the frame; a flat curve
// gets room around its value, a count a whole unit.
std::pair<double, double> PaddedRange(double low, double high, bool count) {
    if (!(low <= high)) return {0, 1};
    if (count) return {low - 1, high + 1};
    if (low == high) {
        const double margin = low == 0 ? 1 : std::abs(low) * 0.05;
        return {low - margin, high + margin};
    }
    const double margin = (high - low) * 0.05;
    return {low - margin, high + margin};
}

// Ticks at round numbers (1, 2 or 5 times a power of ten), about four to a span; a count's at
// whole numbers. The axis makes every tick between two changes, so a wider span takes its wider
// interval first and a narrower one its narrower interval last: never thousands of ticks at once.
void PlaceTicks(QValueAxis& axis, double low, double high, bool count) {
    const double rough = (high - low) / 4;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double interval = power;
    for (const double factor : {2.0, 5.0, 10.0})
        if (interval < rough) interval = power * factor;
    if (count) interval = std::max(1.0, std::round(interval));
    if (interval >= axis.tickInterval()) {
        axis.setTickInterval(interval);
        axis.setRange(low, high);
    } else {
        axis.setRange(low, high);
        axis.setTickInterval(interval);
    }
}

}  // namespace

TPlotsWindow::TPlotsWindow(Prompts& prompts, QWidget* parent) : QWidget(parent, Qt::Window), prompts_(prompts) {
    setupUi(this);
    QChartView* const views[] = {EnergyChart, MomentumChart, LiveChart, DistanceChart};
    for (std::size_t i = 0; i < plots_.size(); ++i) {
        auto* chart = new QChart();
        chart->setTitle(QString::fromLatin1(Looks[i].title));
        chart->legend()->hide();
        chart->setMargins(QMargins(4, 2, 4, 2));
        Plot& plot = plots_[i];
        plot.series = new QLineSeries(chart);
        plot.series->setColor(Looks[i].colour);
        chart->addSeries(plot.series);
        plot.steps = new QValueAxis(chart);
        plot.steps->setLabelFormat(QStringLiteral("%.0f"));
        plot.values = new QValueAxis(chart);
        plot.values->setLabelFormat(QString::fromLatin1(Looks[i].labelFormat));
        for (QValueAxis* axis : {plot.steps, plot.values}) {
            axis->setTickType(QValueAxis::TicksDynamic);
            axis->setTickAnchor(0);
        }
        chart->addAxis(plot.steps, Qt::AlignBottom);
        chart->addAxis(plot.values, Qt::AlignLeft);
        plot.series->attachAxis(plot.steps);
        plot.series->attachAxis(plot.values);
        views[i]->setChart(chart);
    }
    plots_.back().steps->setTitleText(QStringLiteral("Step"));
    connect(ExportCsv, &QPushButton::clicked, this, &TPlotsWindow::ExportCsvClick);
    connect(SavePng, &QPushButton::clicked, this, &TPlotsWindow::SavePngClick);
    Refresh();
}

QLineSeries* TPlotsWindow::Series(Curve curve) const { return PlotOf(curve).series; }
QValueAxis* TPlotsWindow::StepAxis(Curve curve) const { return PlotOf(curve).steps; }
QValueAxis* TPlotsWindow::ValueAxis(Curve curve) const { return PlotOf(curve).values; }

void TPlotsWindow::Restart() {
    history_.Clear();
    Refresh();
}

void TPlotsWindow::Record(const ObservableRow& row) {
    history_.Add(row);
    if (!refreshClock_.isValid() || refreshClock_.elapsed() >= RefreshInterval) Refresh();
}

void TPlotsWindow::Refresh() {
    refreshClock_.start();
    const std::vector<ObservableRow> rows = history_.Rows();
    const double firstStep = rows.empty() ? 0 : static_cast<double>(rows.front().step);
    const double lastStep = rows.empty() ? 1 : static_cast<double>(rows.back().step);
    for (const Curve curve : AllCurves) {
        const Plot& plot = PlotOf(curve);
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(rows.size()));
        double low = INFINITY, high = -INFINITY;
        for (const ObservableRow& row : rows) {
            const std::optional<Extended> value = CurveValue(row, curve);
            if (!value || !std::isfinite(*value)) continue;
            const double y = static_cast<double>(*value);
            points.append(QPointF(static_cast<double>(row.step), y));
            low = std::min(low, y);
            high = std::max(high, y);
        }
        // A lone point is no line: it shows as a dot.
        plot.series->setPointsVisible(points.size() == 1);
        plot.series->replace(points);
        PlaceTicks(*plot.steps, firstStep, lastStep > firstStep ? lastStep : firstStep + 1, true);
        const bool count = curve == Curve::Live;
        const auto [bottom, top] = PaddedRange(low, high, count);
        PlaceTicks(*plot.values, bottom, top, count);
    }
    QString rowsText = tr("%n rows", nullptr, static_cast<int>(rows.size()));
    if (history_.RowsPerBucket() > 1)
        rowsText += tr(", the extremes of every %1 steps").arg(history_.RowsPerBucket());
    RowsLabel->setText(rowsText);
}

void TPlotsWindow::ExportCsvClick() {
    const QString path =
        prompts_.ExportFileName(this, FileType{tr("Export CSV"), tr("CSV files (*.csv)"), QStringLiteral("csv")});
    if (path.isEmpty()) return;
    std::string text = ObservablesCsvHeader();
    for (const ObservableRow& row : history_.Rows()) text += ObservablesCsvLine(row);
    Reported(prompts_, this, WriteFileSafely(PathBytes(path), text));
}

void TPlotsWindow::SavePngClick() {
    const QString path =
        prompts_.ExportFileName(this, PngFileType(tr("Save PNG")));
    if (path.isEmpty()) return;
    Reported(prompts_, this, WritePngFile(Charts->grab().toImage(), path));
}

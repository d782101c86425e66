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
// gets room around its value.
std::pair<double, double> PaddedRange(double low, double high) {
    if (!(low <= high)) return {0, 1};
    if (low == high) {
        const double margin = low == 0 ? 1 : std::abs(low) * 0.05;
        return {low - margin, high + margin};
    }
    const double margin = (high - low) * 0.05;
    return {low - margin, high + margin};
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
        plot.series->replace(points);
        plot.steps->setRange(firstStep, lastStep > firstStep ? lastStep : firstStep + 1);
        const auto [bottom, top] = PaddedRange(low, high);
        plot.values->setRange(bottom, top);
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

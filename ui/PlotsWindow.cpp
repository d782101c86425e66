#include "ui/PlotsWindow.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <QChart>
#include <QChartView>
#include <QFont>
#include <QLineSeries>
#include <QList>
#include <QMouseEvent>
#include <QPen>
#include <QPointF>
#include <QValueAxis>

#include "persistence/ConfigFiles.h"
#include "ui/OutputGuard.h"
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

// Round numbers (1, 2 or 5 times a power of ten) about a quarter of the span apart; whole numbers
// for a count.
double TickInterval(double span, bool count) {
    const double rough = span / 4;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double interval = power;
    for (const double factor : {2.0, 5.0, 10.0})
        if (interval < rough) interval = power * factor;
    return count ? std::max(1.0, std::round(interval)) : interval;
}

struct AxisSpan {
    double low = 0, high = 1, interval = 1;
    friend bool operator==(const AxisSpan&, const AxisSpan&) = default;
};

// The power of ten, a multiple of three, that values up to this size are shown in: none for sizes
// from 0.001 to a million. The axes cannot lay out a span much below 1e-12, and the momentum of a
// resting cloud is a sum of rounding errors, some 1e-16 at most.
int ExponentFor(double low, double high) {
    const double size = std::max(std::abs(low), std::abs(high));
    if (!(size > 0) || !std::isfinite(size) || (size >= 1e-3 && size < 1e6)) return 0;
    return 3 * static_cast<int>(std::floor(std::log10(size) / 3));
}

// The span of an axis for values from low to high, its ends on ticks; with a margin, so that a
// curve does not run along the frame, and room around a flat curve (a whole unit for a count).
// Values that differ in their ninth digit or later count as flat.
AxisSpan SpanFor(double low, double high, bool count, bool margin) {
    if (!(low <= high)) low = 0, high = 1;
    if (high - low <= std::max(std::abs(low), std::abs(high)) * 1e-9) high = low;
    if (margin) {
        const double room = count ? 1 : (low == high ? (low == 0 ? 1 : std::abs(low) * 0.05) : (high - low) * 0.05);
        low -= room;
        high += room;
    } else if (low == high) {
        high = low + 1;
    }
    const double interval = TickInterval(high - low, count);
    return {std::floor(low / interval) * interval, std::ceil(high / interval) * interval, interval};
}

AxisSpan SpanOf(const QValueAxis& axis) { return {axis.min(), axis.max(), axis.tickInterval()}; }

// An axis keeps its span while the values lie inside it and fill at least half of it: a curve
// that grows a little does not move its axes at every refresh.
bool Keeps(const QValueAxis& axis, double low, double high) {
    return axis.min() <= low && high <= axis.max() && (high - low) * 2 >= axis.max() - axis.min();
}

// The axis makes every tick between two changes, so a wider span takes its wider interval first
// and a narrower one its narrower interval last: never thousands of ticks at once.
void SetSpan(QValueAxis& axis, const AxisSpan& span) {
    if (span.interval >= axis.tickInterval()) {
        axis.setTickInterval(span.interval);
        axis.setRange(span.low, span.high);
    } else {
        axis.setRange(span.low, span.high);
        axis.setTickInterval(span.interval);
    }
}

// A curve's points from `from` on, in the unit its chart shows them in.
QList<QPointF> ChartPoints(const std::vector<CurvePoint>& points, std::size_t from, int exponent) {
    const double unit = exponent == 0 ? 1.0 : std::pow(10.0, exponent);
    QList<QPointF> chart;
    chart.reserve(static_cast<qsizetype>(points.size() - std::min(from, points.size())));
    for (std::size_t i = from; i < points.size(); ++i)
        chart.append(QPointF(static_cast<double>(points[i].step), static_cast<double>(points[i].value) / unit));
    return chart;
}

}  // namespace

TPlotsWindow::TPlotsWindow(Prompts& prompts, const ObservableHistory& history, QWidget* parent)
    : QWidget(parent, Qt::Window), prompts_(prompts), history_(history) {
    setupUi(this);
    QChartView* const views[] = {EnergyChart, MomentumChart, LiveChart, DistanceChart};
    // Small faces of fixed size keep titles and tick labels apart down to the window's minimum size.
    QFont labelFont = font(), titleFont = font();
    labelFont.setPixelSize(LabelPixels);
    titleFont.setPixelSize(LabelPixels + 1);
    titleFont.setBold(true);
    for (std::size_t i = 0; i < plots_.size(); ++i) {
        // The view's own chart: one set in its place would leave the first to nobody.
        QChart* const chart = views[i]->chart();
        chart->setTitle(QString::fromLatin1(Looks[i].title));
        chart->setTitleFont(titleFont);
        chart->legend()->hide();
        chart->setMargins(QMargins(4, 2, 4, 2));
        Plot& plot = plots_[i];
        plot.series = new QLineSeries(chart);
        // A one-pixel cosmetic pen is drawn without the stroker: a run with the plots open keeps its pace.
        QPen pen(Looks[i].colour, 1);
        pen.setCosmetic(true);
        plot.series->setPen(pen);
        chart->addSeries(plot.series);
        plot.steps = new QValueAxis(chart);
        plot.steps->setLabelFormat(QStringLiteral("%.0f"));
        plot.values = new QValueAxis(chart);
        plot.values->setLabelFormat(QString::fromLatin1(Looks[i].labelFormat));
        for (QValueAxis* axis : {plot.steps, plot.values}) {
            axis->setTickType(QValueAxis::TicksDynamic);
            axis->setTickAnchor(0);
            axis->setLabelsFont(labelFont);
            axis->setTitleFont(labelFont);
        }
        chart->addAxis(plot.steps, Qt::AlignBottom);
        chart->addAxis(plot.values, Qt::AlignLeft);
        plot.series->attachAxis(plot.steps);
        plot.series->attachAxis(plot.values);
        plot.cursor = new QLineSeries(chart);
        QPen cursorPen(QColor(120, 120, 120), 1, Qt::DashLine);
        cursorPen.setCosmetic(true);
        plot.cursor->setPen(cursorPen);
        chart->addSeries(plot.cursor);
        plot.cursor->attachAxis(plot.steps);
        plot.cursor->attachAxis(plot.values);
        // A click on the chart goes to its step.
        views[i]->viewport()->installEventFilter(this);
    }
    plots_.back().steps->setTitleText(QStringLiteral("Step"));
    connect(ExportCsv, &QPushButton::clicked, this, &TPlotsWindow::ExportCsvClick);
    connect(SavePng, &QPushButton::clicked, this, &TPlotsWindow::SavePngClick);
    Refresh();
}

QLineSeries* TPlotsWindow::Series(Curve curve) const { return PlotOf(curve).series; }
QValueAxis* TPlotsWindow::StepAxis(Curve curve) const { return PlotOf(curve).steps; }
QValueAxis* TPlotsWindow::ValueAxis(Curve curve) const { return PlotOf(curve).values; }

void TPlotsWindow::RowsReplaced() {
    columns_.Reset(columns_.Columns());
    history_.ForEachRow([this](const ObservableRow& row) { columns_.Add(row); });
    Refresh();
}

void TPlotsWindow::RowAdded(const ObservableRow& row) { columns_.Add(row); }

// Two pixels to a column: a column draws its lowest and its highest value.
int TPlotsWindow::ChartWidth() const { return EnergyChart->width(); }

void TPlotsWindow::SetCursorStep(std::optional<StepNumber> step) {
    if (step == cursorStep_) return;
    cursorStep_ = step;
    PlaceCursor();
}

void TPlotsWindow::PlaceCursor() {
    for (Plot& plot : plots_) {
        if (!cursorStep_ || history_.Empty()) {
            plot.cursor->clear();
            continue;
        }
        const double x = static_cast<double>(*cursorStep_);
        plot.cursor->replace(QList<QPointF>{{x, plot.values->min()}, {x, plot.values->max()}});
    }
}

bool TPlotsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress) return QWidget::eventFilter(watched, event);
    auto* view = qobject_cast<QChartView*>(watched->parent());
    const auto* press = static_cast<const QMouseEvent*>(event);
    if (!view || press->button() != Qt::LeftButton || history_.Empty()) return false;
    QChart* chart = view->chart();
    const QPointF at = chart->mapFromScene(view->mapToScene(press->position().toPoint()));
    if (!chart->plotArea().contains(at)) return false;
    // The curve is the chart's first series; the cursor line shares its axes.
    emit StepClicked(static_cast<StepNumber>(std::llround(chart->mapToValue(at, chart->series().front()).x())));
    return true;
}

void TPlotsWindow::Refresh() {
    // A chart of another width: its columns are cut anew from the kept rows.
    const int columns = std::max(1, ChartWidth() / 2);
    const bool newColumns = columns != columns_.Columns();
    if (newColumns) {
        columns_.Reset(columns);
        history_.ForEachRow([this](const ObservableRow& row) { columns_.Add(row); });
    }
    for (const Curve curve : AllCurves) RefreshCurve(curve, newColumns);
    columns_.Taken();
    PlaceCursor();
    const std::size_t rows = history_.Count();
    QString rowsText = rows == 1 ? tr("1 row") : tr("%1 rows").arg(rows);
    if (history_.RowsPerBucket() > 1)
        rowsText += tr(", the extremes of every %1 steps").arg(history_.RowsPerBucket());
    RowsLabel->setText(rowsText);
}

void TPlotsWindow::RefreshCurve(Curve curve, bool allPoints) {
    Plot& plot = plots_[static_cast<std::size_t>(curve)];
    const std::vector<CurvePoint>& points = columns_.Points(curve);
    const double first = static_cast<double>(columns_.FirstStep());
    const double last = static_cast<double>(columns_.LastStep());
    double low = INFINITY, high = -INFINITY;
    for (const CurvePoint& p : points) {
        low = std::min(low, static_cast<double>(p.value));
        high = std::max(high, static_cast<double>(p.value));
    }
    const int exponent = ExponentFor(low, high);
    const bool newExponent = exponent != plot.exponent;
    if (exponent != 0) {
        const double unit = std::pow(10.0, exponent);
        low /= unit;
        high /= unit;
    }
    if (newExponent) {
        plot.exponent = exponent;
        plot.values->setTitleText(exponent == 0 ? QString() : QStringLiteral("× 1e%1").arg(exponent));
    }
    const bool count = curve == Curve::Live;
    const AxisSpan steps = SpanFor(first, last, true, false);
    const AxisSpan values = SpanFor(low, high, count, true);
    const bool newSteps = !Keeps(*plot.steps, first, last) && steps != SpanOf(*plot.steps);
    const bool newValues = (newExponent || !Keeps(*plot.values, low, high)) && values != SpanOf(*plot.values);
    // Every change of an axis makes the chart lay its curve out anew: the axes change while
    // the curve is empty, and the curve is laid out once, with its new points.
    if (newSteps || newValues) {
        plot.series->clear();
        if (newSteps) SetSpan(*plot.steps, steps);
        if (newValues) SetSpan(*plot.values, values);
    }
    // A lone point is no line: it shows as a dot.
    const bool lone = points.size() == 1;
    if (plot.series->pointsVisible() != lone) plot.series->setPointsVisible(lone);
    // The points before the first that changed are in the chart already. A chart lays its whole
    // curve out again at every change it is handed, one point or many: each curve gets one.
    const std::size_t kept = static_cast<std::size_t>(plot.series->count());
    const std::size_t from = allPoints || newExponent ? 0 : std::min(columns_.FirstChanged(curve), kept);
    if (from == kept && points.size() == kept) return;
    if (from == kept && points.size() == kept + 1) {
        plot.series->append(ChartPoints(points, from, exponent).front());
    } else if (from + 1 == kept && points.size() == kept) {
        plot.series->replace(static_cast<qsizetype>(from), ChartPoints(points, from, exponent).front());
    } else {
        plot.series->replace(ChartPoints(points, 0, exponent));
    }
}

void TPlotsWindow::ExportCsvClick() {
    const QString path =
        prompts_.ExportFileName(this, FileType{tr("Export CSV"), tr("CSV files (*.csv)"), QStringLiteral("csv")});
    if (path.isEmpty() || !OutputAllowed(outputGuard_, prompts_, this, path, OutputKind::Table)) return;
    std::string text = ObservablesCsvHeader();
    for (const ObservableRow& row : history_.Rows()) text += ObservablesCsvLine(row);
    Reported(prompts_, this, WriteFileSafely(PathBytes(path), text));
}

void TPlotsWindow::SavePngClick() {
    const QString path =
        prompts_.ExportFileName(this, PngFileType(tr("Save PNG")));
    if (path.isEmpty() || !OutputAllowed(outputGuard_, prompts_, this, path, OutputKind::Picture)) return;
    Reported(prompts_, this, WritePngFile(Charts->grab().toImage(), path));
}

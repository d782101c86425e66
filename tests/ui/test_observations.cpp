// What the main window shows of a run beyond the picture and the listing: the plots window, the
// trails under the drawing, and the picture saved as PNG.

#include <cmath>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <set>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLineSeries>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QValueAxis>
#include <QtTest>

#include "MivonConfigs.h"
#include "ScriptedDialogPrompts.h"
#include "TestFiles.h"
#include "core/Global.h"
#include "core/Observables.h"
#include "core/RunLoop.h"
#include "persistence/ConfigFiles.h"
#include "persistence/MivonFileRecord.h"
#include "persistence/Trajectory.h"
#include "tests/ExactBits.h"
#include "ui/EditDlg.h"
#include "ui/MainForm.h"
#include "ui/Placement.h"
#include "ui/PlotsWindow.h"
#include "ui/TerminationSignals.h"
#include "view/Camera.h"
#include "view/Trails.h"
#include "view/ViewState.h"
#include "Pixels.h"

namespace {

QRgb ToQRgb(Rgb colour) { return qRgb(colour.red, colour.green, colour.blue); }

// Three mivons far apart, each moving on its own: slot 1 to the right, slot 2 down, slot 4 up.
const std::vector<Mivon> Movers = {
    {1, -1.0L, 0, -1.0L, 2, 0, 0},
    {2, 1.0L, 0, -1.0L, 0, 0, 2},
    {4, 0, 0, 1.0L, 0, 0, -2},
};

// Two mivons of the same parity flying through each other along x, 0.002 apart in z: the
// smallest distance dips sharply once, at step 10003 (a step that no bucket starts or ends with).
const std::vector<Mivon> PassingPair = {
    {1, -1.0003L, 0, 0.001L, 1, 0, 0},
    {3, 1.0003L, 0, -0.001L, -1, 0, 0},
};

// The step= of every frame of a trajectory.
std::vector<long long> FrameSteps(const QByteArray& xyz) {
    std::vector<long long> steps;
    const QRegularExpression step(QStringLiteral(" step=([0-9]+) "));
    for (auto match = step.globalMatch(QString::fromUtf8(xyz)); match.hasNext();)
        steps.push_back(match.next().captured(1).toLongLong());
    return steps;
}

// The frames that a recording of the steps up to `last` from `start` under no interaction holds.
QByteArray ExpectedFrames(SimState start, StepNumber last, StepNumber interval) {
    std::string frames = TrajectoryFrame(start, start.StepCount);
    for (StepNumber n = start.StepCount + 1; n <= last; ++n) {
        if (AdvanceOneStep(start, LawKind::AcceleratZero, n)) qFatal("a refused step");
        if (n % interval == 0) frames += TrajectoryFrame(start, n);
    }
    return QByteArray::fromStdString(frames);
}

std::vector<double> Ys(const QLineSeries& series) {
    std::vector<double> ys;
    for (const QPointF& p : series.points()) ys.push_back(p.y());
    return ys;
}

int CountPixels(const QImage& image, QRgb value) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == value;
    return count;
}

}  // namespace

class TestObservations : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ScriptedDialogPrompts> prompts_;
    std::unique_ptr<TMainForm> form_;
    std::unique_ptr<QDialog> editDlg_;

    QString Path(const QString& name) const { return dir_->filePath(name); }

    // The window shown on a configuration of its own, as the start file names it, run under dt.
    TMainForm& OpenOn(const std::vector<Mivon>& mivons, Extended dt = 0.01L) {
        const QString config = Path("run.miv");
        if (!WriteConfig(config, mivons, dt)) qFatal("cannot write the configuration");
        WriteBytes(Path("Start.048"), config.toUtf8());
        Sim = SimState{};
        View = ViewState{};
        prompts_ = std::make_unique<ScriptedDialogPrompts>();
        form_ = std::make_unique<TMainForm>(*prompts_, Path("Start.048"));
        editDlg_ = std::make_unique<QDialog>();
        form_->AttachDialogs(editDlg_.get(), nullptr);
        // Start-up sets its own dt; the run takes the one of the dt box.
        Sim.Dt = dt;
        form_->EditDT->setText(QString::number(double(dt)));
        form_->ShowList->setChecked(false);
        form_->AcceleratZero->setChecked(true);
        form_->show();
        QApplication::processEvents();
        return *form_;
    }

    // Presses Go and presses Stop from the run's event pump once `steps` more steps are done.
    void RunSteps(std::int32_t steps) {
        const std::int32_t target = Sim.StepCount + steps;
        QTimer stopper;
        stopper.setInterval(0);
        connect(&stopper, &QTimer::timeout, &stopper, [&] {
            if (Sim.StepCount >= target && !Sim.Stopped) form_->Go->click();
        });
        stopper.start();
        form_->Go->click();
        QVERIFY(Sim.Stopped);
    }

    TPlotsWindow& OpenPlots() {
        form_->Plots1->trigger();
        if (!form_->Plots()) qFatal("no plots window");
        return *form_->Plots();
    }

    // Checks Record Trajectory… and answers its questions.
    void StartRecording(const QString& path, int interval) {
        prompts_->exportAnswers = {path};
        prompts_->countAnswers = {interval};
        form_->RecordTrajectory1->trigger();
        QVERIFY(form_->Recording());
    }

    void TrailsOn(int interval) {
        prompts_->countAnswers = {interval};
        form_->TrailInterval1->trigger();
        form_->Trails1->trigger();
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init() {
        QLocale::setDefault(QLocale::c());
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }

    void cleanup() {
        if (form_ && form_->Running()) Sim.Stopped = true;
        form_.reset();
        editDlg_.reset();
        prompts_.reset();
        dir_.reset();
    }

    // ------------------------------------------------------------------ the menu

    void newCommandsFollowGenerateFigureWithShortcutsOfTheirOwn() {
        TMainForm& form = OpenOn(Movers);
        const QList<QAction*> items = form.View1->actions();
        const qsizetype at = items.indexOf(form.GenerateFigure1);
        QVERIFY(at >= 1);
        const QList<QAction*> added = {form.Plots1, form.Trails1, form.TrailInterval1, form.RecordTrajectory1,
                                       form.SavePicture1};
        QCOMPARE(items.mid(at + 1, added.size()), added);
        const QStringList texts = {QString::fromUtf8("Plots…"), "Trails", QString::fromUtf8("Trail Interval…"),
                                   QString::fromUtf8("Record Trajectory…"), QString::fromUtf8("Save Picture…")};
        for (qsizetype i = 0; i < added.size(); ++i) {
            QCOMPARE(added[i]->text(), texts[i]);
            QVERIFY(!added[i]->shortcut().isEmpty());
            for (const QAction* other : form.findChildren<QAction*>())
                if (other != added[i])
                    QVERIFY2(other->shortcut() != added[i]->shortcut(), qPrintable(other->objectName()));
        }
        // Everything is off until the user turns it on.
        QVERIFY(form.Trails1->isCheckable());
        QVERIFY(!form.Trails1->isChecked());
        QVERIFY(form.Plots() == nullptr);
        QCOMPARE(form.Trails().Interval(), TrailHistory::DefaultInterval);
        QVERIFY(form.RecordTrajectory1->isCheckable());
        QVERIFY(!form.RecordTrajectory1->isChecked());
        QVERIFY(!form.Recording());
    }

    // ------------------------------------------------------------------ the plots

    void plotsFollowARunStepByStep() {
        OpenOn(Movers);
        TPlotsWindow& plots = OpenPlots();
        QVERIFY(plots.isVisible());
        RunSteps(50);
        // One row at the start and one per step; every curve has a point for each.
        QCOMPARE(plots.History().Count(), std::size_t(51));
        for (const Curve curve : AllCurves) {
            const QLineSeries& series = *plots.Series(curve);
            QCOMPARE(series.count(), 51);
            QCOMPARE(series.at(0).x(), 0.0);
            QCOMPARE(series.at(50).x(), 50.0);
            QVERIFY(plots.StepAxis(curve)->min() <= 0 && plots.StepAxis(curve)->max() >= 50);
        }
        // The last points are the state the run ended in.
        const Observables now = MeasureObservables(Sim);
        QCOMPARE(plots.Series(Curve::KineticEnergy)->at(50).y(), double(now.kineticEnergy));
        QCOMPARE(plots.Series(Curve::Live)->at(50).y(), 3.0);
        QCOMPARE(plots.Series(Curve::MinDistance)->at(50).y(), double(*now.minDistance));
        // The axes hold every value.
        for (const Curve curve : AllCurves) {
            const std::vector<double> ys = Ys(*plots.Series(curve));
            QVERIFY(plots.ValueAxis(curve)->min() <= *std::min_element(ys.begin(), ys.end()));
            QVERIFY(plots.ValueAxis(curve)->max() >= *std::max_element(ys.begin(), ys.end()));
        }
        // A second run goes on from where the first stopped.
        RunSteps(10);
        QCOMPARE(plots.Series(Curve::Momentum)->count(), 61);
    }

    // Values far below 0.001 would give the axes a span too small to lay out: a curve is shown in
    // a power of ten, named on its axis, and its axis holds the scaled points.
    void tinyValuesAreShownInAPowerOfTen() {
        OpenOn({{1, -1.0L, 0, 0, 3e-9L}, {2, 1.0L, 0, 0, 1e-9L}});
        TPlotsWindow& plots = OpenPlots();
        RunSteps(5);
        const Observables now = MeasureObservables(Sim);
        struct Case {
            Curve curve;
            int exponent;
            double shown;
        };
        for (const Case& c : {Case{Curve::KineticEnergy, -18, double(now.kineticEnergy) * 1e18},
                              Case{Curve::Momentum, -9, double(now.momentumLength) * 1e9},
                              Case{Curve::MinDistance, 0, double(*now.minDistance)}}) {
            QCOMPARE(plots.ShownExponent(c.curve), c.exponent);
            QCOMPARE(plots.ValueAxis(c.curve)->titleText().isEmpty(), c.exponent == 0);
            if (c.exponent != 0)
                QVERIFY(plots.ValueAxis(c.curve)->titleText().endsWith(QStringLiteral("1e%1").arg(c.exponent)));
            const QLineSeries& series = *plots.Series(c.curve);
            QVERIFY(qFuzzyCompare(series.at(series.count() - 1).y(), c.shown));
            const QValueAxis& axis = *plots.ValueAxis(c.curve);
            QVERIFY(axis.min() < c.shown && c.shown < axis.max());
            QVERIFY(axis.max() - axis.min() >= 0.1);
        }
        // Once the values grow into the ordinary range, the curve is shown as it is again.
        Sim.V[1] = Sim.VNew[1] = 3;
        RunSteps(1);
        QCOMPARE(plots.ShownExponent(Curve::Momentum), 0);
        QVERIFY(plots.ValueAxis(Curve::Momentum)->titleText().isEmpty());
    }

    // 30 000 steps are more rows than are kept: the buckets keep the sharp dip of the smallest
    // distance to the bit, and so does the curve, which shows the extremes of each stretch.
    void decimationKeepsTheClosestEncounter() {
        OpenOn(PassingPair, 0.0001L);
        SimState reference = Sim;
        TPlotsWindow& plots = OpenPlots();
        RunSteps(30000);
        QVERIFY(plots.History().RowsPerBucket() > 1);
        const QLineSeries& distance = *plots.Series(Curve::MinDistance);
        QVERIFY(plots.History().Count() <= ObservableHistory::DefaultLimit + 1);
        QVERIFY(plots.History().Count() > 1000);
        QVERIFY(distance.count() <= plots.ChartWidth());

        Extended closest = *MeasureObservables(reference).minDistance;
        for (std::int32_t step = 1; step <= 30000; ++step) {
            QVERIFY(!AdvanceOneStep(reference, LawKind::AcceleratZero, step));
            closest = std::min(closest, *MeasureObservables(reference).minDistance);
        }
        QVERIFY(closest < 0.01L);
        const std::vector<double> ys = Ys(distance);
        QCOMPARE(*std::min_element(ys.begin(), ys.end()), double(closest));
        QCOMPARE(distance.at(distance.count() - 1).x(), 30000.0);
    }

    // A refresh hands each chart only what changed since the last one, in one change: nothing
    // when nothing did, the one new point of a row that begins a column.
    void refreshHandsTheChartsOnlyWhatChanged() {
        OpenOn(PassingPair, 0.0001L);
        TPlotsWindow& plots = OpenPlots();
        RunSteps(2900);
        QVERIFY(plots.Series(Curve::KineticEnergy)->count() > 100);
        QCOMPARE(plots.StepAxis(Curve::KineticEnergy)->max(), 3000.0);
        int whole = 0, single = 0;
        for (const Curve curve : AllCurves) {
            QLineSeries* series = plots.Series(curve);
            QVERIFY(series->count() <= plots.ChartWidth());
            connect(series, &QXYSeries::pointsReplaced, this, [&] { ++whole; });
            connect(series, &QXYSeries::pointsRemoved, this, [&] { ++whole; });
            connect(series, &QXYSeries::pointAdded, this, [&] { ++single; });
            connect(series, &QXYSeries::pointReplaced, this, [&] { ++single; });
        }
        plots.Refresh();
        QCOMPARE(whole + single, 0);
        // The same values 50 steps on: a column of its own, inside every axis.
        plots.RowAdded(MeasureRow(Sim, 2950));
        plots.Refresh();
        QCOMPARE(whole, 0);
        QCOMPARE(single, int(std::size(AllCurves)));
        for (const Curve curve : AllCurves) {
            const QLineSeries& series = *plots.Series(curve);
            QCOMPARE(series.at(series.count() - 1).x(), 2950.0);
        }
    }

    // New (after OK), Open, Mivons, Spiral and a generated figure start the plots and the trails
    // afresh; the spiral image has neither.
    void commandsStartAfresh_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("spiral");
        QTest::newRow("New") << 0 << false;
        QTest::newRow("Open") << 1 << false;
        QTest::newRow("Mivons") << 2 << false;
        QTest::newRow("Spiral") << 3 << true;
        QTest::newRow("GenerateFigure") << 4 << false;
    }

    void commandsStartAfresh() {
        QFETCH(int, command);
        QFETCH(bool, spiral);
        TMainForm& form = OpenOn(Movers);
        TPlotsWindow& plots = OpenPlots();
        TrailsOn(5);
        StartRecording(Path("run.xyz"), 10);
        RunSteps(20);
        QCOMPARE(plots.History().Count(), std::size_t(21));
        QCOMPARE(form.Trails().Count(), std::size_t(5));
        QVERIFY(!QFile::exists(Path("run.xyz")));

        prompts_->openAnswers = {Path("run.miv")};
        prompts_->modalScript = [](QDialog&) { return int(QDialog::Accepted); };
        QAction* const commands[] = {form.New1, form.Open1, form.Mivons1, form.Spiral1, form.GenerateFigure1};
        commands[command]->trigger();
        QApplication::processEvents();
        QCOMPARE(Sim.SpiralMode, spiral);
        QCOMPARE(plots.History().Count(), std::size_t(spiral ? 0 : 1));
        QCOMPARE(plots.Series(Curve::Live)->count(), spiral ? 0 : 1);
        QCOMPARE(form.Trails().Count(), std::size_t(spiral ? 0 : 1));
        if (spiral) {
            QCOMPARE(form.ShownImage(), form.Image());
        }
        // The command ended the recording: the frames of the run are in their file.
        QVERIFY(!form.Recording());
        QVERIFY(!form.RecordTrajectory1->isChecked());
        QCOMPARE(FrameSteps(FileBytes(Path("run.xyz"))), (std::vector<long long>{0, 10, 20}));
    }

    // New, Open or a generated figure during a run: the run goes on with the new configuration,
    // whose steps count from 0 for the time label, the plots and the trails; the recording ends
    // with the frames of the configuration it followed.
    void replacingTheConfigurationDuringARunCountsFromZero_data() {
        QTest::addColumn<int>("command");
        QTest::newRow("New") << 0;
        QTest::newRow("Open") << 1;
        QTest::newRow("GenerateFigure") << 2;
    }

    void replacingTheConfigurationDuringARunCountsFromZero() {
        QFETCH(int, command);
        TMainForm& form = OpenOn(Movers);
        form.LTimeDblClick();  // the label follows the count
        TPlotsWindow& plots = OpenPlots();
        TrailsOn(5);
        StartRecording(Path("run.xyz"), 10);
        prompts_->openAnswers = {Path("run.miv")};
        prompts_->modalScript = [](QDialog&) { return int(QDialog::Accepted); };
        QAction* const commands[] = {form.New1, form.Open1, form.GenerateFigure1};

        bool replaced = false;
        QTimer driver;
        driver.setInterval(0);
        connect(&driver, &QTimer::timeout, &driver, [&] {
            if (Sim.Stopped) return;
            if (!replaced && Sim.StepCount >= 30) {
                replaced = true;
                commands[command]->trigger();
            } else if (replaced && Sim.StepCount >= 20) {
                form.Go->click();
            }
        });
        driver.start();
        form.Go->click();
        QVERIFY(Sim.Stopped);
        QVERIFY(prompts_->errors.isEmpty());

        QCOMPARE(Sim.StepCount, 20);
        QCOMPARE(form.LTime->text(), QStringLiteral("20"));
        std::vector<std::int64_t> rowSteps;
        for (const ObservableRow& row : plots.History().Rows()) rowSteps.push_back(row.step);
        std::vector<std::int64_t> expectedSteps(21);
        std::iota(expectedSteps.begin(), expectedSteps.end(), 0);
        QCOMPARE(rowSteps, expectedSteps);
        QCOMPARE(form.Trails().Count(), std::size_t(5));  // steps 0, 5, 10, 15, 20
        QVERIFY(!form.Recording());
        QVERIFY(!form.RecordTrajectory1->isChecked());
        QCOMPARE(FrameSteps(FileBytes(Path("run.xyz"))), (std::vector<long long>{0, 10, 20, 30}));
    }

    void exportsTheKeptRowsAsCsvAndTheChartsAsPng() {
        OpenOn(Movers);
        const SimState start = Sim;
        TPlotsWindow& plots = OpenPlots();
        RunSteps(5);
        prompts_->exportAnswers = {Path("rows.csv"), Path("charts.png")};
        plots.ExportCsv->click();
        plots.SavePng->click();
        QCOMPARE(prompts_->exportsAsked, QStringList({"CSV files (*.csv)", "PNG pictures (*.png)"}));
        QVERIFY(prompts_->errors.isEmpty());

        const QList<QByteArray> lines = FileBytes(Path("rows.csv")).split('\n');
        QCOMPARE(lines.size(), 1 + 6 + 1);  // header, steps 0..5, nothing after the last line break
        QCOMPARE(lines[0] + '\n', QByteArray::fromStdString(ObservablesCsvHeader()));
        QCOMPARE(lines[1] + '\n', QByteArray::fromStdString(ObservablesCsvLine(MeasureRow(start, 0))));
        QCOMPARE(lines[6] + '\n', QByteArray::fromStdString(ObservablesCsvLine(MeasureRow(Sim, 5))));
        QVERIFY(lines[7].isEmpty());

        QImage charts(Path("charts.png"), "PNG");
        QCOMPARE(charts.size(), plots.Charts->size());
    }

    void aFailedExportLeavesTheOldFileAndSaysWhy() {
        OpenOn(Movers);
        TPlotsWindow& plots = OpenPlots();
        prompts_->exportAnswers = {Path("missing/rows.csv")};
        plots.ExportCsv->click();
        QCOMPARE(prompts_->errors.size(), 1);
        QVERIFY(!QFile::exists(Path("missing/rows.csv")));
    }

    // While the plots window is the active one, the run's keys work there: Ctrl+T turns the trails,
    // F12 saves the picture, Ctrl+R records, F9 is Plots, Esc stops a run and Alt+X ends.
    void thePlotsWindowTakesTheRunsKeys() {
        TMainForm& form = OpenOn(Movers);
        TPlotsWindow& plots = OpenPlots();
        plots.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&plots));

        QTest::keyClick(&plots, Qt::Key_T, Qt::ControlModifier);
        QVERIFY(form.Trails1->isChecked());
        prompts_->exportAnswers = {Path("view.png")};
        QTest::keyClick(&plots, Qt::Key_F12);
        QVERIFY(QFile::exists(Path("view.png")));
        prompts_->exportAnswers = {Path("keys.xyz")};
        prompts_->countAnswers = {5};
        QTest::keyClick(&plots, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(form.Recording());
        QSignalSpy plotsCommand(form.Plots1, &QAction::triggered);
        QTest::keyClick(&plots, Qt::Key_F9);
        QCOMPARE(plotsCommand.count(), 1);
        QVERIFY(plots.isVisible());

        // Esc at step 5; a run that Esc did not stop is stopped at step 1000 and fails the test.
        QTimer atStep;
        atStep.setInterval(0);
        connect(&atStep, &QTimer::timeout, &atStep, [&] {
            if (Sim.Stopped) return;
            if (Sim.StepCount >= 1000) form.Go->click();
            else if (Sim.StepCount == 5) QTest::keyClick(&plots, Qt::Key_Escape);
        });
        atStep.start();
        form.Go->click();
        atStep.stop();
        QVERIFY(Sim.Stopped);
        QCOMPARE(Sim.StepCount, 5);

        QTest::keyClick(&plots, Qt::Key_X, Qt::AltModifier);
        QVERIFY(!form.isVisible());
        QVERIFY(!plots.isVisible());
        QCOMPARE(FrameSteps(FileBytes(Path("keys.xyz"))), (std::vector<long long>{0, 5}));
    }

    // The plots window opens beside the main window: on a side with room for it, narrowed to the
    // room of a side down to its minimum width, or with the main window moved to the left edge to
    // make room; only a screen too narrow for both makes them overlap.
    void plotsOpenBesideTheMainWindow_data() {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("plots");
        QTest::addColumn<QPoint>("mainMovedTo");  // (-1, -1) when it stays
        const QPoint stays(-1, -1);
        const QRect screen(0, 0, 1280, 1000);
        QTest::newRow("room on the right") << QRect(100, 50, 604, 431) << screen << QRect(712, 50, 560, 680) << stays;
        QTest::newRow("room on the left") << QRect(600, 50, 604, 431) << screen << QRect(32, 50, 560, 680) << stays;
        QTest::newRow("narrowed to the room") << QRect(200, 50, 604, 431) << screen << QRect(812, 50, 468, 680)
                                              << stays;
        QTest::newRow("main window moved") << QRect(338, 284, 604, 431) << screen << QRect(612, 284, 560, 680)
                                           << QPoint(0, 284);
        QTest::newRow("screen too narrow") << QRect(98, 84, 604, 431) << QRect(0, 0, 800, 700)
                                           << QRect(240, 20, 560, 680) << stays;
        QTest::newRow("low main window") << QRect(100, 500, 604, 431) << screen << QRect(712, 320, 560, 680) << stays;
        QTest::newRow("screen offset") << QRect(1400, 40, 604, 431) << QRect(1280, 20, 1280, 1000)
                                       << QRect(2012, 40, 548, 680) << stays;
    }

    void plotsOpenBesideTheMainWindow() {
        QFETCH(QRect, main);
        QFETCH(QRect, available);
        QFETCH(QRect, plots);
        QFETCH(QPoint, mainMovedTo);
        const SideBySide placed = PlaceBeside(main, QSize(560, 680), QSize(400, 620), available);
        QCOMPARE(placed.frame, plots);
        QCOMPARE(placed.besideMoves, mainMovedTo != QPoint(-1, -1));
        if (placed.besideMoves) QCOMPARE(placed.besideMovedTo, mainMovedTo);
        // Side by side wherever the screen is wide enough for both.
        const QRect mainAfter = placed.besideMoves ? QRect(placed.besideMovedTo, main.size()) : main;
        QCOMPARE(mainAfter.intersects(placed.frame), available.width() < main.width() + 8 + 400);
        QVERIFY(available.contains(placed.frame));
    }

    // The window itself is placed so, from its own size and minimum size.
    void thePlotsWindowIsPlacedBesideTheMainWindow() {
        TMainForm& form = OpenOn(Movers);
        const QRect mainBefore = form.frameGeometry();
        TPlotsWindow& plots = OpenPlots();
        const SideBySide expected =
            PlaceBeside(mainBefore, QSize(560, 680), plots.minimumSize(), form.screen()->availableGeometry());
        // The frame of a window not shown yet is a guess (the main window's): a few pixels either way.
        const QPoint off = plots.frameGeometry().topLeft() - expected.frame.topLeft();
        QVERIFY2(std::abs(off.x()) <= 8 && std::abs(off.y()) <= 8, qPrintable(QStringLiteral("%1,%2").arg(off.x()).arg(off.y())));
        QCOMPARE(form.frameGeometry().topLeft(), expected.besideMoves ? expected.besideMovedTo : mainBefore.topLeft());
    }

    // Down to the window's smallest size, the tick labels of every axis have room: the values
    // on the left a line apart at least, the steps below their width apart.
    void axisLabelsStayReadableAtTheSmallestSize() {
        OpenOn(PassingPair, 0.0001L);
        TPlotsWindow& plots = OpenPlots();
        RunSteps(12000);
        plots.resize(plots.minimumSize());
        QCoreApplication::processEvents();
        QVERIFY(plots.minimumSize().width() >= 300 && plots.minimumSize().height() >= 400);
        QCOMPARE(plots.size(), plots.minimumSize());
        for (const Curve curve : AllCurves) {
            const QChart& chart = *plots.Series(curve)->chart();
            const QRectF area = chart.plotArea();
            for (QValueAxis* axis : {plots.ValueAxis(curve), plots.StepAxis(curve)}) {
                const QFontMetrics metrics(axis->labelsFont());
                QVERIFY(metrics.height() >= 10);  // a size that can be read
                const int ticks = int(std::lround((axis->max() - axis->min()) / axis->tickInterval())) + 1;
                QVERIFY(ticks >= 2);
                const bool vertical = axis == plots.ValueAxis(curve);
                const double spacing = (vertical ? area.height() : area.width()) / (ticks - 1);
                int needed = metrics.height();
                if (!vertical) {
                    const QString widest = QString::number(std::max(std::abs(axis->min()), std::abs(axis->max())), 'f', 0);
                    needed = metrics.horizontalAdvance(widest) + metrics.averageCharWidth();
                }
                QVERIFY2(spacing >= needed, qPrintable(QStringLiteral("%1: %2 px between labels that need %3")
                                                           .arg(chart.title()).arg(spacing).arg(needed)));
            }
        }
    }

    void plotsCloseWithTheMainWindow() {
        TMainForm& form = OpenOn(Movers);
        TPlotsWindow& plots = OpenPlots();
        QVERIFY(form.close());
        QVERIFY(!plots.isVisible());
    }

    // ------------------------------------------------------------------ trails

    // The trails lie under the drawing: every mivon is still one lime pixel, and the newest
    // sample of each trail shows in the slot's own colour.
    void trailsLieUnderTheDrawing() {
        TMainForm& form = OpenOn(Movers);
        TrailsOn(10);
        RunSteps(95);
        QCOMPARE(form.Trails().Count(), std::size_t(1 + 9));  // turned on at step 0, then 10, 20 .. 90
        const QImage shown = form.ShownImage();
        QCOMPARE(CountPixels(shown, LimePixel), 3);
        QCOMPARE(CountPixels(form.Image(), LimePixel), 3);
        const TrailHistory::Sample& newest = form.Trails().At(form.Trails().Count() - 1);
        const RotationMatrix r = MakeRotMatrix(View.Teta, View.Psi, View.Phi);
        for (const int slot : {1, 2, 4}) {
            const auto [x, y] = ProjectModelPoint(View, r, newest.x[slot], newest.y[slot], newest.z[slot]);
            QCOMPARE(shown.pixel(x, y), ToQRgb(TrailColour(slot)));
            QCOMPARE(form.Image().pixel(x, y), BlackPixel);
        }
    }

    // The samples are kept in 3D: after a quarter turn the same samples are drawn where the
    // turned view puts them.
    void trailsTurnWithTheView() {
        TMainForm& form = OpenOn(Movers);
        TrailsOn(10);
        RunSteps(65);
        const TrailHistory::Sample newest = form.Trails().At(form.Trails().Count() - 1);
        form.TrackBar->setValue(9);  // one radian a press
        form.MivPhi->click();
        QCOMPARE(View.Phi, Extended(1));
        QCOMPARE(form.Trails().At(form.Trails().Count() - 1).x[1], newest.x[1]);
        const QImage shown = form.ShownImage();
        const RotationMatrix turned = MakeRotMatrix(0, 0, 1);
        const auto [x, y] = ProjectModelPoint(View, turned, newest.x[1], newest.y[1], newest.z[1]);
        const auto [oldX, oldY] = ProjectModelPoint(View, MakeRotMatrix(0, 0, 0), newest.x[1], newest.y[1], newest.z[1]);
        QVERIFY(x != oldX);
        QCOMPARE(shown.pixel(x, y), ToQRgb(TrailColour(1)));
    }

    void trailsOffLeaveThePictureAsDrawn() {
        TMainForm& form = OpenOn(Movers);
        TrailsOn(1);
        RunSteps(10);
        QVERIFY(form.ShownImage() != form.Image());
        form.Trails1->trigger();
        QVERIFY(!form.Trails1->isChecked());
        QCOMPARE(form.ShownImage(), form.Image());
        QCOMPARE(form.Trails().Count(), std::size_t(0));
    }

    // ------------------------------------------------------------------ pictures

    void savePictureWritesTheDrawingAreaAsShown() {
        TMainForm& form = OpenOn(Movers);
        TrailsOn(10);
        RunSteps(40);
        prompts_->exportAnswers = {Path("picture.png")};
        form.SavePicture1->trigger();
        QVERIFY(prompts_->errors.isEmpty());
        QImage picture(Path("picture.png"), "PNG");
        QCOMPARE(picture.size(), form.Picture->size());
        const QImage shown = form.ShownImage().copy(QRect(QPoint(0, 0), form.Picture->size()));
        QCOMPARE(picture.convertToFormat(QImage::Format_RGB32), shown);
        QCOMPARE(CountPixels(picture, LimePixel), 3);
    }

    // A write that fails part-way (a file size limit, in a child process) keeps the old file whole.
    void aPictureThatCannotBeWrittenKeepsTheOldFile() {
        TMainForm& form = OpenOn(Movers);
        WriteBytes(Path("old.png"), "old bytes");
        prompts_->exportAnswers = {Path("old.png")};
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{100, 100};
            setrlimit(RLIMIT_FSIZE, &limit);
            form.SavePicture1->trigger();
            _exit(prompts_->errors.size() == 1 ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);  // the failure was reported
        QCOMPARE(FileBytes(Path("old.png")), QByteArray("old bytes"));
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden).size(), 3);  // no leftovers
    }

    // ------------------------------------------------------------------ exactness

    // Plots and trails only look: a run with both on ends in the same bits as the bare steps.
    // ------------------------------------------------------------------ recording

    // Frames of two runs go to a temporary file beside the target; the old file stays until the
    // recording ends, and then holds exactly the frames of a library run.
    void recordingReplacesTheFileOnlyWhenItEnds() {
        TMainForm& form = OpenOn(Movers);
        WriteBytes(Path("run.xyz"), "old frames");
        const SimState start = Sim;
        prompts_->exportAnswers = {Path("run.xyz")};
        form.RecordTrajectory1->trigger();
        // The interval is asked for with its default, and the file type is the trajectory's.
        QCOMPARE(prompts_->countsAsked.size(), 1);
        QVERIFY(prompts_->countsAsked[0].endsWith(QStringLiteral("|100")));
        QVERIFY(prompts_->exportsAsked[0].contains(QStringLiteral("*.xyz")));
        QVERIFY(!form.Recording());  // no interval given: nothing is recorded
        QVERIFY(!form.RecordTrajectory1->isChecked());

        StartRecording(Path("run.xyz"), 10);
        QVERIFY(form.RecordTrajectory1->isChecked());
        RunSteps(25);
        RunSteps(10);
        QCOMPARE(FileBytes(Path("run.xyz")), QByteArray("old frames"));
        QCOMPARE(QDir(dir_->path()).entryList({QStringLiteral(".run.xyz*")}, QDir::Files | QDir::Hidden).size(), 1);

        form.RecordTrajectory1->trigger();  // unchecked: the recording ends
        QVERIFY(!form.Recording());
        QCOMPARE(FileBytes(Path("run.xyz")), ExpectedFrames(start, 35, 10));
        QCOMPARE(FrameSteps(FileBytes(Path("run.xyz"))), (std::vector<long long>{0, 10, 20, 30}));
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden).size(), 3);  // no leftovers
        QVERIFY(prompts_->errors.isEmpty());
    }

    void closingTheWindowEndsTheRecording() {
        TMainForm& form = OpenOn(Movers);
        StartRecording(Path("run.xyz"), 5);
        RunSteps(12);
        QVERIFY(form.close());
        QCOMPARE(FrameSteps(FileBytes(Path("run.xyz"))), (std::vector<long long>{0, 5, 10}));
    }

    // SIGTERM, SIGHUP and SIGINT end the program as closing the window does, with no one to ask: a
    // step under way finishes, an open dialog is cancelled, the recording is a whole file under its
    // name with no temporary file left, the start file stays as it was, and an edited note is let go.
    void aSignalEndsTheProgramAsClosingDoes_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("when");
        QTest::newRow("SIGTERM, stopped") << int(SIGTERM) << "stopped";
        QTest::newRow("SIGHUP, during a run") << int(SIGHUP) << "running";
        QTest::newRow("SIGINT, a dialog open during a run") << int(SIGINT) << "dialog";
        QTest::newRow("SIGTERM, a dialog open") << int(SIGTERM) << "dialog, stopped";
    }

    void aSignalEndsTheProgramAsClosingDoes() {
        QFETCH(int, signal);
        QFETCH(QString, when);
        TMainForm& form = OpenOn(Movers);
        TerminationSignals termination;
        connect(&termination, &TerminationSignals::Arrived, &form, [&form](int number) { form.EndBySignal(number); });
        form.Comment->insertPlainText(QStringLiteral("an unsaved note"));
        const QByteArray startFile = FileBytes(Path("Start.048"));
        StartRecording(Path("run.xyz"), 5);
        // What was asked before the signal (New's offer of the note) does not count.
        qsizetype askedBefore = -1;
        const auto raiseSignal = [&] {
            askedBefore = prompts_->confirmations.size();
            std::raise(signal);
        };
        bool dialogWasOpen = false;
        prompts_->modalScript = [&](QDialog& dialog) {
            QTimer::singleShot(0, [&] {
                dialogWasOpen = dialog.isVisible();
                raiseSignal();
            });
            // A dialog that the signal did not cancel is closed after a while, so that the test fails
            // rather than waits.
            QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(QDialog::Accepted); });
            return dialog.exec();
        };

        if (when == "stopped" || when == "dialog, stopped") {
            RunSteps(12);
            if (when == "stopped") raiseSignal();
            else form.New1->trigger();
            QTRY_VERIFY(!form.isVisible());
        } else {
            // The signal at step 12; a run that it did not stop is stopped at step 1000.
            bool signalled = false;
            QTimer atStep;
            atStep.setInterval(0);
            connect(&atStep, &QTimer::timeout, &atStep, [&] {
                if (Sim.Stopped || Sim.StepCount < 12) return;
                if (Sim.StepCount >= 1000) {
                    form.Go->click();
                } else if (!signalled) {
                    signalled = true;
                    if (when == "running") raiseSignal();
                    else form.New1->trigger();
                }
            });
            atStep.start();
            form.Go->click();  // returns once the run has stopped
            atStep.stop();
            QTRY_VERIFY(!form.isVisible());
        }

        QCOMPARE(termination.Received(), signal);
        QVERIFY(Sim.Stopped);
        QVERIFY(!form.Running());
        // The step under way when the signal came is finished.
        QVERIFY2(Sim.StepCount == 12 || Sim.StepCount == 13, qPrintable(QString::number(Sim.StepCount)));
        if (when.startsWith("dialog")) {
            QVERIFY(dialogWasOpen);
            QVERIFY(!editDlg_->isVisible());
            QCOMPARE(editDlg_->result(), int(QDialog::Rejected));
        }
        QVERIFY(!form.Recording());
        QCOMPARE(FrameSteps(FileBytes(Path("run.xyz"))), (std::vector<long long>{0, 5, 10}));
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{"Start.048", "run.miv", "run.xyz"}));
        QCOMPARE(FileBytes(Path("Start.048")), startFile);
        QCOMPARE(prompts_->confirmations.size(), askedBefore);
        QVERIFY(prompts_->errors.isEmpty());
    }

    void aRecordingThatCannotStartSaysWhyAndStaysOff_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        QTest::newRow("MissingFolder") << "missing/run.xyz" << "Invalid filename";
        QTest::newRow("Directory") << "adir" << "File access denied";
    }

    void aRecordingThatCannotStartSaysWhyAndStaysOff() {
        QFETCH(QString, target);
        QFETCH(QString, message);
        TMainForm& form = OpenOn(Movers);
        QDir(dir_->path()).mkdir(QStringLiteral("adir"));
        const auto names = [this] { return QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };
        const QStringList before = names();
        prompts_->exportAnswers = {Path(target)};
        prompts_->countAnswers = {5};
        form.RecordTrajectory1->trigger();
        QVERIFY(!form.Recording());
        QVERIFY(!form.RecordTrajectory1->isChecked());
        QCOMPARE(prompts_->errors, QStringList{message});
        QVERIFY(prompts_->countsAsked.isEmpty());  // the target is checked before the interval is asked
        QCOMPARE(names(), before);
        QVERIFY(QDir(Path("adir")).isEmpty());
    }

    // A write that fails part-way stops the recording with the file error; the frames written
    // before it are a finished file in the target's place.
    void aFailedWriteKeepsTheFramesSoFar() {
        TMainForm& form = OpenOn(Movers);
        WriteBytes(Path("run.xyz"), "old frames");
        const SimState start = Sim;
        const QByteArray all = ExpectedFrames(start, 200, 1);
        // Room for a little more than five frames.
        const rlim_t room = static_cast<rlim_t>(ExpectedFrames(start, 4, 1).size() + 100);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{room, room};
            setrlimit(RLIMIT_FSIZE, &limit);
            StartRecording(Path("run.xyz"), 1);
            RunSteps(200);
            const bool told = prompts_->errors == QStringList{QString::fromStdString(FileErrorMessage(EFBIG))};
            _exit(told && !form.Recording() && !form.RecordTrajectory1->isChecked() ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        const QByteArray kept = FileBytes(Path("run.xyz"));
        QCOMPARE(FrameSteps(kept), (std::vector<long long>{0, 1, 2, 3, 4}));
        QCOMPARE(kept, all.left(kept.size()));
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden).size(), 3);  // no leftovers
    }

    // ------------------------------------------------------------------ outputs

    // No output lands on a file the program holds, whatever the spelling of its name (a link, a
    // ".."): a trajectory, a table or a picture on the open configuration, its commentary or the
    // start file; a table, a picture or a configuration on the trajectory being recorded. The
    // refusal names the clash, the file is left as it was, and the recording target is refused
    // before the interval is asked for.
    void outputsNeverLandOnTheFilesTheProgramHolds_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        const QString open = QStringLiteral("the open configuration");
        const QString recorded = QStringLiteral("the trajectory being recorded");
        QTest::newRow("trajectory on the configuration") << "record" << "run.miv" << open;
        QTest::newRow("trajectory on a link to it") << "record" << "link.miv" << open;
        QTest::newRow("trajectory on it through ..") << "record" << "sub/../run.miv" << open;
        QTest::newRow("trajectory on the commentary") << "record" << "run.txt"
                                                      << "the commentary of the open configuration";
        QTest::newRow("trajectory on the start file") << "record" << "Start.048" << "the start file";
        QTest::newRow("picture on the configuration") << "picture" << "run.miv" << open;
        QTest::newRow("picture on the start file") << "picture" << "Start.048" << "the start file";
        QTest::newRow("picture on the recording") << "picture" << "rec.xyz" << recorded;
        QTest::newRow("table on the configuration") << "table" << "link.miv" << open;
        QTest::newRow("table on the recording") << "table" << "rec-link.xyz" << recorded;
        QTest::newRow("charts on the recording") << "charts" << "rec.xyz" << recorded;
        QTest::newRow("charts on the commentary") << "charts" << "run.txt"
                                                   << "the commentary of the open configuration";
        QTest::newRow("Save As on the recording") << "save as" << "rec.xyz" << recorded;
        QTest::newRow("zero velocities on the recording") << "zero" << "rec-link.xyz" << recorded;
        QTest::newRow("editor OK on the recording") << "editor" << "rec.xyz" << recorded;
    }

    void outputsNeverLandOnTheFilesTheProgramHolds() {
        QFETCH(QString, output);
        QFETCH(QString, target);
        QFETCH(QString, message);
        TMainForm& form = OpenOn(Movers);
        auto editor = std::make_unique<TEditDlg>(*prompts_, Path("Start.048"));
        form.AttachDialogs(editor.get(), nullptr);
        WriteBytes(Path("run.txt"), "the note");
        QVERIFY(QDir().mkdir(Path("sub")));
        QVERIFY(QFile::link(Path("run.miv"), Path("link.miv")));
        QVERIFY(QFile::link(Path("rec.xyz"), Path("rec-link.xyz")));  // made when the recording ends
        const QStringList held = {"run.miv", "run.txt", "Start.048"};
        std::map<QString, QByteArray> bytes;
        for (const QString& name : held) bytes[name] = FileBytes(Path(name));
        const bool recordingHeld = message.endsWith(QStringLiteral("recorded"));
        if (recordingHeld) StartRecording(Path("rec.xyz"), 10);
        TPlotsWindow& plots = OpenPlots();
        const QString path = Path(target);
        prompts_->exportAnswers = {path};
        prompts_->countAnswers = {5};
        prompts_->saveAnswers = {path};
        prompts_->modalScript = [&](QDialog& dialog) {
            auto& editDlg = static_cast<TEditDlg&>(dialog);
            editDlg.FormPaint();
            editDlg.OKBtnClick();
            return int(QDialog::Accepted);
        };
        const int countsAskedBefore = prompts_->countsAsked.size();

        if (output == "record") form.RecordTrajectory1->trigger();
        else if (output == "picture") form.SavePicture1->trigger();
        else if (output == "table") plots.ExportCsv->click();
        else if (output == "charts") plots.SavePng->click();
        else if (output == "save as") form.Saveas1->trigger();
        else if (output == "zero") form.Null00Click();
        else if (output == "editor") form.New1->trigger();

        const QString refused = output == "record"                        ? "No trajectory is recorded"
                                : output == "picture" || output == "charts" ? "The picture was not saved"
                                : output == "table"                        ? "The table was not exported"
                                                                           : "The configuration was not saved";
        QCOMPARE(prompts_->errors, QStringList{QStringLiteral("%1: '%2' is %3").arg(refused, path, message)});
        for (const QString& name : held) QCOMPARE(FileBytes(Path(name)), bytes[name]);
        QCOMPARE(prompts_->countsAsked.size(), countsAskedBefore);
        QCOMPARE(form.FName->text(), Path("run.miv"));
        if (output == "editor") {
            // New's OK shows the configuration as a new one all the same, which ends the recording.
            QVERIFY(!form.Recording());
            QCOMPARE(FrameSteps(FileBytes(Path("rec.xyz"))), (std::vector<long long>{0}));
            return;
        }
        QCOMPARE(form.Recording(), recordingHeld);
        if (recordingHeld) {
            // The recording goes on, and ends as a trajectory under its own name.
            RunSteps(10);
            form.RecordTrajectory1->trigger();
            QCOMPARE(FrameSteps(FileBytes(Path("rec.xyz"))), (std::vector<long long>{0, 10}));
        }
    }

    // A file opened with File > Open, run under each law with annihilation on and saved with Save
    // As, holds the bits of the library's run on one thread, which the batch tool and the Python
    // module write too: the window's threads, drawing and event pump change none of them.
    void aRunAfterOpenSavesTheLibrarysBits_data() {
        QTest::addColumn<int>("law");
        QTest::newRow("e") << int(LawKind::EGravons);
        QTest::newRow("p") << int(LawKind::PGravons);
        QTest::newRow("se") << int(LawKind::SEGravons);
        QTest::newRow("sp") << int(LawKind::SPGravons);
        QTest::newRow("zero") << int(LawKind::AcceleratZero);
    }

    void aRunAfterOpenSavesTheLibrarysBits() {
        QFETCH(int, law);
        const LawKind kind = static_cast<LawKind>(law);
        // Eight mivons with every significand bit in use, a raw flag byte, and a close pair of
        // opposite parity with equal parameters (slots 6 and 7) that annihilates at the first step.
        const Extended third = 1.0L / 3;
        const std::vector<Mivon> mivons = {
            {1, 0.3L, 0, third / 7, 0, 0.2L, 0},
            {2, -0.3L, 0.1L, 0, 0, -0.1L, 0.05L, 4, 1.25L},
            {3, 0, 0.4L, 0.1L, third / 10, 0, 0, 6 * third, 2},
            {4, 0, -0.35L, -0.1L, 0, 0, -third / 5, 5, 1.5L, 7},
            {6, 0.9L, 0.9L, 0.9L, 0, 0, 0, 3, 1},
            {7, 0.9L + 1.0L / 512, 0.9L, 0.9L, 0, 0, 0, 3, 1},
            {10, 0.6L, -0.6L, 0.2L, 0, 0, 0, 7 * third, 2 * third},
            {13, -0.7L, 0.3L, -0.4L, 0.05L, 0, -0.1L, 1, 0.75L},
        };
        const QString opened = Path("opened.miv");
        QVERIFY(WriteConfig(opened, mivons, 1.0L / 4096, 1.0L / 64, 1));

        // The window starts on another configuration; the file comes in through File > Open.
        OpenOn(Movers);
        form_->ShowList->setChecked(true);
        prompts_->openAnswers = {opened};
        form_->Open1->trigger();
        QCOMPARE(form_->FName->text(), opened);
        QVERIFY(SameBits(Sim.Dt, 1.0L / 4096));
        const std::map<LawKind, QRadioButton*> lawButtons = {
            {LawKind::EGravons, form_->EGravons},   {LawKind::PGravons, form_->PGravons},
            {LawKind::SEGravons, form_->SEGravons}, {LawKind::SPGravons, form_->SPGravons},
            {LawKind::AcceleratZero, form_->AcceleratZero}};
        lawButtons.at(kind)->setChecked(true);
        QCOMPARE(form_->SelectedLaw(), kind);
        RunSteps(150);
        const StepNumber steps = Sim.StepCount;
        QVERIFY(steps >= 150);
        const QString saved = Path("saved.miv");
        prompts_->saveAnswers = {saved};
        form_->Saveas1->trigger();
        QVERIFY(prompts_->errors.isEmpty());

        SimState reference{};
        reference.SlotCount = MaxSlots;
        QVERIFY(ReadConfigFile(reference, opened.toStdString()).Ok());
        LoadFromRecord(reference);
        for (StepNumber step = 1; step <= steps; ++step) QVERIFY(!AdvanceOneStep(reference, kind, step));
        QVERIFY(!reference.Gravon[6] && !reference.Gravon[7]);
        QCOMPARE(reference.Gravon[4], FlagByte(7));
        SnapshotToRecord(reference);
        const RecordBytes expected = EncodeRecord(reference.FileRec);
        QCOMPARE(FileBytes(saved),
                 QByteArray(reinterpret_cast<const char*>(expected.data()), qsizetype(expected.size())));
    }

    void observingChangesNoBitOfTheRun() {
        OpenOn(Movers);
        SimState reference = Sim;
        OpenPlots();
        TrailsOn(3);
        form_->EGravons->setChecked(true);
        RunSteps(200);
        for (std::int32_t step = 1; step <= 200; ++step) QVERIFY(!AdvanceOneStep(reference, LawKind::EGravons, step));
        for (const auto field : {&SimState::X, &SimState::Y, &SimState::Z, &SimState::V, &SimState::U, &SimState::W})
            QVERIFY(SameBits(Sim.*field, reference.*field));
    }
};

QTEST_MAIN(TestObservations)
#include "test_observations.moc"

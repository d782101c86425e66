// Going back along a run in the main window: the timeline bar and its keys, the state shown at any
// step to the bit, continuing from an earlier step, the plots of the whole history, and timeline
// files opened and saved.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QLineSeries>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>
#include <QValueAxis>
#include <QtTest>

#include "MivonConfigs.h"
#include "RunWatchdog.h"
#include "ScriptedDialogPrompts.h"
#include "TestFiles.h"
#include "core/Global.h"
#include "core/NumberText.h"
#include "core/Observables.h"
#include "core/RunLoop.h"
#include "core/Timeline.h"
#include "persistence/ConfigFiles.h"
#include "persistence/Trajectory.h"
#include "tests/ExactBits.h"
#include "ui/MainForm.h"
#include "ui/NumberBoxes.h"
#include "ui/PlotsWindow.h"
#include "ui/TimelineBar.h"
#include "view/Trails.h"
#include "view/ViewState.h"

namespace {

// Ten mivons with A = 5 and B = 1.5: two pairs of opposite parity that fly at each other and
// annihilate, among six that only attract one another.
const std::vector<Mivon> Cloud = {
    {1, -0.06L, 0, 0, 3, 0, 0},      {2, 0.06L, 0, 0, -3, 0, 0},   {3, 0, -0.09L, 0.3L, 0, 2.5L, 0},
    {4, 0, 0.09L, 0.3L, 0, -2.5L, 0}, {5, 1.5L, 1.5L, 0},           {6, -1.5L, 1.5L, 0.5L},
    {7, 1.5L, -1.5L, -0.5L},         {8, -1.5L, -1.5L, 0},         {9, 0, 0, 1.8L},
    {10, 0, 0, -1.8L},
};

// Every value a step reads or writes, to the bit, and the step count.
bool SameStepState(const SimState& a, const SimState& b) {
    return SameState(TakeCheckpoint(a, LawKind::EGravons, CheckpointKind::Start),
                     TakeCheckpoint(b, LawKind::EGravons, CheckpointKind::Start));
}

QString Describe(const SimState& sim) {
    return QStringLiteral("step %1, X[1] %2").arg(sim.StepCount).arg(double(sim.X[1]), 0, 'g', 17);
}

// What the run changed between two steps: the law from a step on, or the dt.
struct Change {
    StepNumber at = 0;
    std::optional<LawKind> law;
    std::optional<Extended> dt;
};

// The states of a continuous run, one thread, from `start` under `law`, with the changes made
// after their steps: states[n] is the state after step n.
std::vector<SimState> ContinuousRun(SimState start, LawKind law, StepNumber steps, const std::vector<Change>& changes) {
    std::vector<SimState> states;
    const auto changeAt = [&](StepNumber n) {
        for (const Change& c : changes) {
            if (c.at != n) continue;
            if (c.law) law = *c.law;
            if (c.dt) start.Dt = *c.dt;
        }
    };
    changeAt(start.StepCount);
    states.push_back(start);
    for (StepNumber n = start.StepCount + 1; n <= steps; ++n) {
        if (AdvanceOneStep(start, law, n)) qFatal("a refused step in the reference run");
        start.StepCount = n;
        changeAt(n);
        states.push_back(start);
    }
    return states;
}

}  // namespace

class TestTimeline : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ScriptedDialogPrompts> prompts_;
    std::unique_ptr<TMainForm> form_;
    std::unique_ptr<QDialog> editDlg_;

    QString Path(const QString& name) const { return dir_->filePath(name); }

    // The window on a configuration of its own, as the start file names it, under the law shown.
    TMainForm& OpenOn(const std::vector<Mivon>& mivons, Extended dt = 0.001L, bool annihilation = true) {
        const QString config = Path("cloud.miv");
        if (!WriteConfig(config, mivons, dt, 0.05L, annihilation ? 1 : 0)) qFatal("cannot write the configuration");
        WriteBytes(Path("Start.048"), config.toUtf8());
        prompts_ = std::make_unique<ScriptedDialogPrompts>();
        TMainForm& form = StartWindow();
        // Start-up sets a dt of its own; the box gives the configuration's back.
        form.EditDT->setText(NumberText(dt));
        form.EditDTExit();
        // That dt is where the tests begin, not an edit of theirs.
        form.UndoStack()->clear();
        return form;
    }

    // The window as the program starts it, with the file named on the command line if any.
    TMainForm& StartWindow(const QString& named = {}) {
        form_.reset();
        Sim = SimState{};
        View = ViewState{};
        form_ = std::make_unique<TMainForm>(*prompts_, Path("Start.048"), named);
        editDlg_ = std::make_unique<QDialog>();
        form_->AttachDialogs(editDlg_.get(), nullptr);
        StopRunawayRuns(*form_);
        form_->show();
        QApplication::processEvents();
        return *form_;
    }

    // The state the window starts from, as a run reads it.
    SimState StartState() const {
        SimState sim = Sim;
        sim.StepCount = 0;
        return sim;
    }

    // Runs `action` from the run's event pump, once, after step `step`.
    void AtStep(StepNumber step, std::function<void()> action) {
        auto* timer = new QTimer(form_.get());
        timer->setInterval(0);
        connect(timer, &QTimer::timeout, timer, [timer, step, action] {
            if (Sim.Stopped || Sim.StepCount < step) return;
            timer->stop();
            timer->deleteLater();
            action();
        });
        timer->start();
    }

    // Presses Go and presses Stop from the run's pump once `steps` more steps are done.
    void RunSteps(StepNumber steps) {
        AtStep(Sim.StepCount + steps, [this] { form_->Go->click(); });
        form_->Go->click();
        QVERIFY(Sim.Stopped);
    }

    // A run of `steps` steps with changes made from its pump; the changes as made, at their steps.
    std::vector<Change> RunWithChanges(StepNumber steps) {
        std::vector<Change> made;
        AtStep(30, [&] {
            form_->SEGravons->click();
            made.push_back({Sim.StepCount, LawKind::SEGravons, {}});
        });
        AtStep(60, [&] {
            form_->EditDT->setText("0.0005");
            form_->EditDTExit();
            made.push_back({Sim.StepCount, {}, Sim.Dt});
        });
        RunSteps(steps);
        return made;
    }

    void CheckShown(const std::vector<SimState>& reference, StepNumber step, LawKind law, Extended dt) {
        QCOMPARE(Sim.StepCount, step);
        QVERIFY2(SameStepState(Sim, reference[std::size_t(step)]),
                 qPrintable(Describe(Sim) + " against " + Describe(reference[std::size_t(step)])));
        QCOMPARE(form_->SelectedLaw(), law);
        QCOMPARE(form_->EditDT->text(), NumberText(dt));
        QCOMPARE(form_->History().Shown(), step);
        // A slider that is held stays where the hand holds it.
        if (!form_->Bar()->StepSlider->isSliderDown())
            QCOMPARE(form_->Bar()->StepSlider->value(), form_->Bar()->PositionOf(step));
        QCOMPARE(form_->Bar()->StepLabel->text(), QStringLiteral("Step %1 of %2").arg(step).arg(form_->History().Last()));
        // The listing shows the step too.
        const int live = std::find_if(std::begin(Sim.Gravon) + 1, std::end(Sim.Gravon), [](FlagByte g) { return g != 0; }) -
                         std::begin(Sim.Gravon);
        if (live <= MaxSlots) QCOMPARE(form_->ListingCellText(3, live), NumberText(Sim.X[live]));
    }

    TPlotsWindow& OpenPlots() {
        form_->Plots1->trigger();
        if (!form_->Plots()) qFatal("no plots window");
        return *form_->Plots();
    }

    // The configuration saved under `name` as the window saves it, and its bytes.
    QByteArray SavedAs(const QString& name) {
        prompts_->saveAnswers = {Path(name)};
        form_->Saveas1->trigger();
        return FileBytes(Path(name));
    }

    QByteArray SaveTimeline(const QString& name) {
        prompts_->exportAnswers = {Path(name)};
        form_->SaveTimelineAs1->trigger();
        return FileBytes(Path(name));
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

    // ------------------------------------------------------------------ the bar and its keys

    void theBarAndItsKeysAreInTheViewMenu() {
        TMainForm& form = OpenOn(Cloud);
        const QList<QAction*> items = form.View1->actions();
        const QList<QAction*> moves = {form.Timeline1,     form.TimelineStart1,        form.PreviousAnnihilation1,
                                       form.StepBack1,     form.StepForward1,          form.NextAnnihilation1,
                                       form.TimelineEnd1};
        QCOMPARE(items.mid(items.indexOf(form.Timeline1), moves.size()), moves);
        QVERIFY(form.Timeline1->isCheckable() && form.Timeline1->isChecked());
        QVERIFY(form.File1->actions().contains(form.SaveTimelineAs1));
        // No key is taken twice.
        for (QAction* move : moves.mid(1)) {
            QVERIFY(!move->shortcut().isEmpty());
            for (const QAction* other : form.findChildren<QAction*>())
                if (other != move) QVERIFY2(other->shortcut() != move->shortcut(), qPrintable(other->objectName()));
        }
        // Each button of the bar triggers its move.
        const QList<QToolButton*> buttons = {form.Bar()->StartButton,         form.Bar()->PreviousAnnihilationButton,
                                             form.Bar()->StepBackButton,      form.Bar()->StepForwardButton,
                                             form.Bar()->NextAnnihilationButton, form.Bar()->EndButton};
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            QSignalSpy triggered(moves[i + 1], &QAction::triggered);
            moves[i + 1]->setEnabled(true);
            buttons[i]->click();
            QCOMPARE(triggered.count(), 1);
            QVERIFY(buttons[i]->toolTip().contains(moves[i + 1]->shortcut().toString(QKeySequence::NativeText)));
        }
    }

    // The keys move along the timeline, except while the dt box or the commentary takes them as
    // typing.
    void theKeysDoNotReachTheTimelineWhileTyping() {
        TMainForm& form = OpenOn(Cloud);
        RunSteps(20);
        form.MivonsTable->setFocus();
        QTest::keyClick(&form, Qt::Key_Comma);
        QCOMPARE(Sim.StepCount, 19);
        QTest::keyClick(&form, Qt::Key_Home);
        QCOMPARE(Sim.StepCount, 0);
        QTest::keyClick(&form, Qt::Key_Period);
        QCOMPARE(Sim.StepCount, 1);
        QTest::keyClick(&form, Qt::Key_End);
        QCOMPARE(Sim.StepCount, 20);

        for (QWidget* box : {static_cast<QWidget*>(form.EditDT), static_cast<QWidget*>(form.Comment)}) {
            box->setFocus();
            QVERIFY(box->hasFocus());
            for (const Qt::Key key : {Qt::Key_Comma, Qt::Key_Home, Qt::Key_Period, Qt::Key_End})
                QTest::keyClick(QApplication::focusWidget(), key);
            QCOMPARE(Sim.StepCount, 20);
            QCOMPARE(form.History().Shown(), 20);
        }
        QVERIFY(form.EditDT->text().contains(QLatin1Char(',')));
        QVERIFY(form.Comment->toPlainText().contains(QLatin1Char('.')));
    }

    // ------------------------------------------------------------------ any step, to the bit

    // A run with annihilations, a law and a dt changed in the middle: every step shown equals the
    // continuous run's, by the bar's moves, by the slider and by its keys; the law buttons and the
    // dt box show what was in force at the step.
    void scrubbingRestoresTheBitsOfAContinuousRun() {
        TMainForm& form = OpenOn(Cloud);
        const SimState start = StartState();
        const std::vector<Change> changes = RunWithChanges(120);
        QCOMPARE(changes.size(), std::size_t(2));
        QCOMPARE(Sim.StepCount, 120);
        const std::vector<SimState> reference = ContinuousRun(start, LawKind::EGravons, 120, changes);
        QVERIFY2(SameStepState(Sim, reference[120]), "the run itself");
        const StepNumber lawAt = changes[0].at, dtAt = changes[1].at;
        const Extended newDt = *changes[1].dt;
        const auto lawShown = [&](StepNumber n) { return n >= lawAt ? LawKind::SEGravons : LawKind::EGravons; };
        const auto dtShown = [&](StepNumber n) { return n >= dtAt ? newDt : Extended(0.001L); };

        // The run annihilated: the moves from one annihilation to the next find them.
        const auto annihilation = form.History().History().NextAnnihilation(0);
        QVERIFY(annihilation.has_value());
        QVERIFY(!reference[std::size_t(*annihilation)].Gravon[1] || !reference[std::size_t(*annihilation)].Gravon[3]);

        for (const StepNumber n : {StepNumber(0), StepNumber(1), lawAt - 1, lawAt, lawAt + 1, *annihilation - 1,
                                   *annihilation, dtAt - 1, dtAt, dtAt + 1, StepNumber(97), StepNumber(119),
                                   StepNumber(120), StepNumber(64), StepNumber(63)}) {
            form.ShowStep(n);
            CheckShown(reference, n, lawShown(n), dtShown(n));
        }
        form.ShowStep(50);
        form.StepBack1->trigger();
        CheckShown(reference, 49, lawShown(49), dtShown(49));
        for (int i = 0; i < 15; ++i) form.StepForward1->trigger();
        CheckShown(reference, 64, lawShown(64), dtShown(64));
        form.TimelineStart1->trigger();
        CheckShown(reference, 0, LawKind::EGravons, 0.001L);
        form.NextAnnihilation1->trigger();
        CheckShown(reference, *annihilation, lawShown(*annihilation), dtShown(*annihilation));
        form.TimelineEnd1->trigger();
        CheckShown(reference, 120, LawKind::SEGravons, newDt);
        form.PreviousAnnihilation1->trigger();
        QVERIFY(Sim.StepCount < 120);
        QCOMPARE(Sim.StepCount, *form.History().History().PreviousAnnihilation(120));

        // Dragging shows the nearest checkpoint at once, and the exact step when it is let go.
        QSlider* slider = form.Bar()->StepSlider;
        slider->setSliderDown(true);
        slider->setValue(form.Bar()->PositionOf(90));
        const StepNumber quick = Sim.StepCount;
        QCOMPARE(quick, form.History().History().CheckpointAtOrBefore(90)->step);
        QVERIFY(quick <= 90 && quick > 60);
        CheckShown(reference, quick, lawShown(quick), dtShown(quick));
        QCOMPARE(slider->value(), form.Bar()->PositionOf(90));
        slider->setSliderDown(false);
        CheckShown(reference, 90, lawShown(90), dtShown(90));

        // A run started at the last step goes on as the continuous run would.
        form.TimelineEnd1->trigger();
        RunSteps(10);
        const std::vector<SimState> longer = ContinuousRun(start, LawKind::EGravons, 130, changes);
        QVERIFY(SameStepState(Sim, longer[130]));
        QVERIFY(prompts_->confirmations.isEmpty());
    }

    // Save As at an earlier step writes the state shown: the bytes that the batch tool's `at`
    // writes from the timeline saved by the window.
    void saveAsAtAnEarlierStepEqualsTheBatchToolAt() {
        TMainForm& form = OpenOn(Cloud);
        RunWithChanges(100);
        QVERIFY(!SaveTimeline("run.mivt").isEmpty());
        QVERIFY(prompts_->errors.isEmpty());
        for (const StepNumber n : {StepNumber(37), StepNumber(75)}) {
            form.ShowStep(n);
            const QString name = QStringLiteral("at%1.miv").arg(n);
            const QByteArray saved = SavedAs(name);
            QCOMPARE(saved.size(), 3912);
            QProcess cli;
            cli.start(QStringLiteral(KINETARIUM_CLI), {"at", Path("run.mivt"), "--step", QString::number(n), "-o",
                                                        Path("cli-" + name)});
            QVERIFY(cli.waitForFinished(60000));
            QCOMPARE(cli.exitCode(), 0);
            QCOMPARE(saved, FileBytes(Path("cli-" + name)));
        }
        // Save writes the state shown to the file just named.
        form.ShowStep(12);
        form.Save1->trigger();
        QCOMPARE(FileBytes(Path("at75.miv")).size(), 3912);
        SimState back;
        QVERIFY(ReadConfigFile(back, Path("at75.miv").toStdString()).Ok());
        QVERIFY(SameBits(back.FileRec.X, Sim.X));
    }

    // ------------------------------------------------------------------ continuing from a step

    // At an earlier step, Go and every change continue from there without a question: the steps
    // after it are set aside as an undo entry of their own, which brings them back, and a redo
    // sets them aside again.
    void continuingFromAnEarlierStepIsAnEntry_data() {
        QTest::addColumn<int>("change");  // 0 Go, 1 dt, 2 law, 3 zero velocities, 4 editor
        QTest::addColumn<QString>("entry");
        QTest::newRow("Go") << 0 << QStringLiteral("Run steps 25\u201330");
        QTest::newRow("dt") << 1 << QStringLiteral("dt = 0.002");
        QTest::newRow("law") << 2 << QStringLiteral("Law P-Gravons");
        QTest::newRow("zero velocities") << 3 << QStringLiteral("Zero Velocities");
        QTest::newRow("editor") << 4 << QStringLiteral("Edit Mivons");
    }

    void continuingFromAnEarlierStepIsAnEntry() {
        QFETCH(int, change);
        QFETCH(QString, entry);
        TMainForm& form = OpenOn(Cloud);
        const SimState start = StartState();
        RunSteps(40);
        const QByteArray before = SaveTimeline("before.mivt");
        form.ShowStep(25);
        const SimState shown = Sim;
        prompts_->modalScript = [](QDialog&) {
            Sim.A[9] = 7;  // the editor recorded a value, then was cancelled
            return int(QDialog::Rejected);
        };
        switch (change) {
        case 0:
            AtStep(30, [&] { form.Go->click(); });
            form.Go->click();
            break;
        case 1:
            form.EditDT->setText("0.002");
            form.EditDTExit();
            break;
        case 2:
            form.PGravons->click();
            break;
        case 3:
            form.Null00->click();
            break;
        case 4:
            form.New1->trigger();
            break;
        }
        QVERIFY2(prompts_->confirmations.isEmpty(), qPrintable(prompts_->confirmations.join('\n')));
        // The steps after 25 are gone, and the change is the history's from step 25 on.
        QCOMPARE(form.History().Last(), change == 0 ? 30 : 25);
        if (change == 3) {
            for (int k = 1; k <= MaxSlots; ++k) QVERIFY(SameBits(Sim.V[k], 0) && SameBits(Sim.UNew[k], 0));
        }
        if (change == 4) QVERIFY(SameBits(Sim.A[9], 7));
        const SimState changed = Sim;
        const QByteArray afterBytes = SaveTimeline("after.mivt");

        // Undo takes back the change, then the continuing: the steps after 25 are back, exactly.
        QCOMPARE(form.Undo1->text(), "Undo " + entry);
        form.Undo1->trigger();
        QVERIFY(SameStepState(Sim, shown));
        QCOMPARE(form.History().Shown(), 25);
        QCOMPARE(form.SelectedLaw(), LawKind::EGravons);
        QCOMPARE(form.EditDT->text(), NumberText(Sim.Dt));
        QCOMPARE(form.Undo1->text(), QStringLiteral("Undo Continue from step 25"));
        form.Undo1->trigger();
        QCOMPARE(form.History().Last(), 40);
        QCOMPARE(form.History().Shown(), 25);
        QVERIFY(SameStepState(Sim, shown));
        QCOMPARE(SaveTimeline("undone.mivt"), before);
        QCOMPARE(form.Undo1->text(), QStringLiteral("Undo Run steps 0\u201340"));
        // Redo makes both again.
        form.Redo1->trigger();
        form.Redo1->trigger();
        QVERIFY(SameStepState(Sim, changed));
        QCOMPARE(SaveTimeline("redone.mivt"), afterBytes);

        if (change == 0) {
            const std::vector<SimState> reference = ContinuousRun(start, LawKind::EGravons, 30, {});
            QVERIFY(SameStepState(Sim, reference[30]));
            return;
        }
        // What the history holds at step 25 is the changed state, and a run goes on from it.
        form.TimelineStart1->trigger();
        form.ShowStep(25);
        QVERIFY(SameStepState(Sim, changed));
        RunSteps(5);
        QVERIFY(prompts_->confirmations.isEmpty());
        SimState from = changed;
        const std::vector<SimState> reference =
            ContinuousRun(from, change == 2 ? LawKind::PGravons : LawKind::EGravons, 30, {});
        QVERIFY(SameStepState(Sim, reference.back()));
    }

    // ------------------------------------------------------------------ the plots

    // The observables are kept from step 0 whether the plots window is open or not: opened late, it
    // shows the whole run, its cursor marks the step shown, and a click on a chart goes there.
    void aPlotsWindowOpenedLateShowsTheRunFromStepZero() {
        TMainForm& form = OpenOn(Cloud);
        const SimState start = StartState();
        const std::vector<Change> changes = RunWithChanges(80);
        QVERIFY(form.Plots() == nullptr);
        TPlotsWindow& plots = OpenPlots();
        const std::vector<ObservableRow> rows = plots.History().Rows();
        QCOMPARE(rows.size(), std::size_t(81));
        QCOMPARE(rows.front().step, 0);
        QCOMPARE(rows.back().step, 80);
        const auto reference = ContinuousRun(start, LawKind::EGravons, 80, changes);
        for (const std::size_t n : {std::size_t(0), std::size_t(31), std::size_t(80)}) {
            const ObservableRow expected = MeasureRow(reference[n], StepNumber(n));
            QVERIFY(SameBits(rows[n].values.kineticEnergy, expected.values.kineticEnergy));
            QVERIFY(SameBits(rows[n].time, expected.time));
        }
        QCOMPARE(plots.Series(Curve::Live)->count(), 81);
        QCOMPARE(plots.Series(Curve::Live)->at(0).x(), 0.0);
        QCOMPARE(plots.Series(Curve::Live)->at(0).y(), 10.0);
        QVERIFY(plots.Series(Curve::Live)->at(80).y() < 10.0);  // the annihilations are there

        // The cursor follows the step shown.
        QCOMPARE(plots.CursorStep(), std::optional<StepNumber>(80));
        form.ShowStep(33);
        QCOMPARE(plots.CursorStep(), std::optional<StepNumber>(33));
        QCOMPARE(plots.CursorLine(Curve::KineticEnergy)->count(), 2);
        QCOMPARE(plots.CursorLine(Curve::KineticEnergy)->at(0).x(), 33.0);

        // A run from there moves the cursor along with the step shown, up to where it stops.
        form.ShowStep(80);
        RunSteps(20);
        QCOMPARE(plots.CursorStep(), std::optional<StepNumber>(100));
        form.ShowStep(33);

        // A click on a chart shows its step.
        QChartView* view = plots.EnergyChart;
        QChart* chart = view->chart();
        const QPointF inChart = chart->mapToPosition(QPointF(61, plots.ValueAxis(Curve::KineticEnergy)->min() +
                                                                         (plots.ValueAxis(Curve::KineticEnergy)->max() -
                                                                          plots.ValueAxis(Curve::KineticEnergy)->min()) / 2),
                                                     plots.Series(Curve::KineticEnergy));
        const QPoint at = view->mapFromScene(chart->mapToScene(inChart));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(Sim.StepCount, 61);
        QCOMPARE(form.History().Shown(), 61);
    }

    // ------------------------------------------------------------------ timeline files

    // Open takes a timeline file: its last step is shown with the whole history to go back along,
    // the start file stays, and Save asks for a configuration's name.
    void openingATimelineShowsItsLastStep() {
        TMainForm& form = OpenOn(Cloud);
        const SimState start = StartState();
        const std::vector<Change> changes = RunWithChanges(90);
        const SimState last = Sim;
        QVERIFY(!SaveTimeline("run.mivt").isEmpty());
        const QByteArray startFile = FileBytes(Path("Start.048"));

        prompts_->modalScript = [](QDialog&) { return int(QDialog::Accepted); };
        form.GenerateFigure1->trigger();
        QCOMPARE(form.History().Last(), 0);
        TPlotsWindow& plots = OpenPlots();

        prompts_->openAnswers = {Path("run.mivt")};
        form.Open1->trigger();
        QVERIFY2(prompts_->errors.isEmpty(), qPrintable(prompts_->errors.join('\n')));
        QVERIFY(SameStepState(Sim, last));
        QCOMPARE(form.History().First(), 0);
        QCOMPARE(form.History().Last(), 90);
        QCOMPARE(form.History().Shown(), 90);
        QCOMPARE(form.SelectedLaw(), LawKind::SEGravons);
        QCOMPARE(form.FName->text(), Path("run.mivt"));
        QCOMPARE(FileBytes(Path("Start.048")), startFile);
        QVERIFY(form.Go->isEnabled());

        // The observables are measured from step 0 by replaying the file.
        QTRY_COMPARE(plots.History().Count(), std::size_t(91));
        QCOMPARE(plots.History().Rows().front().step, 0);
        QCOMPARE(plots.Series(Curve::Live)->count(), 91);

        const std::vector<SimState> reference = ContinuousRun(start, LawKind::EGravons, 90, changes);
        form.ShowStep(45);
        QVERIFY(SameStepState(Sim, reference[45]));

        // Save asks for a name, and the timeline file is not one it may take.
        form.TimelineEnd1->trigger();
        prompts_->saveAnswers = {Path("run.mivt")};
        form.Save1->trigger();
        QCOMPARE(prompts_->saveAsked, 1);
        QCOMPARE(prompts_->errors.size(), 1);
        QVERIFY(prompts_->errors[0].contains("the timeline file shown"));
        QVERIFY(StartsWithMagic(FileBytes(Path("run.mivt"))));
        prompts_->saveAnswers = {Path("last.miv")};
        form.Save1->trigger();
        QCOMPARE(FileBytes(Path("last.miv")).size(), 3912);
    }

    static bool StartsWithMagic(const QByteArray& bytes) { return bytes.startsWith("\x89MIVT"); }

    // A timeline named on the command line opens as Open opens it; one that cannot be read is
    // said with its name, and the easy square is shown.
    void aTimelineNamedOnTheCommandLineOpensAsOpenDoes_data() {
        QTest::addColumn<QString>("named");  // "run" is whole, "hurt" damaged, "gone.mivt" missing
        QTest::newRow("whole") << "run";
        QTest::newRow("damaged") << "hurt";
        QTest::newRow("missing") << "gone.mivt";
    }

    void aTimelineNamedOnTheCommandLineOpensAsOpenDoes() {
        QFETCH(QString, named);
        OpenOn(Cloud);
        RunWithChanges(70);
        const SimState last = Sim;
        QByteArray bytes = SaveTimeline("run.mivt");
        // Named without the suffix, a timeline is known by its magic number.
        WriteBytes(Path("run"), bytes);
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x10);
        WriteBytes(Path("hurt"), bytes);
        const QByteArray startFile = FileBytes(Path("Start.048"));
        prompts_->errors.clear();
        TMainForm& form = StartWindow(Path(named));
        QCOMPARE(FileBytes(Path("Start.048")), startFile);
        QVERIFY(!Sim.SpiralMode);
        QVERIFY(form.Go->isEnabled());
        QVERIFY(form.History().Active());
        if (named != "run") {
            QCOMPARE(prompts_->errors.size(), 1);
            QVERIFY2(prompts_->errors[0].startsWith("The timeline '" + Path(named) + "' could not be read: "),
                     qPrintable(prompts_->errors[0]));
            QCOMPARE(form.FName->text(), QStringLiteral("The easy square"));
            QCOMPARE(form.History().Last(), 0);
            QVERIFY(Sim.Gravon[1] && Sim.Gravon[4] && !Sim.Gravon[5]);
            return;
        }
        QVERIFY2(prompts_->errors.isEmpty(), qPrintable(prompts_->errors.join('\n')));
        QVERIFY(SameStepState(Sim, last));
        QCOMPARE(form.History().Last(), 70);
        QCOMPARE(form.History().Shown(), 70);
        QCOMPARE(form.SelectedLaw(), LawKind::SEGravons);
        QCOMPARE(form.EditDT->text(), NumberText(last.Dt));
        QCOMPARE(form.FName->text(), Path("run"));
        QCOMPARE(form.Bar()->StepLabel->text(), QStringLiteral("Step 70 of 70"));
        // Save asks for a configuration's name.
        prompts_->saveAnswers = {Path("last.miv")};
        form.Save1->trigger();
        QCOMPARE(prompts_->saveAsked, 1);
        QCOMPARE(FileBytes(Path("last.miv")).size(), 3912);
    }

    // A damaged timeline says why and changes nothing; a torn one is read up to its last whole
    // record, with a warning.
    void damagedAndTornTimelines_data() {
        QTest::addColumn<int>("damage");  // 0 a flipped bit, 1 a bad header, 2 cut in a record
        QTest::newRow("flipped bit") << 0;
        QTest::newRow("bad header") << 1;
        QTest::newRow("torn tail") << 2;
    }

    void damagedAndTornTimelines() {
        QFETCH(int, damage);
        TMainForm& form = OpenOn(Cloud);
        RunSteps(70);
        QByteArray bytes = SaveTimeline("run.mivt");
        // Torn in the run's end checkpoint, the file reaches the periodic one before it, or a
        // later annihilation.
        StepNumber tornLast = 64;
        for (const TimelineEvent& e : form.History().History().Events()) tornLast = std::max(tornLast, e.step);
        form.ShowStep(tornLast);
        const SimState tornShown = Sim;
        if (damage == 0) bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x10);
        if (damage == 1) bytes[9] = char(7);
        if (damage == 2) bytes.chop(100);
        WriteBytes(Path("hurt.mivt"), bytes);
        form.ShowStep(20);
        const SimState shown = Sim;
        const QString name = form.FName->text();

        prompts_->openAnswers = {Path("hurt.mivt")};
        form.Open1->trigger();
        if (damage != 2) {
            QCOMPARE(prompts_->errors.size(), 1);
            QVERIFY(prompts_->errors[0].startsWith("The timeline '" + Path("hurt.mivt") + "' could not be read: "));
            QVERIFY(SameStepState(Sim, shown));
            QCOMPARE(form.FName->text(), name);
            QCOMPARE(form.History().Last(), 70);
            QCOMPARE(form.History().Shown(), 20);
            return;
        }
        QVERIFY(prompts_->errors.isEmpty());
        QCOMPARE(prompts_->informations.size(), 1);
        QVERIFY(prompts_->informations[0].contains("ends in an incomplete record"));
        QCOMPARE(form.History().Last(), tornLast);
        QVERIFY(SameStepState(Sim, tornShown));
    }

    // ------------------------------------------------------------------ a new history

    // New (after OK), Open, Mivons and a generated figure begin a history of their own at step 0;
    // the spiral image has none.
    void configurationsBeginAHistoryAtStepZero_data() {
        QTest::addColumn<int>("command");
        QTest::newRow("New") << 0;
        QTest::newRow("Open") << 1;
        QTest::newRow("Mivons") << 2;
        QTest::newRow("GenerateFigure") << 3;
        QTest::newRow("Spiral") << 4;
    }

    void configurationsBeginAHistoryAtStepZero() {
        QFETCH(int, command);
        TMainForm& form = OpenOn(Cloud);
        RunSteps(40);
        form.ShowStep(10);
        prompts_->openAnswers = {Path("cloud.miv")};
        prompts_->modalScript = [](QDialog&) { return int(QDialog::Accepted); };
        QAction* const commands[] = {form.New1, form.Open1, form.Mivons1, form.GenerateFigure1, form.Spiral1};
        commands[command]->trigger();
        QVERIFY(prompts_->confirmations.isEmpty());
        if (command == 4) {
            QVERIFY(!form.History().Active());
            QVERIFY(!form.Bar()->StepSlider->isEnabled());
            QVERIFY(form.Bar()->StepLabel->text().isEmpty());
            QVERIFY(!form.StepBack1->isEnabled() && !form.TimelineStart1->isEnabled());
            QVERIFY(!form.SaveTimelineAs1->isEnabled());
            form.Mivons1->trigger();
            QVERIFY(form.SaveTimelineAs1->isEnabled());
            return;
        }
        QCOMPARE(Sim.StepCount, 0);
        QVERIFY(form.History().Active());
        QCOMPARE(form.History().First(), 0);
        QCOMPARE(form.History().Last(), 0);
        QCOMPARE(form.Bar()->StepLabel->text(), QStringLiteral("Step 0 of 0"));
        QCOMPARE(form.History().Observables().Count(), std::size_t(1));
        RunSteps(5);
        QCOMPARE(form.History().Last(), 5);
    }

    // ------------------------------------------------------------------ recording and trails

    void aRecordingEndsWhenTheUserMovesBack() {
        TMainForm& form = OpenOn(Cloud);
        prompts_->exportAnswers = {Path("run.xyz")};
        prompts_->countAnswers = {10};
        form.RecordTrajectory1->trigger();
        QVERIFY(form.Recording());
        RunSteps(30);
        form.TimelineEnd1->trigger();  // no move
        QVERIFY(form.Recording());
        form.StepBack1->trigger();
        QVERIFY(!form.Recording());
        QVERIFY(!form.RecordTrajectory1->isChecked());
        const QByteArray frames = FileBytes(Path("run.xyz"));
        QCOMPARE(frames.count(" step="), 4);  // steps 0, 10, 20 and 30
    }

    // The trails end at the step shown, holding what a run would have left them there: samples
    // they no longer hold are made afresh from the history.
    void trailsEndAtTheStepShown() {
        TMainForm& form = OpenOn(Cloud);
        const SimState start = StartState();
        prompts_->countAnswers = {2};
        form.TrailInterval1->trigger();
        form.Trails1->trigger();
        RunSteps(600);
        QCOMPARE(form.Trails().Count(), TrailHistory::Capacity);
        QCOMPARE(form.Trails().At(0).step, 202);
        const std::vector<SimState> reference = ContinuousRun(start, LawKind::EGravons, 600, {});
        // What trails recorded by a run from the start hold at step n.
        const auto runTrails = [&](StepNumber n) {
            TrailHistory run;
            run.SetInterval(2);
            run.RecordNow(reference[0]);
            for (StepNumber k = 1; k <= n; ++k) run.Record(reference[std::size_t(k)], k);
            return run;
        };
        const auto checkTrails = [&](StepNumber n) {
            const TrailHistory run = runTrails(n);
            QCOMPARE(form.Trails().Count(), run.Count());
            for (std::size_t k = 0; k < run.Count(); ++k) {
                QCOMPARE(form.Trails().At(k).step, run.At(k).step);
                for (int slot = 1; slot <= MaxSlots; ++slot)
                    QVERIFY2(SameBits(form.Trails().At(k).x[slot], run.At(k).x[slot]) &&
                                 SameBits(form.Trails().At(k).z[slot], run.At(k).z[slot]),
                             qPrintable(QStringLiteral("sample %1 (step %2), slot %3").arg(k).arg(run.At(k).step).arg(slot)));
            }
        };
        form.ShowStep(500);
        checkTrails(500);
        const QImage at500 = form.ShownImage().copy();
        form.ShowStep(100);
        checkTrails(100);
        // One step on adds a sample as the run did.
        form.StepForward1->trigger();
        form.StepForward1->trigger();
        checkTrails(102);
        form.ShowStep(500);
        QCOMPARE(form.ShownImage(), at500);
        // A drag shows what they hold, up to the step shown.
        form.DragToStep(300);
        QVERIFY(Sim.StepCount <= 300);
        QCOMPARE(form.Trails().At(form.Trails().Count() - 1).step, 500);
    }

    // ------------------------------------------------------------------ during a run

    // A move asked for during a run stops it, and the step is shown once it has stopped.
    void aMoveDuringARunStopsIt() {
        TMainForm& form = OpenOn(Cloud);
        const SimState start = StartState();
        // As a user would: once the bar shows the steps made, which it does at the picture's pace.
        QTimer mover;
        mover.setInterval(0);
        connect(&mover, &QTimer::timeout, &mover, [&] {
            if (Sim.Stopped || Sim.StepCount < 40 || !form.TimelineStart1->isEnabled()) return;
            mover.stop();
            form.TimelineStart1->trigger();
        });
        mover.start();
        form.Go->click();
        QVERIFY(Sim.Stopped);
        QVERIFY(!form.Running());
        QCOMPARE(Sim.StepCount, 0);
        QVERIFY(form.History().Last() >= 40);
        QVERIFY(SameStepState(Sim, start));
        QCOMPARE(form.Go->text(), QStringLiteral("Go"));
    }

    // Save Timeline As keeps off the files the program holds.
    void aTimelineIsNotSavedOverTheFilesTheProgramHolds() {
        TMainForm& form = OpenOn(Cloud);
        RunSteps(5);
        for (const QString& held : {Path("cloud.miv"), Path("cloud.txt"), Path("Start.048")}) {
            const QByteArray bytes = FileBytes(held);
            prompts_->errors.clear();
            prompts_->exportAnswers = {held};
            form.SaveTimelineAs1->trigger();
            QCOMPARE(prompts_->errors.size(), 1);
            QVERIFY(prompts_->errors[0].startsWith("The timeline was not saved"));
            QCOMPARE(FileBytes(held), bytes);
        }
    }
};

QTEST_MAIN(TestTimeline)
#include "test_timeline.moc"

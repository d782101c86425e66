// The undo history of the main window: every kind of entry undone and redone to the bit, the
// Edit menu, the clean state and its "*", the question before unsaved work is let go, and the
// memory a long history takes.

#include <malloc.h>

#include <functional>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>
#include <QUndoView>
#include <QtTest>

#include "RunWatchdog.h"
#include "ScriptedDialogPrompts.h"
#include "TestFiles.h"
#include "core/Global.h"
#include "core/NumberText.h"
#include "core/Timeline.h"
#include "figures/FigureGenerator.h"
#include "persistence/ConfigFiles.h"
#include "tests/ExactBits.h"
#include "ui/GenerateFigureDlg.h"
#include "ui/MainForm.h"
#include "ui/NumberBoxes.h"
#include "view/ViewState.h"

namespace {

// A configuration of `live` mivons on a slanted grid, each with a velocity of its own.
bool WriteGridConfig(const QString& path, int live, Extended dt = 0.001L) {
    SimState state{};
    state.SlotCount = MaxSlots;
    state.Dt = dt;
    state.AnnDistance = 0.05L;
    state.AnnOn = 1;
    for (int k = 1; k <= live; ++k) {
        state.Gravon[k] = 1;
        state.A[k] = 5;
        state.B[k] = 1.5L;
        state.X[k] = (k % 7) * 0.7L - 2;
        state.Y[k] = (k / 7) * 0.6L - 2;
        state.Z[k] = (k % 3) * 0.3L;
        state.V[k] = (k % 5) * 0.1L;
        state.U[k] = -(k % 4) * 0.1L;
        state.W[k] = 0.05L * k;
    }
    state.FileRec.Reserved = {1, 2, 3};
    return WriteConfigFile(state, path.toStdString()).Ok();
}

// Everything an entry is to put back: the state to the bit with the step and the law, the names
// and Save's target, the spiral flag, what the window shows of them, the memo, the step shown.
struct WholeState {
    Checkpoint state;
    bool spiral = false;
    std::string configName;
    bool hasFile = false, longer = false;
    QString nameShown, dtShown, memo, memoSaved;
    bool memoChanged = false;
    bool goEnabled = false;
    StepNumber shown = 0;
};

WholeState Whole(TMainForm& form) {
    WholeState whole;
    whole.state = TakeCheckpoint(Sim, form.SelectedLaw(), CheckpointKind::Change);
    whole.spiral = Sim.SpiralMode;
    whole.configName = Sim.ConfigName;
    whole.hasFile = Sim.ConfigNameHasFile;
    whole.longer = Sim.ConfigFileLonger;
    whole.nameShown = form.FName->text();
    whole.dtShown = form.EditDT->text();
    const MemoState memo = form.CurrentMemo();
    whole.memo = memo.text;
    whole.memoSaved = memo.savedText;
    whole.memoChanged = memo.changed;
    whole.goEnabled = form.Go->isEnabled();
    whole.shown = form.History().Active() ? form.History().Shown() : -1;
    return whole;
}

QString Differences(const WholeState& a, const WholeState& b) {
    QStringList what;
    if (!SameState(a.state, b.state)) what << QStringLiteral("state (step %1 / %2)").arg(a.state.step).arg(b.state.step);
    if (a.spiral != b.spiral) what << "spiral";
    if (a.configName != b.configName) what << "ConfigName";
    if (a.hasFile != b.hasFile || a.longer != b.longer) what << "Save's target";
    if (a.nameShown != b.nameShown) what << "name box " + a.nameShown + " / " + b.nameShown;
    if (a.dtShown != b.dtShown) what << "dt box";
    if (a.memo != b.memo || a.memoSaved != b.memoSaved || a.memoChanged != b.memoChanged) what << "memo";
    if (a.goEnabled != b.goEnabled) what << "Go";
    if (a.shown != b.shown) what << QStringLiteral("step shown %1 / %2").arg(a.shown).arg(b.shown);
    return what.join(", ");
}

// The kinds of entry, each made as the user makes it.
enum class Kind { Editor, New, ZeroVelocities, Mivons, EasySquare, Spiral, GeneratedFigure, Law, Dt, Open, Run, Continue };

}  // namespace

class TestUndo : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ScriptedDialogPrompts> prompts_;
    std::unique_ptr<TMainForm> form_;
    std::unique_ptr<QDialog> editDlg_;

    QString Path(const QString& name) const { return dir_->filePath(name); }

    // The window on a configuration of `live` mivons that the start file names, with a commentary.
    TMainForm& OpenOn(int live = 10) {
        const QString config = Path("grid.miv");
        if (!WriteGridConfig(config, live)) qFatal("cannot write the configuration");
        WriteBytes(Path("grid.txt"), "A grid of mivons.");
        WriteBytes(Path("Start.048"), config.toUtf8());
        Sim = SimState{};
        View = ViewState{};
        prompts_ = std::make_unique<ScriptedDialogPrompts>();
        form_ = std::make_unique<TMainForm>(*prompts_, Path("Start.048"));
        editDlg_ = std::make_unique<QDialog>();
        form_->AttachDialogs(editDlg_.get(), nullptr);
        StopRunawayRuns(*form_);
        form_->show();
        QApplication::processEvents();
        return *form_;
    }

    // Presses Go and presses Stop from the run's pump once `steps` more steps are done.
    void RunSteps(StepNumber steps) {
        const StepNumber until = Sim.StepCount + steps;
        auto* timer = new QTimer(form_.get());
        timer->setInterval(0);
        connect(timer, &QTimer::timeout, timer, [this, timer, until] {
            if (Sim.Stopped || Sim.StepCount < until) return;
            timer->stop();
            timer->deleteLater();
            form_->Go->click();
        });
        timer->start();
        form_->Go->click();
        QVERIFY(Sim.Stopped);
    }

    void ChangeDt(const QString& text) {
        form_->EditDT->setText(text);
        form_->EditDTExit();
    }

    // Makes one entry of this kind, as the user makes it.
    void Make(Kind kind) {
        TMainForm& form = *form_;
        switch (kind) {
        case Kind::Editor:
            prompts_->modalScript = [](QDialog&) {
                Sim.A[3] = 9;
                Sim.Gravon[30] = 7;  // a flag byte as it is held, not only 0 or 1
                return int(QDialog::Rejected);
            };
            form.New1->trigger();
            break;
        case Kind::New:
            prompts_->modalScript = [](QDialog&) {
                Sim.X[2] = 0.25L;
                Sim.Dt = 0.003L;
                Sim.ConfigName = "made.miv";
                return int(QDialog::Accepted);
            };
            form.New1->trigger();
            break;
        case Kind::ZeroVelocities:
            form.Null00->click();
            break;
        case Kind::Mivons:
            form.Mivons1->trigger();
            break;
        case Kind::EasySquare:
            WriteBytes(Path("Start.048"), "");
            form.Mivons1->trigger();
            break;
        case Kind::Spiral:
            form.Spiral1->trigger();
            break;
        case Kind::GeneratedFigure:
            prompts_->modalScript = [](QDialog&) { return int(QDialog::Accepted); };
            form.GenerateFigure1->trigger();
            break;
        case Kind::Law:
            form.SPGravons->click();
            break;
        case Kind::Dt:
            ChangeDt("0.0025");
            break;
        case Kind::Open:
            prompts_->openAnswers = {Path("other.miv")};
            prompts_->answers = {Prompts::Answer::No};  // the note is let go
            form.Open1->trigger();
            break;
        case Kind::Run:
            RunSteps(12);
            break;
        case Kind::Continue:
            form.ShowStep(5);
            form.Null00->click();
            // The zero velocities came after the continuing: undone first, it leaves the entry
            // of the continuing on top.
            form.Undo1->trigger();
            break;
        }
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

    void theEditMenuLiesBetweenFileAndView() {
        TMainForm& form = OpenOn();
        const QList<QAction*> menus = form.menuBar()->actions();
        const qsizetype edit = menus.indexOf(form.Edit1->menuAction());
        QCOMPARE(menus[edit - 1], form.File1->menuAction());
        QCOMPARE(menus[edit + 1], form.View1->menuAction());
        QCOMPARE(form.Edit1->title(), QStringLiteral("Edit"));
        QCOMPARE(form.Edit1->actions(), (QList<QAction*>{form.Undo1, form.Redo1}));
        QCOMPARE(form.Undo1->shortcuts(), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Z"))});
        QCOMPARE(form.Redo1->shortcuts(),
                 (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))}));
        QVERIFY(form.View1->actions().contains(form.UndoHistory1));
        QCOMPARE(form.UndoHistory1->text(), QString::fromUtf8("Undo History…"));
        QCOMPARE(form.UndoStack()->undoLimit(), 200);
        // No key is taken twice.
        for (QAction* item : {form.Undo1, form.Redo1})
            for (const QKeySequence& key : item->shortcuts())
                for (const QAction* other : form.findChildren<QAction*>())
                    if (other != item) QVERIFY2(!other->shortcuts().contains(key), qPrintable(other->objectName()));
        // Nothing to undo yet; the items name what they undo and redo.
        QVERIFY(!form.Undo1->isEnabled() && !form.Redo1->isEnabled());
        form.Null00->click();
        QCOMPARE(form.Undo1->text(), QStringLiteral("Undo Zero Velocities"));
        form.Undo1->trigger();
        QCOMPARE(form.Redo1->text(), QStringLiteral("Redo Zero Velocities"));
        QVERIFY(!form.Undo1->isEnabled());
    }

    // Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo, also while the dt box has the focus (its key
    // filter takes no control character).
    void theKeysUndoAndRedo() {
        TMainForm& form = OpenOn();
        const Extended dt = Sim.Dt;
        ChangeDt("0.004");
        form.MivonsTable->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(SameBits(Sim.Dt, dt));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(SameBits(Sim.Dt, 0.004L));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(SameBits(Sim.Dt, 0.004L));
        form.EditDT->setFocus();
        QVERIFY(form.EditDT->hasFocus());
        QTest::keyClick(form.EditDT, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(SameBits(Sim.Dt, dt));
        QCOMPARE(form.EditDT->text(), NumberText(dt));
        QTest::keyClick(form.EditDT, Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(SameBits(Sim.Dt, 0.004L));
        QCOMPARE(form.EditDT->text(), QStringLiteral("0.004"));
    }

    // ------------------------------------------------------------------ every kind of entry

    // Each kind of entry is made, undone and redone: the whole state equals, to the bit, the
    // copies taken before and after it.
    void eachEntryUndoesAndRedoesTheWholeState_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("editor") << int(Kind::Editor) << "Edit Mivons";
        QTest::newRow("New") << int(Kind::New) << "New";
        QTest::newRow("zero velocities") << int(Kind::ZeroVelocities) << "Zero Velocities";
        QTest::newRow("Mivons") << int(Kind::Mivons) << "Mivons";
        QTest::newRow("easy square") << int(Kind::EasySquare) << "Easy Square";
        QTest::newRow("Spiral") << int(Kind::Spiral) << "Spiral";
        QTest::newRow("generated figure") << int(Kind::GeneratedFigure) << "Generate Figure";
        QTest::newRow("law") << int(Kind::Law) << "Law SP-Gravons";
        QTest::newRow("dt") << int(Kind::Dt) << "dt = 0.0025";
        QTest::newRow("Open") << int(Kind::Open) << "Open other.miv";
        QTest::newRow("run") << int(Kind::Run) << QStringLiteral("Run steps 20\u201332");
        QTest::newRow("continue") << int(Kind::Continue) << "Continue from step 5";
    }

    void eachEntryUndoesAndRedoesTheWholeState() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        TMainForm& form = OpenOn();
        QVERIFY(WriteGridConfig(Path("other.miv"), 6, 0.002L));
        WriteBytes(Path("other.txt"), "Six mivons.");
        // Away from the start: a run and an edit, so that every entry has something before it.
        RunSteps(20);
        prompts_->modalScript = [](QDialog&) {
            Sim.B[4] = 2;
            return int(QDialog::Rejected);
        };
        form.New1->trigger();
        const int entries = form.UndoStack()->count();
        const QByteArray timelineBefore = [&] {
            prompts_->exportAnswers = {Path("before.mivt")};
            form.SaveTimelineAs1->trigger();
            return FileBytes(Path("before.mivt"));
        }();
        if (Kind(kind) == Kind::Open) form.Comment->setPlainText("A note of my own.");
        WholeState before = Whole(form);

        Make(Kind(kind));
        if (Kind(kind) == Kind::Continue) before = Whole(form);  // the zero velocities undone
        QVERIFY2(prompts_->errors.isEmpty(), qPrintable(prompts_->errors.join('\n')));
        const WholeState after = Whole(form);
        const QByteArray startFile = FileBytes(Path("Start.048"));
        QVERIFY(!Differences(before, after).isEmpty() || Kind(kind) == Kind::Continue);
        QCOMPARE(form.Undo1->text(), "Undo " + text);

        form.Undo1->trigger();
        QVERIFY2(Differences(Whole(form), before).isEmpty(), qPrintable(Differences(Whole(form), before)));
        if (Kind(kind) == Kind::Continue) {
            // The steps after 5 are back.
            QCOMPARE(form.History().Last(), 20);
            prompts_->exportAnswers = {Path("undone.mivt")};
            form.SaveTimelineAs1->trigger();
            QCOMPARE(FileBytes(Path("undone.mivt")), timelineBefore);
        }
        if (Kind(kind) == Kind::Run) {
            // Undo shows the step the run began at, and its steps are still there to see.
            QCOMPARE(form.History().Shown(), 20);
            QCOMPARE(form.History().Last(), 32);
        }
        QCOMPARE(form.UndoStack()->count(), Kind(kind) == Kind::Continue ? entries + 2 : entries + 1);
        QCOMPARE(form.Redo1->text(), "Redo " + text);

        form.Redo1->trigger();
        QVERIFY2(Differences(Whole(form), after).isEmpty(), qPrintable(Differences(Whole(form), after)));
        form.Undo1->trigger();
        QVERIFY2(Differences(Whole(form), before).isEmpty(), qPrintable(Differences(Whole(form), before)));
        // Undo and redo never touch a file.
        QCOMPARE(FileBytes(Path("Start.048")), startFile);
        QCOMPARE(FileBytes(Path("grid.txt")), QByteArray("A grid of mivons."));
        QVERIFY(prompts_->errors.isEmpty());
    }

    // Consecutive changes of one control are one entry; another control's change begins another.
    void consecutiveChangesOfOneControlMerge() {
        TMainForm& form = OpenOn();
        const WholeState start = Whole(form);
        ChangeDt("0.002");
        ChangeDt("0.003");
        ChangeDt("0.004");
        QCOMPARE(form.UndoStack()->count(), 1);
        QCOMPARE(form.Undo1->text(), QStringLiteral("Undo dt = 0.004"));
        form.PGravons->click();
        form.SEGravons->click();
        QCOMPARE(form.UndoStack()->count(), 2);
        QCOMPARE(form.Undo1->text(), QStringLiteral("Undo Law SE-Gravons"));
        ChangeDt("0.005");
        QCOMPARE(form.UndoStack()->count(), 3);
        form.Undo1->trigger();
        form.Undo1->trigger();
        QCOMPARE(form.SelectedLaw(), LawKind::EGravons);
        QVERIFY(SameBits(Sim.Dt, 0.004L));
        form.Undo1->trigger();
        QVERIFY2(Differences(Whole(form), start).isEmpty(), qPrintable(Differences(Whole(form), start)));
        // A law chosen and chosen back leaves nothing to undo.
        form.Redo1->trigger();
        form.Redo1->trigger();
        form.Redo1->trigger();
        QCOMPARE(form.SelectedLaw(), LawKind::SEGravons);
        form.AcceleratZero->click();
        form.SEGravons->click();
        QCOMPARE(form.UndoStack()->count(), 3);
        QCOMPARE(form.Undo1->text(), QStringLiteral("Undo dt = 0.005"));
    }

    // A run is one entry from Go to Stop; New during a run closes its entry at that step and makes
    // its own, and the run goes on as an entry of its own.
    void newDuringARunClosesTheRunsEntry() {
        TMainForm& form = OpenOn();
        prompts_->modalScript = [](QDialog&) { return int(QDialog::Accepted); };
        bool newDone = false;
        auto* timer = new QTimer(&form);
        timer->setInterval(0);
        connect(timer, &QTimer::timeout, timer, [&] {
            if (Sim.Stopped) return;
            if (!newDone && Sim.StepCount >= 15) {
                newDone = true;
                form.New1->trigger();
            } else if (newDone && Sim.StepCount >= 8) {
                timer->stop();
                form.Go->click();
            }
        });
        timer->start();
        form.Go->click();
        QVERIFY(Sim.Stopped);
        const QUndoStack* stack = form.UndoStack();
        QCOMPARE(stack->count(), 3);
        QVERIFY(stack->text(0).startsWith(QStringLiteral("Run steps 0\u2013")));
        QCOMPARE(stack->text(1), QStringLiteral("New"));
        QVERIFY(stack->text(2).startsWith(QStringLiteral("Run steps 0\u2013")));
        // The history panel is read-only during a run, and so are the Edit menu's items.
        form.UndoHistory1->trigger();
        QVERIFY(form.UndoHistoryWindow()->isEnabled());
        QVERIFY(form.Undo1->isEnabled());
        bool checked = false;
        auto* check = new QTimer(&form);
        check->setInterval(0);
        connect(check, &QTimer::timeout, check, [&] {
            if (Sim.Stopped || Sim.StepCount < 3) return;
            check->stop();
            checked = !form.UndoHistoryWindow()->isEnabled() && !form.Undo1->isEnabled() && !form.Redo1->isEnabled();
            form.Go->click();
        });
        check->start();
        form.Go->click();
        QVERIFY(checked);
        QVERIFY(form.UndoHistoryWindow()->isEnabled());
    }

    // The history window shows the entries, and a click on one goes back to it.
    void theHistoryWindowGoesBackToAnEntry() {
        TMainForm& form = OpenOn();
        const WholeState start = Whole(form);
        form.Null00->click();
        ChangeDt("0.002");
        form.PGravons->click();
        form.UndoHistory1->trigger();
        auto* view = form.UndoHistoryWindow()->findChild<QUndoView*>();
        QVERIFY(view);
        QCOMPARE(view->model()->rowCount(), 4);  // the state as opened, then the three entries
        QCOMPARE(view->model()->index(1, 0).data().toString(), QStringLiteral("Zero Velocities"));
        view->setCurrentIndex(view->model()->index(0, 0));
        QVERIFY2(Differences(Whole(form), start).isEmpty(), qPrintable(Differences(Whole(form), start)));
        view->setCurrentIndex(view->model()->index(3, 0));
        QCOMPARE(form.SelectedLaw(), LawKind::PGravons);
    }

    // Entries that hold steps set aside go when the timeline lets them go: a new history drops
    // every branch, and undo then passes over their entries.
    void anEntryGoesWithItsBranch() {
        TMainForm& form = OpenOn();
        RunSteps(20);
        form.ShowStep(5);
        ChangeDt("0.002");
        QCOMPARE(form.UndoStack()->text(form.UndoStack()->count() - 2), QStringLiteral("Continue from step 5"));
        form.Spiral1->trigger();
        form.Mivons1->trigger();
        QCOMPARE(form.Undo1->text(), QStringLiteral("Undo Mivons"));
        form.Undo1->trigger();
        form.Undo1->trigger();
        QCOMPARE(form.Undo1->text(), QStringLiteral("Undo dt = 0.002"));
        form.Undo1->trigger();
        QCOMPARE(form.Undo1->text(), QStringLiteral("Undo Run steps 0\u201320"));
        for (int i = 0; i < form.UndoStack()->count(); ++i)
            QVERIFY(!form.UndoStack()->text(i).startsWith(QStringLiteral("Continue")));
    }

    // ------------------------------------------------------------------ saved or not

    // The "*" shows edits the file does not hold; runs are not unsaved work; a save, or undoing
    // back to the state read, takes it away.
    void theTitleShowsUnsavedEdits() {
        TMainForm& form = OpenOn();
        const QString title = QStringLiteral(" << The Kinetarium >>");
        QCOMPARE(form.windowTitle(), title);
        RunSteps(10);
        QCOMPARE(form.windowTitle(), title);
        QVERIFY(!form.UnsavedEdits());
        ChangeDt("0.002");
        QCOMPARE(form.windowTitle(), title + "*");
        form.Undo1->trigger();
        QCOMPARE(form.windowTitle(), title);
        form.Redo1->trigger();
        QCOMPARE(form.windowTitle(), title + "*");
        form.Save1->trigger();
        QCOMPARE(form.windowTitle(), title);
        RunSteps(5);
        QCOMPARE(form.windowTitle(), title);
        // Undone past the save, the dt the file holds is gone again.
        form.Undo1->trigger();
        form.Undo1->trigger();
        QCOMPARE(form.windowTitle(), title + "*");
        form.Redo1->trigger();
        QCOMPARE(form.windowTitle(), title);
        // Open reads a configuration: nothing unsaved; undone, the edits before it are back.
        form.Null00->click();
        QCOMPARE(form.windowTitle(), title + "*");
        prompts_->answers = {Prompts::Answer::No};
        prompts_->openAnswers = {Path("grid.miv")};
        form.Open1->trigger();
        QCOMPARE(form.windowTitle(), title);
        form.Undo1->trigger();
        QCOMPARE(form.windowTitle(), title + "*");
    }

    // Closing with unsaved edits asks once, the commentary in the same box: Cancel keeps the
    // window open with the edit, Discard closes, Save writes both and closes; a save that does
    // not happen keeps the window open.
    void closingWithUnsavedEditsAsks_data() {
        QTest::addColumn<int>("answer");  // Prompts::Answer
        QTest::addColumn<bool>("note");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Cancel") << int(Prompts::Answer::Cancel) << false << false << false;
        QTest::newRow("Discard") << int(Prompts::Answer::No) << false << false << true;
        QTest::newRow("Save") << int(Prompts::Answer::Yes) << false << false << true;
        QTest::newRow("Save with the note") << int(Prompts::Answer::Yes) << true << false << true;
        QTest::newRow("Save that fails") << int(Prompts::Answer::Yes) << false << true << false;
    }

    void closingWithUnsavedEditsAsks() {
        QFETCH(int, answer);
        QFETCH(bool, note);
        QFETCH(bool, saveFails);
        QFETCH(bool, closes);
        TMainForm& form = OpenOn();
        const QByteArray original = FileBytes(Path("grid.miv"));
        ChangeDt("0.002");
        if (note) form.Comment->setPlainText("Changed note.");
        // A folder in the file's place cannot be written.
        if (saveFails) {
            QVERIFY(QFile::remove(Path("grid.miv")));
            QVERIFY(QDir().mkdir(Path("grid.miv")));
        }
        prompts_->answers = {Prompts::Answer(answer)};
        QCOMPARE(form.close(), closes);
        QString question = QStringLiteral("Confirm|Save changes to grid.miv?");
        if (note) question += QStringLiteral(" The commentary was changed too.");
        QCOMPARE(prompts_->confirmations, QStringList{question});
        QCOMPARE(form.isVisible(), !closes);
        QCOMPARE(prompts_->errors.size(), saveFails ? 1 : 0);
        if (!closes) QVERIFY(SameBits(Sim.Dt, 0.002L));
        if (!saveFails) QCOMPARE(FileBytes(Path("grid.miv")) == original, answer != int(Prompts::Answer::Yes));
        QCOMPARE(FileBytes(Path("grid.txt")), note ? QByteArray("Changed note.") : QByteArray("A grid of mivons."));
    }

    // Closing asks nothing when nothing is unsaved, a run included.
    void closingAsksNothingWhenNothingIsUnsaved() {
        TMainForm& form = OpenOn();
        RunSteps(10);
        ChangeDt("0.002");
        form.Undo1->trigger();
        QVERIFY(form.close());
        QVERIFY(prompts_->confirmations.isEmpty());
    }

    // A close during a run asks at once; Cancel withdraws it, and after Discard the run ends the
    // program when it stops.
    void closingDuringARunAsksAtOnce() {
        TMainForm& form = OpenOn();
        ChangeDt("0.002");
        prompts_->answers = {Prompts::Answer::Cancel, Prompts::Answer::No};
        int closes = 0;
        StepNumber askedAt = -1, secondAt = -1;
        auto* timer = new QTimer(&form);
        timer->setInterval(0);
        connect(timer, &QTimer::timeout, timer, [&] {
            if (Sim.Stopped) return;
            if (closes == 0 && Sim.StepCount >= 5) {
                ++closes;
                form.close();
                askedAt = prompts_->confirmations.size() == 1 ? Sim.StepCount : -2;
            } else if (closes == 1 && Sim.StepCount >= 10) {
                ++closes;
                form.close();
                secondAt = prompts_->confirmations.size() == 2 ? Sim.StepCount : -2;
            } else if (closes == 2 && Sim.StepCount >= 15) {
                timer->stop();
                form.Go->click();
            }
        });
        timer->start();
        form.Go->click();
        QVERIFY(askedAt >= 5);
        QVERIFY(secondAt >= 10);
        QVERIFY(Sim.StepCount >= 15);  // the run went on after both
        QVERIFY(!form.isVisible());
        QCOMPARE(prompts_->confirmations.size(), 2);
    }

    // New and Open ask before unsaved edits are let go; Cancel keeps them.
    void newAndOpenAskBeforeUnsavedEdits_data() {
        QTest::addColumn<bool>("open");
        QTest::newRow("New") << false;
        QTest::newRow("Open") << true;
    }

    void newAndOpenAskBeforeUnsavedEdits() {
        QFETCH(bool, open);
        TMainForm& form = OpenOn();
        form.Null00->click();
        const WholeState edited = Whole(form);
        prompts_->answers = {Prompts::Answer::Cancel};
        prompts_->openAnswers = {Path("grid.miv")};
        (open ? form.Open1 : form.New1)->trigger();
        QCOMPARE(prompts_->confirmations, QStringList{"Confirm|Save changes to grid.miv?"});
        QVERIFY(prompts_->modalShown.isEmpty());
        QCOMPARE(prompts_->openAsked, 0);
        QVERIFY(Differences(Whole(form), edited).isEmpty());
    }

    // ------------------------------------------------------------------ memory

    // A history of 200 entries of 48-mivon edits, each a full state of its own, takes less than
    // 10 MB: what the allocator holds after them, less what it held before.
    void twoHundredEditsOf48MivonsTakeUnder10MB() {
        TMainForm& form = OpenOn(48);
        RunSteps(3);
        malloc_trim(0);
        const std::size_t before = mallinfo2().uordblks;
        for (int i = 0; i < 210; ++i) {
            // Two controls in turn, so that nothing merges; each entry holds another state.
            if (i % 2 == 0) {
                prompts_->modalScript = [i](QDialog&) {
                    for (int k = 1; k <= MaxSlots; ++k) Sim.X[k] += Extended(i + 1) / 1024;
                    return int(QDialog::Rejected);
                };
                form.New1->trigger();
            } else {
                ChangeDt(QStringLiteral("0.00%1").arg(i + 1));
            }
        }
        QCOMPARE(form.UndoStack()->count(), 200);
        const std::size_t after = mallinfo2().uordblks;
        const double megabytes = double(after - before) / (1 << 20);
        qInfo("200 entries of 48-mivon edits: %.2f MB held", megabytes);
        QVERIFY2(megabytes < 10, qPrintable(QString::number(megabytes)));
        // The oldest entries went; the newest undo to the bit.
        const WholeState last = Whole(form);
        for (int i = 0; i < 200; ++i) form.Undo1->trigger();
        QVERIFY(!form.Undo1->isEnabled());
        for (int i = 0; i < 200; ++i) form.Redo1->trigger();
        QVERIFY2(Differences(Whole(form), last).isEmpty(), qPrintable(Differences(Whole(form), last)));
    }
};

QTEST_MAIN(TestUndo)
#include "test_undo.moc"

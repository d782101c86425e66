// Pointing at mivons in the main window: picking them in the picture and the listing, their rings,
// the inspector's page, the editor opened at a slot, and arranging them by hand.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QUndoStack>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "MivonConfigs.h"
#include "RunWatchdog.h"
#include "ScriptedDialogPrompts.h"
#include "TestFiles.h"
#include "core/Global.h"
#include "core/Inspector.h"
#include "core/NumberText.h"
#include "core/RunLoop.h"
#include "core/Timeline.h"
#include "persistence/ConfigFiles.h"
#include "ui/EditDlg.h"
#include "ui/MainForm.h"
#include "ui/NumberBoxes.h"
#include "ui/PictureWidget.h"
#include "view/Arrange.h"
#include "view/Camera.h"
#include "view/Marks.h"
#include "view/Picking.h"
#include "view/ViewState.h"

namespace {

// Four mivons apart from one another in the picture; 1 and 2 could annihilate (equal A and B,
// opposite parity), 3 has parameters of its own.
const std::vector<Mivon> Four = {
    {1, 0.5L, 0.1L, 0.2L, 0.25L, 0, 0},
    {2, -0.5L, -0.2L, 0.25L},
    {3, 0.1L, 0.3L, -0.5L, 0, 0.5L, -0.25L, 2},
    {5, -0.3L, 0, -0.3L},
    {40, 0.9L, 0, -0.9L},
};

QPoint PixelOf(int slot) {
    const auto pixel = MivonPixel(View, Sim, slot);
    if (!pixel) qFatal("slot %d is not drawn", slot);
    return QPoint(pixel->first, pixel->second);
}

Extended DepthOf(int slot) {
    return RotatePoint(MivonsRotation(View), Sim.X[slot], Sim.Y[slot], Sim.Z[slot]).ry;
}

}  // namespace

class TestInspect : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ScriptedDialogPrompts> prompts_;
    std::unique_ptr<TMainForm> form_;
    std::unique_ptr<TEditDlg> editDlg_;

    TMainForm& Open() {
        const QString config = dir_->filePath("four.miv");
        if (!WriteConfig(config, Four, 0.001L, 0.01L, 1)) qFatal("cannot write the configuration");
        WriteBytes(dir_->filePath("Start.048"), config.toUtf8());
        Sim = SimState{};
        View = ViewState{};
        form_.reset();
        prompts_ = std::make_unique<ScriptedDialogPrompts>();
        form_ = std::make_unique<TMainForm>(*prompts_, dir_->filePath("Start.048"));
        editDlg_ = std::make_unique<TEditDlg>(*prompts_, dir_->filePath("Start.048"));
        form_->AttachDialogs(editDlg_.get(), nullptr);
        // Start-up sets a dt of its own; the box gives the configuration's back.
        form_->EditDT->setText(NumberText(Extended(0.001L)));
        form_->EditDTExit();
        StopRunawayRuns(*form_);
        form_->show();
        QApplication::processEvents();
        return *form_;
    }

    // Presses Go, and Stop from the run's pump once the step count reaches `step`.
    void RunTo(std::int64_t step) {
        QTimer stop;
        connect(&stop, &QTimer::timeout, form_.get(), [&] {
            if (Sim.StepCount >= step && !Sim.Stopped) form_->Go->click();
        });
        stop.start(0);
        form_->Go->click();
        QVERIFY(Sim.Stopped);
    }

    // A turned view, so that the camera and its inverse are not the identity.
    void TurnView() {
        View.Teta = 0.3L;
        View.Psi = 0.2L;
        View.Phi = 0.1L;
        form_->DrawMivonsNow();
    }

    std::vector<int> ListingRows() const {
        std::vector<int> rows;
        for (const QModelIndex& row : form_->MivonsTable->selectionModel()->selectedRows()) rows.push_back(row.row() + 1);
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    std::vector<InspectorLine> PageLines() const {
        std::vector<InspectorLine> lines;
        const QTableWidget* table = form_->InspectTable;
        for (int row = 0; row < table->rowCount(); ++row)
            lines.push_back({table->item(row, 0)->text().toStdString(), table->item(row, 1)->text().toStdString()});
        return lines;
    }

    void Click(QPoint at, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(form_->Picture, Qt::LeftButton, modifiers, at);
    }

    // As the window system delivers a double-click: a click, then a double-click event in place of
    // the second press, and its release.
    void DoubleClick(QPoint at) {
        Click(at);
        QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(at), form_->Picture->mapToGlobal(QPointF(at)),
                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form_->Picture, &second);
        QTest::mouseRelease(form_->Picture, Qt::LeftButton, {}, at);
    }

    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mousePress(form_->Picture, Qt::LeftButton, modifiers, from);
        QTest::mouseRelease(form_->Picture, Qt::LeftButton, modifiers, to);
    }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }
    void cleanup() {
        form_.reset();
        editDlg_.reset();
        prompts_.reset();
    }

    // A click on a mivon chooses it: its row in the listing, a ring over the picture that leaves
    // the drawing itself alone; a click on empty space, and Esc, let go of it.
    void ClickSelectsAndTheListingFollows() {
        TMainForm& form = Open();
        TurnView();
        const QImage plain = form.ShownImage().copy();
        QCOMPARE(plain, form.Image());
        const QPoint at = PixelOf(3);
        // Within reach of the pixel, not on it.
        Click(at + QPoint(2, -1));
        QCOMPARE(form.Selection(), std::vector<int>{3});
        QCOMPARE(ListingRows(), std::vector<int>{3});
        const QImage shown = form.ShownImage().copy();
        QCOMPARE(shown.pixelColor(at), QColor(0, 255, 0));
        QCOMPARE(shown.pixelColor(at + QPoint(RingRadius, 0)), QColor(MarkColour.red, MarkColour.green, MarkColour.blue));
        QCOMPARE(form.Image(), plain);
        // The ring follows the mivon along a run.
        RunTo(400);
        QVERIFY2(PixelOf(3) != at, qPrintable(QStringLiteral("step %1 x %2 y %3").arg(Sim.StepCount).arg(PixelOf(3).x()).arg(PixelOf(3).y())));
        QCOMPARE(form.ShownImage().pixelColor(PixelOf(3) + QPoint(0, RingRadius)),
                 QColor(MarkColour.red, MarkColour.green, MarkColour.blue));
        // The page shows the values of the step the run stopped at.
        QCOMPARE(PageLines(), InspectSelection(Sim, form.SelectedLaw(), std::vector<int>{3}));
        // A row far down the listing is scrolled into view.
        Click(PixelOf(40));
        QCOMPARE(ListingRows(), std::vector<int>{40});
        QVERIFY(form.MivonsTable->viewport()->rect().contains(
            form.MivonsTable->visualRect(form.MivonsTable->model()->index(39, 0))));

        Click(QPoint(3, 3));
        QVERIFY(form.Selection().empty());
        QVERIFY(ListingRows().empty());
        QCOMPARE(form.ShownImage(), form.Image());

        form.MivonsTable->setCurrentIndex(form.MivonsTable->model()->index(1, 2));
        QCOMPARE(form.Selection(), std::vector<int>{2});
        QCOMPARE(ListingRows(), std::vector<int>{2});
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(form.Selection().empty());
        // A blank row chooses nothing.
        form.MivonsTable->setCurrentIndex(form.MivonsTable->model()->index(3, 1));
        QVERIFY(form.Selection().empty());
    }

    // Ctrl+click adds a second and a third mivon; the page shows the pair, then the angle at the
    // second, and Copy puts the page on the clipboard.
    void CtrlClickMeasures() {
        TMainForm& form = Open();
        QVERIFY(!form.InspectCopy->isEnabled());
        Click(PixelOf(1));
        QVERIFY(form.InspectCopy->isEnabled());
        QCOMPARE(PageLines(), InspectSelection(Sim, form.SelectedLaw(), std::vector<int>{1}));
        Click(PixelOf(2), Qt::ControlModifier);
        QCOMPARE(form.Selection(), (std::vector<int>{1, 2}));
        QCOMPARE(ListingRows(), (std::vector<int>{1, 2}));
        const std::vector<InspectorLine> pair = PageLines();
        QCOMPARE(pair, InspectSelection(Sim, form.SelectedLaw(), std::vector<int>{1, 2}));
        QVERIFY(!pair.empty());
        Click(PixelOf(5), Qt::ControlModifier);
        QCOMPARE(form.Selection(), (std::vector<int>{1, 2, 5}));
        QCOMPARE(PageLines(), InspectSelection(Sim, form.SelectedLaw(), std::vector<int>{1, 2, 5}));
        form.InspectCopy->click();
        QCOMPARE(QApplication::clipboard()->text().toStdString(), InspectorText(PageLines()));
        // Ctrl+click on a chosen mivon takes it away; Ctrl+click on empty space changes nothing.
        Click(PixelOf(2), Qt::ControlModifier);
        QCOMPARE(form.Selection(), (std::vector<int>{1, 5}));
        Click(QPoint(3, 3), Qt::ControlModifier);
        QCOMPARE(form.Selection(), (std::vector<int>{1, 5}));
    }

    void DoubleClickOpensTheEditorAtTheSlot() {
        Open();
        QString shownSlot, shownX;
        prompts_->modalScript = [&](QDialog& dialog) {
            dialog.show();
            shownSlot = editDlg_->NumberOfMivon->text();
            shownX = editDlg_->EditX->text();
            dialog.hide();
            return int(QDialog::Rejected);
        };
        DoubleClick(PixelOf(3));
        QCOMPARE(prompts_->modalShown.size(), 1);
        QCOMPARE(shownSlot, QStringLiteral("3"));
        QCOMPARE(shownX, NumberText(Sim.X[3]));
        // File > New opens it at slot 1 again.
        form_->New1->trigger();
        QCOMPARE(shownSlot, QStringLiteral("1"));
        QCOMPARE(form_->PictureToolTip(PixelOf(3).x(), PixelOf(3).y()),
                 QStringLiteral("Slot 3\nA = %1\nB = %2").arg(NumberText(Sim.A[3]), NumberText(Sim.B[3])));
        QVERIFY(form_->PictureToolTip(3, 3).isEmpty());
    }

    // An Arrange drag moves the mivon's pixel by the drag and keeps its depth; the slot is
    // synchronised, the drag is a change point of the step shown, and the next run starts there.
    void ArrangeDragMovesTheMivon() {
        TMainForm& form = Open();
        TurnView();
        form.Arrange1->trigger();
        QVERIFY(form.Arrange1->isChecked());
        const QPoint from = PixelOf(1);
        const Extended depth = DepthOf(1);
        const Extended teta = View.Teta, phi = View.Phi;
        Drag(from + QPoint(1, 1), from + QPoint(31, -19));
        QCOMPARE(PixelOf(1), from + QPoint(30, -20));
        QVERIFY(fabsl(DepthOf(1) - depth) < 1e-15L);
        QCOMPARE(View.Teta, teta);
        QCOMPARE(View.Phi, phi);
        QCOMPARE(Sim.XNew[1], Sim.X[1]);
        QCOMPARE(Sim.ViewZ[1], Sim.Z[1]);
        QCOMPARE(form.ListingCellText(3, 1), NumberText(Sim.X[1]));

        SimState expected = Sim;
        QVERIFY(!AdvanceOneStep(expected, form.SelectedLaw(), 1));
        QTimer watch;
        bool enabledDuringRun = true;
        connect(&watch, &QTimer::timeout, &form, [&] { enabledDuringRun = enabledDuringRun && form.Arrange1->isEnabled(); });
        watch.start(0);
        RunTo(1);
        watch.stop();
        QVERIFY(!enabledDuringRun);
        QVERIFY(form.Arrange1->isEnabled());
        // The run turned Arrange off.
        QVERIFY(!form.Arrange1->isChecked());
        QCOMPARE(Sim.StepCount, 1);
        QCOMPARE(Sim.X[1], expected.X[1]);
        QCOMPARE(Sim.Z[3], expected.Z[3]);
        // Going back to step 0 shows the mivon where the drag put it; undoing the run and then the
        // drag brings it back to where the file had it.
        const Extended fileX = Four[0].x;
        const Extended arrangedX = expected.X[1] - expected.V[1] * Sim.Dt;
        form.ShowStep(0);
        QCOMPARE(PixelOf(1), from + QPoint(30, -20));
        QVERIFY(fabsl(Sim.X[1] - arrangedX) < 1e-12L);
        QCOMPARE(form.UndoStack()->undoText(), QStringLiteral("Run steps 0\u20131"));
        form.Undo1Click();
        QCOMPARE(form.UndoStack()->undoText(), QStringLiteral("Move 1"));
        form.Undo1Click();
        QCOMPARE(Sim.X[1], fileX);
        QCOMPARE(PixelOf(1), from);
    }

    // At an earlier step a drag continues from there: the steps after it are set aside and the
    // drag is the change of that step. Undo takes the drag back, then brings the steps back. Esc
    // during a drag puts the mivon back and turns nothing.
    void ArrangeAtAnEarlierStepContinuesFromThere() {
        TMainForm& form = Open();
        RunTo(10);
        form.ShowStep(5);
        form.Arrange1->trigger();
        const QPoint from = PixelOf(2);
        const SimState before = Sim;

        const Extended phi = View.Phi;
        QTest::mousePress(form_->Picture, Qt::LeftButton, {}, from);
        QTest::keyClick(&form, Qt::Key_Escape);
        QTest::mouseRelease(form_->Picture, Qt::LeftButton, {}, from + QPoint(25, 0));
        QCOMPARE(Sim.X[2], before.X[2]);
        QCOMPARE(View.Phi, phi);
        QCOMPARE(form.History().Last(), StepNumber(10));

        Drag(from, from + QPoint(0, 12));
        QCOMPARE(PixelOf(2), from + QPoint(0, 12));
        QCOMPARE(form.History().Last(), StepNumber(5));
        QCOMPARE(form.History().Shown(), StepNumber(5));
        QCOMPARE(Sim.StepCount, 5);
        QCOMPARE(form.UndoStack()->undoText(), QStringLiteral("Move 2"));

        form.Undo1Click();
        QCOMPARE(Sim.X[2], before.X[2]);
        QCOMPARE(Sim.XNew[2], before.X[2]);
        QCOMPARE(Sim.Z[2], before.Z[2]);
        QCOMPARE(PixelOf(2), from);
        form.Undo1Click();
        QCOMPARE(form.History().Last(), StepNumber(10));
    }

    // A Shift drag takes hold of a mivon's velocity at its tip; a drag of the tip sets the
    // velocity so that the tip lands where the mouse let go.
    void ArrangeDragSetsTheVelocity() {
        TMainForm& form = Open();
        TurnView();
        form.Arrange1->trigger();
        Click(PixelOf(5));
        const Extended arrowTime = form.ArrowTimeShown().value_or(1);
        const QPoint at = PixelOf(5);
        Drag(at, at + QPoint(20, 0), Qt::ShiftModifier);
        QCOMPARE(PixelOf(5), at);
        const Vector3 position{Sim.X[5], Sim.Y[5], Sim.Z[5]};
        const auto tip = ArrowTip(View, position, Vector3{Sim.V[5], Sim.U[5], Sim.W[5]}, arrowTime);
        QCOMPARE(QPoint(tip.first, tip.second), at + QPoint(20, 0));
        QCOMPARE(Sim.VNew[5], Sim.V[5]);
        QVERIFY(Sim.V[5] != 0 || Sim.U[5] != 0 || Sim.W[5] != 0);
        // The page names the arrow time.
        bool named = false;
        for (const InspectorLine& line : PageLines()) named = named || line.name == "Arrow time T";
        QVERIFY(named);
        // The tip itself is then taken without Shift.
        const Extended shownTime = form.ArrowTimeShown().value_or(1);
        const auto tipNow = ArrowTip(View, position, Vector3{Sim.V[5], Sim.U[5], Sim.W[5]}, shownTime);
        const QPoint tipPoint(tipNow.first, tipNow.second);
        Drag(tipPoint, tipPoint + QPoint(0, 15));
        const auto moved = ArrowTip(View, position, Vector3{Sim.V[5], Sim.U[5], Sim.W[5]}, shownTime);
        QCOMPARE(QPoint(moved.first, moved.second), tipPoint + QPoint(0, 15));
        QCOMPARE(PixelOf(5), at);
    }

    // With the mode off, a drag on a mivon turns the view as before and moves no mivon; at Scale 0
    // nothing is picked and no drag moves anything.
    void WithoutArrangeADragTurnsTheView() {
        TMainForm& form = Open();
        const Extended x = Sim.X[1];
        const QPoint from = PixelOf(1);
        Drag(from, from + QPoint(50, 20));
        QCOMPARE(View.Phi, Extended(-50 * View.AngleStep));
        QCOMPARE(View.Teta, Extended(20 * View.AngleStep));
        QCOMPARE(Sim.X[1], x);
        QVERIFY(form.Selection().empty());

        form.Arrange1->trigger();
        View.Scale = 0;
        form.DrawMivonsNow();
        const QPoint centre = PixelOf(1);
        Click(centre);
        QVERIFY(form.Selection().empty());
        const Extended phi = View.Phi;
        Drag(centre, centre + QPoint(10, 0));
        QCOMPARE(Sim.X[1], x);
        // The drag, taken by nothing, turned the view as the mouse says.
        QCOMPARE(View.Phi, Extended(phi - 10 * View.AngleStep));
    }
};

QTEST_MAIN(TestInspect)
#include "test_inspect.moc"

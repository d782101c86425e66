// The mivon editor dialog: filling, slot selection, submit, OK, Save As, key filters, repaint.

#include <cstring>
#include <memory>

#include <QCheckBox>
#include <QExposeEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include "HeaderDrag.h"
#include "ScriptedDialogPrompts.h"
#include "TestFiles.h"
#include "core/Global.h"
#include "persistence/MivonFileRecord.h"
#include "tests/ExactBits.h"
#include "ui/EditDlg.h"

namespace {

// Copies the first RecordSize bytes into a record buffer and decodes them, so the bytes must hold
// a whole record.
MivonFileRecord RecordOf(const QByteArray& bytes) {
    RecordBytes raw{};
    std::memcpy(raw.data(), bytes.constData(), RecordSize);
    return DecodeRecord(raw);
}

// A state with distinct values in every slot; odd slots are live.
void FillState() {
    // Slot i holds A = i, B = i + 0.5, X = -i, Y = i/4, Z = 1000 + i, V = 2i, U = -0.125 and W =
    // i·1e-7. So slot 47 shows Z 1047 and slot 3 shows V 6. Odd slots have Gravon 1.
    Sim = SimState{};
    Sim.SlotCount = 48;
    Sim.Stopped = true;
    for (int i = 1; i <= MaxSlots; ++i) {
        Sim.A[i] = i;
        Sim.B[i] = i + 0.5L;
        Sim.X[i] = -i;
        Sim.Y[i] = i * 0.25L;
        Sim.Z[i] = 1000 + i;
        Sim.V[i] = i * 2;
        Sim.U[i] = -0.125L;
        Sim.W[i] = i * 1e-7L;
        Sim.Gravon[i] = (i % 2) ? 1 : 0;
        // No slot's own numbers are 77 or 88, so a save that copies a slot's values into these
        // arrays is visible: slot 3's XNew becomes -3.
        Sim.XNew[i] = Sim.ViewX[i] = 77;  // copies deliberately out of step
        Sim.VNew[i] = 88;
    }
    Sim.Dt = 0.01L;
    Sim.AnnDistance = 0.5L;
    Sim.AnnOn = 1;
    Sim.ConfigName = "/old/place/config.miv";
}

}  // namespace

class TestEditDlg : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // The temporary folder, the prompts and the dialog are made afresh in init and dropped in
    // cleanup.
    std::unique_ptr<ScriptedDialogPrompts> prompts_;
    std::unique_ptr<TEditDlg> dlg_;
    // Path of Start.048, which each init writes with a previous configuration's path.
    QString startFile_;

    QString Path(const QString& name) const { return dir_->filePath(name); }
    TEditDlg& Shown() {
        dlg_->show();
        // Showing fills the boxes. Processing events afterwards lets everything queued by the show
        // run before a test reads the dialog.
        QCoreApplication::processEvents();
        return *dlg_;
    }
    // Makes every prompt repaint the dialog as a window closing over it does: the paint comes
    // while the prompt is answered, or is queued and comes just after.
    void PromptsRepaintTheDialog(bool queued) {
        // beforeAnswer runs before each scripted answer. A posted event is delivered when the
        // event loop next runs, while a sent one is handled before sendEvent returns.
        prompts_->beforeAnswer = [this, queued] {
            QWindow* window = dlg_->windowHandle();
            const QRegion all(QRect(QPoint(0, 0), dlg_->size()));
            if (queued) {
                // postEvent takes ownership of the heap event.
                QCoreApplication::postEvent(window, new QExposeEvent(all));
            } else {
                QExposeEvent expose(all);
                QCoreApplication::sendEvent(window, &expose);
            }
        };
    }
    void ClickCell(int row, int column) {
        QTableWidget* table = dlg_->MivonsTable;
        // Rows and columns are 1-based here and items 0-based. The cell is scrolled into view
        // first so its visual rectangle lies in the viewport, where the click lands in viewport
        // coordinates.
        table->scrollToItem(table->item(row - 1, column - 1));
        const QRect cell = table->visualItemRect(table->item(row - 1, column - 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void init() {
        // The C locale is set again because commaLocaleReadsComma leaves a German default, which
        // would otherwise carry into the next test.
        QLocale::setDefault(QLocale::c());
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        startFile_ = Path("Start.048");
        // Each test starts with a start file naming a previous configuration. okBtn expects a
        // successful save to be the only thing that replaces it.
        WriteBytes(startFile_, "/previous/one.miv");
        prompts_ = std::make_unique<ScriptedDialogPrompts>();
        FillState();
        dlg_ = std::make_unique<TEditDlg>(*prompts_, startFile_);
    }

    void cleanup() {
        // The dialog goes first, since it was made with a reference to the prompts. The temporary
        // folder and its files go last.
        dlg_.reset();
        prompts_.reset();
        dir_.reset();
    }

    void windowAndControls() {
        QCOMPARE(dlg_->windowTitle(), QString(" Editing of gravon's values"));
        QCOMPARE(dlg_->size(), QSize(787, 449));
        QCOMPARE(dlg_->minimumSize(), dlg_->maximumSize());
        const char* names[] = {"LGlob", "EditDT", "EditAnn", "YesAnn", "PotentialVe", "PotentialVsp", "Label14",
                               "Label18", "EditFileName", "NumberOfMivon", "EditA", "EditB", "EditX", "EditY",
                               "EditZ", "EditV", "EditU", "EditW", "MivTrue", "Submit", "Saveas",
                               "MivonsTable", "OKBtn", "CancelBtn", "Bevel1"};
        for (const char* name : names) QVERIFY2(dlg_->findChild<QWidget*>(name), name);
        QCOMPARE(dlg_->Submit->text(), QString("&Yes"));
        QCOMPARE(dlg_->PotentialVse->text(), QString("Vse=A*(1-exp(-B/(x+C*sin(D*x))))"));
        // The label text is padded with 26 trailing spaces and compared exactly.
        QCOMPARE(dlg_->PotentialVe->text(), QString("Ve=A*(1-exp(-B/x))") + QString(26, ' '));
    }

    // Showing fills everything from the state: slot 1, the globals, the name, the grid.
    void showFillsFromState() {
        TEditDlg& dlg = Shown();
        QCOMPARE(dlg.NumberOfMivon->text(), QString("1"));
        QCOMPARE(dlg.EditA->text(), QString("1"));
        QCOMPARE(dlg.EditB->text(), QString("1.5"));
        QCOMPARE(dlg.EditX->text(), QString("-1"));
        QCOMPARE(dlg.EditY->text(), QString("0.25"));
        QCOMPARE(dlg.EditZ->text(), QString("1001"));
        QCOMPARE(dlg.EditV->text(), QString("2"));
        QCOMPARE(dlg.EditU->text(), QString("-0.125"));
        // Small values show in exponent form with a capital E.
        QCOMPARE(dlg.EditW->text(), QString("1E-7"));
        QVERIFY(dlg.MivTrue->isChecked());
        QCOMPARE(dlg.EditDT->text(), QString("0.01"));
        QCOMPARE(dlg.EditAnn->text(), QString("0.5"));
        QVERIFY(dlg.YesAnn->isChecked());
        QCOMPARE(dlg.EditFileName->text(), QString("/old/place/config.miv"));
        // CellText takes the column, then the row. Row 0 is the header row and column 0 the slot
        // number, so (0, 48) is the last slot's number and (5, 47) is the Z of slot 47.
        QCOMPARE(dlg.CellText(0, 0), QString("Gravons"));
        QCOMPARE(dlg.CellText(3, 0), QString("X"));
        QCOMPARE(dlg.CellText(0, 48), QString("48"));
        QCOMPARE(dlg.CellText(5, 47), QString("1047"));
        // A slot without gravon shows only its number, whatever it stores.
        QCOMPARE(dlg.CellText(0, 2), QString("2"));
        // Slot 2 is even, so its Gravon is 0 and columns 1 to 5 stay empty.
        for (int column = 1; column <= 5; ++column) QVERIFY(dlg.CellText(column, 2).isEmpty());
    }

    // Nothing typed is lost to a repaint: neither the dialog's own updates nor the window
    // system's paints (uncovering, minimise and restore) refill the boxes.
    void paintsKeepWhatWasTyped() {
        TEditDlg& dlg = Shown();
        ClickCell(5, 2);
        QCOMPARE(dlg.NumberOfMivon->text(), QString("5"));
        dlg.EditA->setFocus();
        dlg.EditA->selectAll();
        QTest::keyClicks(dlg.EditA, "42");
        dlg.EditDT->setText("0.125");
        // repaint paints at once while update only queues a paint. The loop below flushes the
        // queued paints before the checks.
        dlg.repaint();
        dlg.EditA->repaint();
        dlg.update();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();

        // Dt changes before the expose, so a repaint that refilled from the state would put 0.75
        // in EditDT in place of the typed 0.125.
        Sim.Dt = 0.75L;
        QWindow* window = dlg.windowHandle();
        QVERIFY(window && window->isExposed());
        QExposeEvent expose(QRegion(QRect(QPoint(0, 0), dlg.size())));
        QCoreApplication::sendEvent(window, &expose);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        QCOMPARE(dlg.NumberOfMivon->text(), QString("5"));
        QCOMPARE(dlg.EditA->text(), QString("42"));
        QCOMPARE(dlg.EditDT->text(), QString("0.125"));
        QCOMPARE(dlg.MivonsTable->currentRow(), 4);
        QCOMPARE(Sim.A[5], Extended(5));  // nothing was recorded

        // Opening the dialog again fills it afresh.
        dlg.hide();
        Shown();
        QCOMPARE(dlg.NumberOfMivon->text(), QString("1"));
        QCOMPARE(dlg.EditA->text(), QString("1"));
        // EditDT showing 0.75 proves that the new showing reads the state again.
        QCOMPARE(dlg.EditDT->text(), QString("0.75"));
    }

    void selectByMouseAndKeyboard() {
        TEditDlg& dlg = Shown();
        // Slot 6 is even, so MivTrue is unchecked. Down then moves to slot 7, which is odd, has B
        // 7.5 and a checked box.
        ClickCell(6, 4);
        QCOMPARE(dlg.NumberOfMivon->text(), QString("6"));
        QCOMPARE(dlg.EditZ->text(), QString("1006"));
        QVERIFY(!dlg.MivTrue->isChecked());
        dlg.MivonsTable->setFocus();
        QTest::keyClick(dlg.MivonsTable, Qt::Key_Down);
        QCOMPARE(dlg.NumberOfMivon->text(), QString("7"));
        QCOMPARE(dlg.EditB->text(), QString("7.5"));
        QVERIFY(dlg.MivTrue->isChecked());
        // Back to slot 1 by a repaint; a click on the same row shows slot 7 again.
        dlg.FormPaint();
        ClickCell(7, 4);
        QCOMPARE(dlg.NumberOfMivon->text(), QString("7"));
    }

    void doubleClickSwitchesColumns() {
        TEditDlg& dlg = Shown();
        QTableWidget* table = dlg.MivonsTable;
        const QRect cell = table->visualItemRect(table->item(0, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        // The click selects the first cell, and a double click on it switches the grid to
        // velocities. V of slot 3 is 2·3 = 6.
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(dlg.EditVelocities());
        const QStringList velo{"Velo", "A", "B", "V(x)", "U(y)", "W(z)"};
        for (int column = 0; column <= 5; ++column) QCOMPARE(dlg.CellText(column, 0), velo[column]);
        QCOMPARE(dlg.CellText(3, 3), QString("6"));       // V of slot 3
        QCOMPARE(dlg.CellText(4, 3), QString("-0.125"));  // U of slot 3
        // Calling the handler directly toggles back to the gravon columns.
        dlg.MivonsTableDblClick();
        const QStringList gravons{"Gravons", "A", "B", "X", "Y", "Z"};
        for (int column = 0; column <= 5; ++column) QCOMPARE(dlg.CellText(column, 0), gravons[column]);
        QCOMPARE(dlg.CellText(3, 3), QString("-3"));
        // The choice is kept between showings.
        dlg.MivonsTableDblClick();
        dlg.hide();
        Shown();
        QCOMPARE(dlg.CellText(0, 0), QString("Velo"));
    }

    void gridCellsAndColumns_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("A") << 1 << 1 << "1";
        QTest::newRow("Z") << 3 << 5 << "1003";
        // Slot 5's X is set to -5/7 in the test, and its text carries 15 significant digits.
        QTest::newRow("long value") << 5 << 3 << "-0.714285714285714";
        QTest::newRow("dead slot") << 2 << 3 << "";
    }

    // A cell's tool tip is its whole text; a column widens by dragging its header's edge.
    void gridCellsAndColumns() {
        QFETCH(int, slot);
        QFETCH(int, column);
        QFETCH(QString, text);
        // Set before Shown so the grid is filled with it.
        Sim.X[5] = -5.0L / 7;
        TEditDlg& dlg = Shown();
        const QTableWidgetItem* cell = dlg.MivonsTable->item(slot - 1, column - 1);
        QCOMPARE(cell->text(), text);
        QCOMPARE(cell->toolTip(), text);
        QHeaderView* header = dlg.MivonsTable->horizontalHeader();
        // Each data column starts at 60 pixels, and dragging its edge by 35 pixels gives 95.
        QCOMPARE(header->sectionSize(column - 1), 60);
        DragSectionEdge(header, column - 1, 35);
        QCOMPARE(header->sectionSize(column - 1), 95);
        // Rows keep their height.
        QCOMPARE(dlg.MivonsTable->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    }

    void submitStoresOneSlot() {
        TEditDlg& dlg = Shown();
        ClickCell(5, 1);
        // A whole copy of the state, used to compare every other slot afterwards.
        const SimState before = Sim;
        QLineEdit* boxes[8] = {dlg.EditA, dlg.EditB, dlg.EditX, dlg.EditY,
                               dlg.EditZ, dlg.EditV, dlg.EditU, dlg.EditW};
        // Both 1E3 and -9e-2 are read, so either case of the exponent letter is accepted.
        const char* texts[8] = {"2.5", "-3", "0.125", "1E3", "-0.0625", "7", "8.5", "-9e-2"};
        for (int i = 0; i < 8; ++i) boxes[i]->setText(texts[i]);
        dlg.MivTrue->setChecked(false);
        QTest::mouseClick(dlg.Submit, Qt::LeftButton);
        QVERIFY(prompts_->errors.isEmpty());
        QVERIFY(SameBits(Sim.A[5], 2.5L));
        QVERIFY(SameBits(Sim.B[5], -3.0L));
        QVERIFY(SameBits(Sim.X[5], 0.125L));
        QVERIFY(SameBits(Sim.Y[5], 1000.0L));
        QVERIFY(SameBits(Sim.Z[5], -0.0625L));
        QVERIFY(SameBits(Sim.V[5], 7.0L));
        QVERIFY(SameBits(Sim.U[5], 8.5L));
        QVERIFY(SameBits(Sim.W[5], -9e-2L));
        QCOMPARE(Sim.Gravon[5], FlagByte(0));
        // The copies and every other slot are untouched.
        QVERIFY(SameBits(Sim.XNew[5], 77) && SameBits(Sim.ViewX[5], 77) && SameBits(Sim.VNew[5], 88));
        for (int i = 1; i <= MaxSlots; ++i) {
            if (i == 5) continue;
            QVERIFY(SameBits(Sim.A[i], before.A[i]) && SameBits(Sim.W[i], before.W[i]));
            QCOMPARE(Sim.Gravon[i], before.Gravon[i]);
        }
        // Unchecked: the row empties, the number stays.
        QCOMPARE(dlg.CellText(0, 5), QString("5"));
        for (int column = 1; column <= 5; ++column) QVERIFY(dlg.CellText(column, 5).isEmpty());

        dlg.MivTrue->setChecked(true);
        // With the box checked again, a direct SubmitClick sets Gravon 1 and the row shows the
        // stored values again.
        dlg.SubmitClick();
        QCOMPARE(Sim.Gravon[5], FlagByte(1));
        QCOMPARE(dlg.CellText(1, 5), QString("2.5"));
        QCOMPARE(dlg.CellText(4, 5), QString("1000"));
    }

    void submitStopsAtUnreadableBox_data() {
        QTest::addColumn<int>("bad");
        QTest::addColumn<QString>("text");
        // bad indexes the boxes in the order A, B, X, Y, Z, V, U, W.
        QTest::newRow("A, empty") << 0 << "";
        QTest::newRow("Y, two signs") << 3 << "1-3";
        QTest::newRow("W, comma") << 7 << "0,5";
        QTest::newRow("V, letters") << 5 << "abc";
    }
    void submitStopsAtUnreadableBox() {
        QFETCH(int, bad);
        QFETCH(QString, text);
        TEditDlg& dlg = Shown();
        ClickCell(3, 1);
        QLineEdit* boxes[8] = {dlg.EditA, dlg.EditB, dlg.EditX, dlg.EditY,
                               dlg.EditZ, dlg.EditV, dlg.EditU, dlg.EditW};
        Extended* slot[8] = {&Sim.A[3], &Sim.B[3], &Sim.X[3], &Sim.Y[3], &Sim.Z[3], &Sim.V[3], &Sim.U[3], &Sim.W[3]};
        Extended old[8];
        for (int i = 0; i < 8; ++i) {
            old[i] = *slot[i];
            // Every box gets 100 + i so stored values can be told apart. With bad = 3, A, B and X
            // become 100, 101 and 102, while Y onward keep their old values.
            boxes[i]->setText(QString::number(100 + i));
        }
        boxes[bad]->setText(text);
        // Slot 3 is odd and starts live, so the flag would read 0 if Submit reached it with the
        // box unchecked.
        dlg.MivTrue->setChecked(false);
        dlg.SubmitClick();
        // The error quotes the text exactly, and an empty box gives ''.
        QCOMPARE(prompts_->errors, QStringList{QString("'%1' is not a valid floating point value").arg(text)});
        for (int i = 0; i < 8; ++i) {
            if (i < bad)
                QVERIFY2(SameBits(*slot[i], 100 + i), "a value read before the bad box is stored");
            else
                QVERIFY2(SameBits(*slot[i], old[i]), "the bad box and those after it are not stored");
        }
        QCOMPARE(Sim.Gravon[3], FlagByte(1));  // the flag is not reached
    }

    void commaLocaleReadsComma() {
        // The dialog writes and reads numbers in the default locale, so German shows 0,01 and
        // accepts 0,5.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        TEditDlg& dlg = Shown();
        QCOMPARE(dlg.EditDT->text(), QString("0,01"));
        QCOMPARE(dlg.EditY->text(), QString("0,25"));
        dlg.EditA->setText("0,5");
        dlg.SubmitClick();
        QVERIFY(prompts_->errors.isEmpty());
        QVERIFY(SameBits(Sim.A[1], 0.5L));
        dlg.EditA->setText("0.5");
        dlg.SubmitClick();
        // In the comma locale a point is refused, with the same wording of error.
        QCOMPARE(prompts_->errors, QStringList{"'0.5' is not a valid floating point value"});
    }

    void keyFilters_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        const char* numeric[] = {"EditA", "EditB", "EditX", "EditY", "EditZ",
                                 "EditV", "EditU", "EditW", "EditDT", "EditAnn"};
        // Only digits, minus, comma and point pass. "1e-3 +x,5." loses e, the space, the plus and
        // x, and shows "1-3,5.".
        for (const char* name : numeric) QTest::newRow(name) << name << "1e-3 +x,5." << "1-3,5.";
        QTest::newRow("EditFileName has none") << "EditFileName" << "1e-3 +x" << "1e-3 +x";
    }
    void keyFilters() {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        TEditDlg& dlg = Shown();
        auto* edit = dlg.findChild<QLineEdit*>(box);
        QVERIFY(edit);
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), shown);
    }

    // Editing keys still work; clipboard shortcuts are control characters and are dropped.
    void keyFilterEditingKeys() {
        TEditDlg& dlg = Shown();
        QLineEdit* edit = dlg.EditB;
        edit->setFocus();
        edit->setText("123");
        edit->setCursorPosition(3);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QString("12"));
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(edit->text(), QString("2"));
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(edit->text(), QString("2"));
    }

    void okBtn_data() {
        QTest::addColumn<QString>("dt");
        QTest::addColumn<QString>("ann");
        QTest::addColumn<QString>("target");  // "" cancels the save dialog; "dir" a directory in the way
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("error");
        QTest::newRow("saved") << "0.25" << "2" << "new.miv" << true << "";
        QTest::newRow("save dialog cancelled") << "0.25" << "2" << "" << false << "";
        QTest::newRow("bad dt") << "x" << "2" << "new.miv" << false << "'x' is not a valid floating point value";
        QTest::newRow("bad annihilation") << "0.25" << "" << "new.miv" << false
                                          << "'' is not a valid floating point value";
        // "*" accepts exactly one error of any wording.
        QTest::newRow("directory in the way") << "0.25" << "2" << "dir" << false << "*";
        QTest::newRow("missing folder") << "0.25" << "2" << "no/such/folder/new.miv" << false << "*";
    }
    void okBtn() {
        QFETCH(QString, dt);
        QFETCH(QString, ann);
        QFETCH(QString, target);
        QFETCH(bool, written);
        QFETCH(QString, error);
        TEditDlg& dlg = Shown();
        // The folder is made in every row, but only the directory row names it as the target.
        QVERIFY(QDir(dir_->path()).mkdir("dir"));
        const QString path = target.isEmpty() ? QString() : Path(target);
        prompts_->saveAnswers << path;
        dlg.EditDT->setText(dt);
        dlg.EditAnn->setText(ann);
        dlg.YesAnn->setChecked(false);
        const SimState before = Sim;
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);

        QCOMPARE(dlg.result(), int(QDialog::Accepted));  // whatever happened inside
        QVERIFY(!dlg.isVisible());
        // The save dialog is asked once in every row, bad dt included, so it comes before the
        // boxes are read.
        QCOMPARE(prompts_->saveAsked, 1);
        if (error.isEmpty()) QVERIFY(prompts_->errors.isEmpty());
        else if (error == "*") QCOMPARE(prompts_->errors.size(), 1);
        else QCOMPARE(prompts_->errors, QStringList{error});

        // Dt is stored whenever a file was chosen and dt reads. So in the bad annihilation row,
        // and in the directory and missing-folder rows where the write fails later, Dt becomes
        // 0.25.
        const bool dtRead = !target.isEmpty() && dt != "x";
        QVERIFY(SameBits(Sim.Dt, dtRead ? 0.25L : before.Dt));
        if (written) {
            const QByteArray bytes = FileBytes(path);
            // The file holds exactly one record.
            QCOMPARE(bytes.size(), qsizetype(RecordSize));
            const MivonFileRecord record = RecordOf(bytes);
            QVERIFY(SameBits(record.Dt, 0.25L));
            QVERIFY(SameBits(record.AnnDistance, 2.0L));
            QCOMPARE(record.AnnOn, FlagByte(0));
            // Slot 47's Z of 1047 appears at record index 47, the same numbering as the state's
            // arrays.
            QVERIFY(SameBits(record.Z[47], 1047));
            QCOMPARE(QString::fromStdString(Sim.ConfigName), path);
            // The start file then holds the encoded new path and nothing after it.
            QCOMPARE(FileBytes(startFile_), QFile::encodeName(path));
            // Live slots are synchronised, the others keep their copies.
            QVERIFY(SameBits(Sim.XNew[3], -3) && SameBits(Sim.ViewX[3], -3) && SameBits(Sim.VNew[3], 6));
            // ViewY of slot 3 is 3·0.25 = 0.75.
            QVERIFY(SameBits(Sim.ViewY[3], 0.75L) && SameBits(Sim.WNew[3], Sim.W[3]) && SameBits(Sim.UNew[3], -0.125L));
            QVERIFY(SameBits(Sim.XNew[4], 77) && SameBits(Sim.VNew[4], 88));
        } else {
            QCOMPARE(Sim.ConfigName, before.ConfigName);
            QCOMPARE(FileBytes(startFile_), QByteArray("/previous/one.miv"));
            QVERIFY(SameBits(Sim.XNew[3], 77) && SameBits(Sim.VNew[3], 88));
            // A failed save leaves no file at the path, and the directory row leaves its directory
            // in place.
            if (!path.isEmpty() && target != "dir") QVERIFY(!QFile::exists(path));
            if (target == "dir") QVERIFY(QFileInfo(path).isDir());
        }
    }

    // OK and Save As with values typed for a slot but not recorded with Yes ask first. Yes records
    // them and saves, No saves without them, Cancel goes back to the dialog with nothing saved, and
    // so does Yes when a box cannot be read. After Save As the boxes show what was saved.
    void savesAskToRecordTypedValuesFirst_data() {
        QTest::addColumn<bool>("saveAs");
        QTest::addColumn<QString>("typed");   // typed into X of slot 7; "" nothing typed
        QTest::addColumn<int>("answer");      // Prompts::Answer
        for (const bool saveAs : {false, true}) {
            const char* command = saveAs ? "Save As" : "OK";
            QTest::addRow("%s, Yes", command) << saveAs << "70.5" << int(Prompts::Answer::Yes);
            QTest::addRow("%s, No", command) << saveAs << "70.5" << int(Prompts::Answer::No);
            QTest::addRow("%s, Cancel", command) << saveAs << "70.5" << int(Prompts::Answer::Cancel);
            QTest::addRow("%s, Yes, unreadable", command) << saveAs << "7-" << int(Prompts::Answer::Yes);
            QTest::addRow("%s, nothing typed", command) << saveAs << "" << int(Prompts::Answer::Cancel);
        }
    }
    void savesAskToRecordTypedValuesFirst() {
        QFETCH(bool, saveAs);
        QFETCH(QString, typed);
        QFETCH(int, answer);
        TEditDlg& dlg = Shown();
        // Slot 7 is live, and its X is -7 before anything is typed.
        ClickCell(7, 1);
        if (!typed.isEmpty()) dlg.EditX->setText(typed);
        // The answer is queued in every row. With nothing typed no question is asked, so it goes
        // unused.
        prompts_->answers << Prompts::Answer(answer);
        const QString path = Path("typed.miv");
        prompts_->saveAnswers << path;

        QTest::mouseClick(saveAs ? dlg.Saveas : dlg.OKBtn, Qt::LeftButton);

        QCOMPARE(prompts_->confirmations, typed.isEmpty() ? QStringList{}
                                                          : QStringList{"Confirm|Record the values of slot 7 first?"});
        // For example, in "Yes, unreadable" nothing is recorded or saved and X keeps -7. In "No"
        // nothing is recorded but the file is saved, holding -7.
        const bool recorded = typed == "70.5" && answer == int(Prompts::Answer::Yes);
        const bool saved = typed.isEmpty() || (typed == "70.5" && answer != int(Prompts::Answer::Cancel));
        QVERIFY(SameBits(Sim.X[7], recorded ? 70.5L : -7.0L));
        QCOMPARE(prompts_->saveAsked, saved ? 1 : 0);
        QCOMPARE(QFile::exists(path), saved);
        if (saved) QVERIFY(SameBits(RecordOf(FileBytes(path)).X[7], recorded ? 70.5L : -7.0L));
        QCOMPARE(prompts_->errors, typed == "7-" ? QStringList{"'7-' is not a valid floating point value"}
                                                 : QStringList{});
        // OK ends the dialog once it has gone on to the save; otherwise the typing is still there.
        QCOMPARE(dlg.isVisible(), saveAs || !saved);
        if (!saved) QCOMPARE(dlg.EditX->text(), typed);
        // The boxes then show slot 7's saved X: 70.5 after Yes, -7 after No.
        if (saveAs && saved) QCOMPARE(dlg.EditX->text(), recorded ? QString("70.5") : QString("-7"));
        // The slot number stays 7 in every row, whatever the button and answer.
        QCOMPARE(dlg.NumberOfMivon->text(), QString("7"));
    }

    // Save As writes the file but leaves the name, the start file and the copies.
    void saveasWritesOnlyTheFile() {
        TEditDlg& dlg = Shown();
        const QString path = Path("copy.miv");
        prompts_->saveAnswers << path;
        dlg.EditDT->setText("0.5");
        dlg.EditAnn->setText("3");
        dlg.YesAnn->setChecked(false);
        QTest::mouseClick(dlg.Saveas, Qt::LeftButton);
        // Save As leaves the dialog open.
        QVERIFY(dlg.isVisible());
        QVERIFY(prompts_->errors.isEmpty());
        // The name box shows the file just written until the next paint.
        QCOMPARE(dlg.EditFileName->text(), path);
        QCOMPARE(Sim.AnnOn, FlagByte(0));
        // Dt, the distance and the flag go into the state, although the configuration's name does
        // not change.
        QVERIFY(SameBits(Sim.Dt, 0.5L) && SameBits(Sim.AnnDistance, 3.0L));
        const MivonFileRecord record = RecordOf(FileBytes(path));
        QCOMPARE(record.AnnOn, FlagByte(0));
        QVERIFY(SameBits(record.Dt, 0.5L));
        QCOMPARE(Sim.ConfigName, std::string("/old/place/config.miv"));
        QCOMPARE(FileBytes(startFile_), QByteArray("/previous/one.miv"));
        // Slot 1's copy keeps 77, so Save As does not synchronise the copies.
        QVERIFY(SameBits(Sim.XNew[1], 77));
        // The next window paint shows the configuration's name again.
        dlg.FormPaint();
        QCOMPARE(dlg.EditFileName->text(), QString("/old/place/config.miv"));
    }

    void saveasFailures_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("directory in the way") << "sub";
        QTest::newRow("missing folder") << "none/x.miv";
    }
    void saveasFailures() {
        QFETCH(QString, target);
        TEditDlg& dlg = Shown();
        // "sub" exists in both rows. "none" is never made and is still missing after the failed
        // write.
        QVERIFY(QDir(dir_->path()).mkdir("sub"));
        prompts_->saveAnswers << Path(target);
        dlg.EditDT->setText("0.5");
        dlg.SaveasClick();
        QCOMPARE(prompts_->errors.size(), 1);
        // The name box shows the target even though the write failed.
        QCOMPARE(dlg.EditFileName->text(), Path(target));
        QVERIFY(SameBits(Sim.Dt, 0.5L));  // stored before the write
        QVERIFY(QFileInfo(Path("sub")).isDir());
        QVERIFY(!QFile::exists(Path("none")));
        QCOMPARE(Sim.ConfigName, std::string("/old/place/config.miv"));
    }

    // Cancel and Escape end the dialog without undoing what Submit stored.
    void cancelKeepsSubmitted_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("Escape key") << true;
    }
    void cancelKeepsSubmitted() {
        QFETCH(bool, escape);
        TEditDlg& dlg = Shown();
        // Submit records the typed A for slot 1 before the dialog is ended.
        dlg.EditA->setText("9.5");
        dlg.SubmitClick();
        if (escape) {
            dlg.EditA->setFocus();
            QTest::keyClick(dlg.EditA, Qt::Key_Escape);
        } else {
            QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
        }
        // Escape rejects the dialog just as the Cancel button does.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(!dlg.isVisible());
        QVERIFY(SameBits(Sim.A[1], 9.5L));
        // Neither way asks for a file.
        QCOMPARE(prompts_->saveAsked, 0);
    }

    // OK and Save As store what was typed, although their file dialog repaints the dialog before
    // the boxes are read; an unreadable box still stops them before any file is written.
    void promptRepaintsKeepTypedGlobals_data() {
        QTest::addColumn<bool>("saveAs");
        QTest::addColumn<bool>("queued");
        QTest::addColumn<QString>("dt");
        QTest::newRow("OK, paint during the dialog") << false << false << "0.005";
        QTest::newRow("OK, paint just after it") << false << true << "0.005";
        QTest::newRow("Save As, paint during the dialog") << true << false << "0.005";
        QTest::newRow("OK, unreadable dt") << false << false << "1-";
        QTest::newRow("Save As, unreadable dt") << true << false << "1-";
    }
    void promptRepaintsKeepTypedGlobals() {
        QFETCH(bool, saveAs);
        QFETCH(bool, queued);
        QFETCH(QString, dt);
        // These state values differ from what is typed, so a repaint that refilled from the state
        // would bring 0.0001 and 0.01 back into the file.
        Sim.Dt = 0.0001L;
        Sim.AnnDistance = 0.01L;
        Sim.AnnOn = 0;
        TEditDlg& dlg = Shown();
        // The hook is set after showing, so it acts only on the file dialog's answer.
        PromptsRepaintTheDialog(queued);
        const QString path = Path("typed.miv");
        prompts_->saveAnswers << path;
        dlg.EditDT->setText(dt);
        dlg.EditAnn->setText("0.5");
        dlg.YesAnn->setChecked(true);

        QTest::mouseClick(saveAs ? dlg.Saveas : dlg.OKBtn, Qt::LeftButton);
        // Lets the queued expose arrive before the checks.
        QCoreApplication::processEvents();

        if (dt == "1-") {
            QCOMPARE(prompts_->errors, QStringList{"'1-' is not a valid floating point value"});
            QVERIFY(!QFile::exists(path));
            QVERIFY(SameBits(Sim.Dt, 0.0001L));
            return;
        }
        QVERIFY(prompts_->errors.isEmpty());
        const MivonFileRecord record = RecordOf(FileBytes(path));
        QVERIFY(SameBits(record.Dt, 0.005L));
        QVERIFY(SameBits(record.AnnDistance, 0.5L));
        QCOMPARE(record.AnnOn, FlagByte(1));
        // AnnOn is 1 because YesAnn was checked.
        QVERIFY(SameBits(Sim.Dt, 0.005L) && SameBits(Sim.AnnDistance, 0.5L) && Sim.AnnOn == 1);
    }

    // After Submit's error box the boxes keep what was typed and the slot being edited, so the bad
    // box can be mended and Submit pressed again.
    void submitErrorKeepsTypedSlot_data() {
        QTest::addColumn<bool>("queued");
        QTest::newRow("paint during the error box") << false;
        QTest::newRow("paint just after it") << true;
    }
    void submitErrorKeepsTypedSlot() {
        QFETCH(bool, queued);
        TEditDlg& dlg = Shown();
        ClickCell(13, 1);
        PromptsRepaintTheDialog(queued);
        // A copy used to show at the end that slot 1 is untouched.
        const SimState before = Sim;
        dlg.EditA->setText("130");
        // A comes before the bad X and W after it, so the error must leave both typed boxes as
        // they are.
        dlg.EditX->setText("1-3");
        dlg.EditW->setText("-13");
        QTest::mouseClick(dlg.Submit, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(prompts_->errors, QStringList{"'1-3' is not a valid floating point value"});
        QCOMPARE(dlg.NumberOfMivon->text(), QString("13"));
        QCOMPARE(dlg.EditA->text(), QString("130"));
        QCOMPARE(dlg.EditX->text(), QString("1-3"));
        QCOMPARE(dlg.EditW->text(), QString("-13"));
        // Row index 12 is slot 13.
        QCOMPARE(dlg.MivonsTable->currentRow(), 12);

        dlg.EditX->setText("13");
        QTest::mouseClick(dlg.Submit, Qt::LeftButton);
        // Still only the one error from the first try, so the second Submit succeeds.
        QCOMPARE(prompts_->errors.size(), 1);
        QVERIFY(SameBits(Sim.A[13], 130) && SameBits(Sim.X[13], 13) && SameBits(Sim.W[13], -13));
        // Slot 1 keeps its values, so the repaint did not move the editing to slot 1 before the
        // second Submit.
        QVERIFY(SameBits(Sim.A[1], before.A[1]) && SameBits(Sim.X[1], before.X[1]));
        QCOMPARE(dlg.CellText(3, 13), QString("13"));
    }
};

// Registers these tests under test_editdlg.
QTEST_MAIN(TestEditDlg)
#include "test_editdlg.moc"

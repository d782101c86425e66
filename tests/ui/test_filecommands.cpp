// File, commentary, zero-velocity and figure commands of the main window, with the real editor.

#include <csignal>
#include <cstring>
#include <memory>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "ScriptedDialogPrompts.h"
#include "TestFiles.h"
#include "core/Global.h"
#include "persistence/ConfigFiles.h"
#include "persistence/MivonFileRecord.h"
#include "tests/ExactBits.h"
#include "ui/AboutBox.h"
#include "ui/EditDlg.h"
#include "ui/MainForm.h"
#include "view/ViewState.h"

namespace {

// A configuration file whose values all derive from seed; slots 1..3 are live.
void WriteSeededConfig(const QString& path, int seed) {
    // Builds a full state in memory and lets WriteConfigFile encode it, so every value a test
    // expects is a plain function of seed. With seed 9, for example, A[2] is 11, X[3] is 21, W[48]
    // is -9, V of any slot is 9.25 and Dt is 0.5625.
    SimState state;
    state.SlotCount = MaxSlots;
    state.Dt = seed * 0.0625L;
    state.AnnDistance = seed * 0.5L;
    state.AnnOn = 1;
    // Slots are counted from 1 up to MaxSlots, so index 0 of each array is not set here.
    for (int i = 1; i <= MaxSlots; ++i) {
        state.A[i] = seed + i;
        state.B[i] = seed - i;
        state.X[i] = seed * 2 + i;
        state.Y[i] = 0.5L * i;
        state.Z[i] = -i;
        state.V[i] = seed + 0.25L;
        state.U[i] = i;
        state.W[i] = -seed;
        // Only slots 1 to 3 get their gravon flag set. Tests use slot 4 or slot 40 to look at a
        // slot that is not live, for example the empty listing cell of slot 4 in the open test.
        state.Gravon[i] = i <= 3 ? 1 : 0;
    }
    // QVERIFY in this void helper returns from the helper on failure, not from the test that
    // called it.
    QVERIFY(WriteConfigFile(state, QFile::encodeName(path).toStdString()).Ok());
}

// Decodes the first record of a file so a test can check what a command wrote. The bytes are
// copied only when the file holds at least RecordSize of them; a shorter or missing file decodes
// the zero-initialised buffer instead of reading past its end.
MivonFileRecord RecordOf(const QString& path) {
    const QByteArray bytes = FileBytes(path);
    RecordBytes raw{};
    if (bytes.size() >= qsizetype(RecordSize)) std::memcpy(raw.data(), bytes.constData(), RecordSize);
    return DecodeRecord(raw);
}

// A state that no file above produces, with every copy in step.
void SetOldState() {
    // Every slot, live or not, gets values that no seeded file holds. A[i] is 500 + i, so A[1] is
    // 501, A[7] is 507 and A[48] is 548, which tells a test whether a command replaced the
    // configuration or left it alone.
    for (int i = 1; i <= MaxSlots; ++i) {
        Sim.A[i] = 500 + i;
        Sim.B[i] = 1;
        // Position and velocity go into the plain, the New and (for X) the View copies alike. A
        // later check on XNew, VNew or WNew then shows whether a command overwrote them, not a gap
        // between the copies.
        Sim.X[i] = Sim.XNew[i] = Sim.ViewX[i] = i;
        Sim.V[i] = Sim.VNew[i] = 3;
        Sim.U[i] = Sim.UNew[i] = 4;
        Sim.W[i] = Sim.WNew[i] = 5;
        Sim.Gravon[i] = 1;
    }
    Sim.Dt = 0.001L;
}

}  // namespace

// Drives a real TMainForm and TEditDlg through their click handlers. User choices come from the
// ScriptedDialogPrompts queues (openAnswers, saveAnswers, confirmAnswers, answers, modalScript).
// What the form asked or reported is read back from its lists (errors, informations,
// confirmations, modalShown) and its counters (openAsked, saveAsked).
class TestFileCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // The form and the editor are built with a reference to these prompts, so they must outlive
    // both; cleanup keeps that by resetting them after the form and dialogs.
    std::unique_ptr<ScriptedDialogPrompts> prompts_;
    std::unique_ptr<TMainForm> form_;
    std::unique_ptr<TEditDlg> editDlg_;
    std::unique_ptr<TAboutBox> aboutBox_;
    // The start file that the form reads when it is built and rewrites after loads and saves. It
    // is usually Start.048 in the temporary folder, but one test points it under a plain file so
    // that it cannot be written.
    QString startFile_;
    // The working folder at start. Some tests move into the temporary folder, and cleanup comes
    // back here.
    QString startingFolder_;

    QString Path(const QString& name) const { return dir_->filePath(name); }
    // Reads the start file as UTF-8 text, so an empty start file compares equal to an empty
    // QString.
    QString StartFileText() const { return QString::fromUtf8(FileBytes(startFile_)); }

    // The window as a user finds it after having worked on a configuration for a while.
    void MivonsShownAfterSteps() {
        // Gives every slot the old values and marks the name as backed by a file. A command that
        // fails can then be recognised by /earlier/work.miv and A[1] = 501 still being in place.
        SetOldState();
        Sim.SpiralMode = false;
        Sim.ConfigName = "/earlier/work.miv";
        Sim.ConfigNameHasFile = true;
        form_->FName->setText("/earlier/work.miv");
        // Go and Null00 are enabled as they are while mivons are shown; the spiral disables them,
        // as the mivons test checks.
        form_->Go->setEnabled(true);
        form_->Null00->setEnabled(true);
        // A nonzero step count together with its label, so a command that starts a fresh history
        // shows up as StepCount 0 and LTime "0".
        Sim.StepCount = 7;
        form_->LTime->setText("7");
    }

    // The program started anew with this start file content.
    void Restart(const QByteArray& startContent) {
        // The start file is written before the form is built, because construction is where the
        // form reads it, as at program start.
        WriteBytes(startFile_, startContent);
        // The old form goes first, then Sim and View are cleared, so the new form starts from
        // fresh globals and nothing from the previous form carries over.
        form_.reset();
        Sim = SimState{};
        View = ViewState{};
        form_ = std::make_unique<TMainForm>(*prompts_, startFile_);
        // The same editor and about box are attached again; they outlive the form.
        form_->AttachDialogs(editDlg_.get(), aboutBox_.get());
    }

    // The memo as a user leaves it after typing: its text differs from every commentary file.
    void TypeIntoMemo(const QString& text) {
        // Moving to the end makes the text an addition to whatever the memo holds, such as a
        // loaded commentary. The tests rely on this insertion counting as a change, as typing
        // does.
        form_->Comment->moveCursor(QTextCursor::End);
        form_->Comment->insertPlainText(text);
    }

private slots:
    void initTestCase() {
        // Keeps the application alive when a test closes the only shown window, as
        // closeAsksAboutAnUnsavedNote does.
        QApplication::setQuitOnLastWindowClosed(false);
        startingFolder_ = QDir::currentPath();
    }

    void init() {
        // The C locale formats numbers with a dot, so texts such as "0.125" and "0.5625" compare
        // the same on any system.
        QLocale::setDefault(QLocale::c());
        // Each test row gets a fresh temporary folder, removed again in cleanup.
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        startFile_ = Path("Start.048");
        // The form is expected to answer an empty start file with the spiral, as the checks at the
        // end of init confirm.
        WriteBytes(startFile_, "");
        Sim = SimState{};
        View = ViewState{};
        prompts_ = std::make_unique<ScriptedDialogPrompts>();
        form_ = std::make_unique<TMainForm>(*prompts_, startFile_);
        editDlg_ = std::make_unique<TEditDlg>(*prompts_, startFile_);
        aboutBox_ = std::make_unique<TAboutBox>();
        form_->AttachDialogs(editDlg_.get(), aboutBox_.get());
        // Building the form must report nothing, so the error counts of each test start from zero.
        QVERIFY(prompts_->errors.isEmpty());
        QVERIFY(Sim.SpiralMode);  // an empty start file brings up the spiral
        QVERIFY(!form_->CommentChanged);
    }

    void cleanup() {
        // Leaves the temporary folder before it is deleted below.
        QDir::setCurrent(startingFolder_);
        // Dialogs and form go first, then the prompts they hold by reference, and last the folder
        // that holds their files.
        aboutBox_.reset();
        editDlg_.reset();
        form_.reset();
        prompts_.reset();
        dir_.reset();
    }

    void newEditor_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    // Runs New through the editor. The script sets X of slot 1 to 2.5 and submits it, types a DT,
    // then either cancels or answers the save dialog and presses OK.
    void newEditor() {
        QFETCH(bool, ok);
        Sim.StepCount = 7;
        form_->LTime->setText("7");
        form_->Comment->setPlainText("kept");
        form_->CommentChanged = false;
        const QString fnameBefore = form_->FName->text();
        // A deep copy, so later painting on the form cannot change the picture being compared
        // against.
        const QImage pictureBefore = form_->Image().copy();
        const QString path = Path("made.miv");
        // The script captures ok and path by reference and runs while New1Click shows the modal
        // dialog; any dialog other than the editor is rejected.
        prompts_->modalScript = [&](QDialog& dialog) {
            auto* editor = qobject_cast<TEditDlg*>(&dialog);
            if (!editor) return int(QDialog::Rejected);
            editor->FormPaint();
            editor->EditX->setText("2.5");
            editor->MivTrue->setChecked(true);
            // SubmitClick stores the edited value into Sim while the dialog is still open, which
            // is why X[1] is 2.5 even after Cancel.
            editor->SubmitClick();
            editor->EditDT->setText("0.125");
            if (!ok) return int(QDialog::Rejected);
            // The save answer is queued inside the script, just before OKBtnClick, which is where
            // the editor asks for a file name.
            prompts_->saveAnswers << path;
            editor->OKBtnClick();
            return int(QDialog::Accepted);
        };
        form_->New1Click();
        QCOMPARE(prompts_->modalShown.size(), 1);
        QCOMPARE(prompts_->modalShown.first(), editDlg_.get());
        QVERIFY(prompts_->errors.isEmpty());
        // The editor's stored value stays whether the dialog ended with OK or Cancel, and the
        // listing cell for column 3 of slot 1 shows it.
        QVERIFY(SameBits(Sim.X[1], 2.5L));  // what the editor stored stays, whatever the end
        QCOMPARE(form_->ListingCellText(3, 1), QString("2.5"));  // and the listing shows it
        QCOMPARE(form_->Comment->toPlainText(), QString("kept"));
        if (ok) {
            // OK shows the new configuration as mivons from step 0, names it after path, writes
            // the record there, records path in the start file, copies DT to the form and
            // repaints.
            QVERIFY(!Sim.SpiralMode);
            QVERIFY(form_->Go->isEnabled() && form_->Null00->isEnabled());
            QCOMPARE(form_->FName->text(), path);
            QCOMPARE(Sim.StepCount, 0);
            QCOMPARE(form_->LTime->text(), QString("0"));
            QCOMPARE(form_->EditDT->text(), QString("0.125"));
            QVERIFY(SameBits(Sim.XNew[1], 2.5L) && SameBits(Sim.ViewX[1], 2.5L));
            QVERIFY(SameBits(RecordOf(path).X[1], 2.5L));
            QCOMPARE(StartFileText(), path);
            QVERIFY(form_->Image() != pictureBefore);
        } else {
            // Cancel leaves the spiral, the name, the step count and the picture as they were, and
            // writes neither the configuration nor the start file.
            QVERIFY(Sim.SpiralMode);
            QVERIFY(!form_->Go->isEnabled());
            QCOMPARE(form_->FName->text(), fnameBefore);
            QCOMPARE(Sim.StepCount, 7);
            QCOMPARE(form_->LTime->text(), QString("7"));
            QCOMPARE(form_->Image(), pictureBefore);
            QVERIFY(!QFile::exists(path));
            QCOMPARE(StartFileText(), QString());
        }
    }

    // The content column is a small code. "config" writes a seeded record, "config+" adds four
    // bytes after it, "dir" makes a folder at the path, an empty value writes nothing, and
    // anything else is written as raw bytes. An error of "*" accepts any single error text.
    void open_data() {
        QTest::addColumn<QString>("file");        // what the dialog answers
        QTest::addColumn<QByteArray>("content");  // "config" for a good record
        QTest::addColumn<QByteArray>("commentary");
        QTest::addColumn<QString>("error");
        QTest::newRow("good with commentary") << "good.miv" << QByteArray("config")
                                              << QByteArray("first\nsecond\rthird\r\n") << "";
        QTest::newRow("good without commentary") << "good.miv" << QByteArray("config") << QByteArray() << "";
        QTest::newRow("longer than a record") << "long.miv" << QByteArray("config+") << QByteArray() << "";
        // 3911 zero bytes, one short of the 3912-byte record. The 4000-byte file in
        // aLongerFileIsNotCut is a record plus 88 bytes, which gives that size.
        QTest::newRow("short") << "short.miv" << QByteArray(3911, '\0') << QByteArray("unused")
                               << "Read beyond end of file";
        QTest::newRow("missing") << "missing.miv" << QByteArray() << QByteArray("unused") << "File not found";
        QTest::newRow("a directory") << "folder.miv" << QByteArray("dir") << QByteArray() << "*";
    }
    void open() {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, commentary);
        QFETCH(QString, error);
        MivonsShownAfterSteps();
        // A memo text that differs from every commentary below, marked as unchanged, so a load
        // that replaces it becomes visible.
        form_->Comment->setPlainText("previous text");
        form_->CommentChanged = false;
        const QString path = Path(file);
        if (content.startsWith("config")) {
            // Seed 9 gives the values checked after a good load.
            WriteSeededConfig(path, 9);
            if (content == "config+") {
                QFile extra(path);
                QVERIFY(extra.open(QIODevice::Append));
                extra.write("tail");
            }
        } else if (content == "dir") {
            QVERIFY(QDir().mkdir(path));
        } else if (!content.isEmpty()) {
            WriteBytes(path, content);
        }
        // The commentary file is the configuration name with its four-character extension replaced
        // by .txt, so good.miv pairs with good.txt.
        if (!commentary.isEmpty()) WriteBytes(Path(file.left(file.size() - 4) + ".txt"), commentary);
        // The start file names the old configuration, so a failed Open can be checked to leave it
        // untouched.
        WriteBytes(startFile_, "/earlier/work.miv");
        prompts_->openAnswers << path;

        form_->Open1Click();

        // Whatever the file, the mivons are back.
        QVERIFY(!Sim.SpiralMode);
        // Whatever the outcome, Open leaves the mivons shown with Go and Null00 enabled.
        QVERIFY(form_->Go->isEnabled() && form_->Null00->isEnabled());
        if (!error.isEmpty()) {
            QCOMPARE(prompts_->errors.size(), 1);
            if (error != "*") QCOMPARE(prompts_->errors.first(), error);
            // The configuration shown is the old one, and so is the name that Save writes to.
            QCOMPARE(Sim.ConfigName, std::string("/earlier/work.miv"));
            QVERIFY(Sim.ConfigNameHasFile);
            QCOMPARE(form_->FName->text(), QString("/earlier/work.miv"));
            // 501 and 2 are SetOldState's A[1] and XNew[2]. Slot 40 keeps its gravon flag because
            // no record replaced the slots.
            QVERIFY(SameBits(Sim.A[1], 501) && SameBits(Sim.XNew[2], 2));
            QCOMPARE(Sim.Gravon[40], FlagByte(1));
            QCOMPARE(Sim.StepCount, 7);
            QCOMPARE(StartFileText(), QString("/earlier/work.miv"));
            QCOMPARE(form_->Comment->toPlainText(), QString("previous text"));
            QVERIFY(!form_->CommentChanged);
            return;
        }
        QVERIFY(prompts_->errors.isEmpty());
        // A good load names the configuration after the file, marks it as backed by a file and
        // puts it in the name box.
        QCOMPARE(QString::fromStdString(Sim.ConfigName), path);
        QVERIFY(Sim.ConfigNameHasFile);
        QCOMPARE(form_->FName->text(), path);
        // Seed 9 traced through WriteSeededConfig: A[2] = 9 + 2 = 11, X[3] = 9 * 2 + 3 = 21, W[48]
        // = -9, V[5] = 9 + 0.25 = 9.25, and Dt = 9 * 0.0625 = 0.5625. X and V reach their New and
        // View copies too.
        QVERIFY(SameBits(Sim.A[2], 11) && SameBits(Sim.X[3], 21) && SameBits(Sim.W[48], -9));
        QVERIFY(SameBits(Sim.XNew[3], 21) && SameBits(Sim.ViewX[3], 21) && SameBits(Sim.VNew[5], 9.25L));
        QCOMPARE(Sim.Gravon[40], FlagByte(0));
        QVERIFY(SameBits(Sim.Dt, 0.5625L));
        // A load starts the step count again from 0 and shows Dt in EditDT.
        QCOMPARE(Sim.StepCount, 0);
        QCOMPARE(form_->LTime->text(), QString("0"));
        QCOMPARE(form_->EditDT->text(), QString("0.5625"));
        // The listing is addressed as (column, slot): column 1 of slot 2 shows A[2] = 11, and slot
        // 4, not live in a seeded file, shows nothing.
        QCOMPARE(form_->ListingCellText(1, 2), QString("11"));
        QVERIFY(form_->ListingCellText(1, 4).isEmpty());
        QCOMPARE(StartFileText(), path);
        // Without a commentary file the memo keeps its old text and is not marked changed. With
        // one, both the bare \r and the \r\n in the file come out as \n, and a loaded text that
        // differs from the memo counts as a change.
        if (commentary.isEmpty()) {
            QCOMPARE(form_->Comment->toPlainText(), QString("previous text"));
            QVERIFY(!form_->CommentChanged);
        } else {
            QCOMPARE(form_->Comment->toPlainText(), QString("first\nsecond\nthird\n"));
            QVERIFY(form_->CommentChanged);
        }
    }

    // The name box names the file the configuration was last read from or written to (or a
    // figure's title), and Save writes there: a command that fails leaves both as they were, and a
    // start file that cannot be written does not keep a configuration from being loaded or saved.
    // The start file is made unwritable by a plain file where its folder should be, which holds
    // for root too.
    void fileNameFollowsTheConfiguration_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("target");  // the file the command reads or writes
        QTest::addColumn<bool>("startBlocked");
        QTest::addColumn<QString>("outcome");  // "done", "failed", "start file"
        QTest::newRow("Open") << "open" << "good.miv" << false << "done";
        QTest::newRow("Open, missing file") << "open" << "missing.miv" << false << "failed";
        QTest::newRow("Open, short file") << "open" << "short.miv" << false << "failed";
        QTest::newRow("Open, a folder") << "open" << "adir" << false << "failed";
        QTest::newRow("Open, start file unwritable") << "open" << "good.miv" << true << "start file";
        QTest::newRow("Save") << "save" << "" << false << "failed";
        QTest::newRow("Save As") << "save as" << "new.miv" << false << "done";
        QTest::newRow("Save As, folder is a file") << "save as" << "blocker/new.miv" << false << "failed";
        QTest::newRow("Save As, a folder") << "save as" << "adir" << false << "failed";
        QTest::newRow("Save As, start file unwritable") << "save as" << "new.miv" << true << "start file";
        QTest::newRow("zero velocities") << "zero" << "new.miv" << false << "done";
        QTest::newRow("zero velocities, folder is a file") << "zero" << "blocker/new.miv" << false << "failed";
        QTest::newRow("zero velocities, start file unwritable") << "zero" << "new.miv" << true << "start file";
        QTest::newRow("editor OK") << "editor" << "new.miv" << false << "done";
        QTest::newRow("editor OK, folder is a file") << "editor" << "blocker/new.miv" << false << "failed";
        QTest::newRow("editor OK, a folder") << "editor" << "adir" << false << "failed";
        QTest::newRow("editor OK, start file unwritable") << "editor" << "new.miv" << true << "start file";
        QTest::newRow("Mivons") << "mivons" << "good.miv" << false << "done";
        QTest::newRow("Mivons, short file") << "mivons" << "short.miv" << false << "failed";
    }
    // Every row starts from the same folder: a good record with seed 3, a 3911-byte short file, a
    // plain file named blocker and an empty folder adir. Each target in the data rows therefore
    // succeeds or fails for a known reason.
    void fileNameFollowsTheConfiguration() {
        QFETCH(QString, command);
        QFETCH(QString, target);
        QFETCH(bool, startBlocked);
        QFETCH(QString, outcome);
        WriteSeededConfig(Path("good.miv"), 3);
        WriteBytes(Path("short.miv"), QByteArray(3911, '\x05'));
        WriteBytes(Path("blocker"), "a plain file");
        QVERIFY(QDir().mkdir(Path("adir")));
        // For a blocked start file the editor and the form are rebuilt on a path under blocker,
        // since both take the start file's path. Whatever building them reported is cleared, so
        // the counts below start at zero.
        if (startBlocked) {
            // The program as started where its configuration folder cannot be made.
            startFile_ = Path("blocker/config/Start.048");
            form_.reset();
            editDlg_ = std::make_unique<TEditDlg>(*prompts_, startFile_);
            form_ = std::make_unique<TMainForm>(*prompts_, startFile_);
            form_->AttachDialogs(editDlg_.get(), aboutBox_.get());
            prompts_->errors.clear();
        }
        MivonsShownAfterSteps();
        // Zeroing velocities is refused during a run, so the simulation is marked stopped for the
        // "zero" rows.
        Sim.Stopped = true;
        const QString path = target.isEmpty() ? QString() : Path(target);
        // Mivons reads its configuration's name from the start file, so for that command the start
        // file is pointed at the target first.
        if (command == "mivons") WriteBytes(startFile_, QFile::encodeName(path));
        const QByteArray startBefore = FileBytes(startFile_);
        // A copy of the whole state, so the name and its file flag can be compared after a failed
        // command.
        const SimState before = Sim;

        // Both queues get the target, so whichever file dialog the command shows receives it. The
        // Save row has an empty target and relies on the old name.
        prompts_->openAnswers << path;
        prompts_->saveAnswers << path;
        // The editor counts as accepted only when its OK succeeds, so a write that fails inside OK
        // ends the dialog as rejected.
        prompts_->modalScript = [&](QDialog& dialog) {
            auto& editor = static_cast<TEditDlg&>(dialog);
            editor.FormPaint();
            return editor.OKBtnClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        if (command == "open") form_->Open1Click();
        else if (command == "save") form_->Save1Click();
        else if (command == "save as") form_->Saveas1Click();
        else if (command == "zero") form_->Null00Click();
        else if (command == "editor") form_->New1Click();
        else if (command == "mivons") form_->Mivons1Click();

        // A failure reports one error and leaves ConfigName, its file flag, the name box and the
        // start file as they were. For Open and Mivons the old A[1] of 501 is still loaded.
        if (outcome == "failed") {
            QCOMPARE(prompts_->errors.size(), 1);
            QCOMPARE(Sim.ConfigName, before.ConfigName);
            QCOMPARE(Sim.ConfigNameHasFile, before.ConfigNameHasFile);
            QCOMPARE(form_->FName->text(), QString("/earlier/work.miv"));
            QCOMPARE(FileBytes(startFile_), startBefore);
            if (command == "open" || command == "mivons") QVERIFY(SameBits(Sim.A[1], 501));
        } else {
            // Both a success and a blocked start file move the name to the target.
            QCOMPARE(QString::fromStdString(Sim.ConfigName), path);
            QVERIFY(Sim.ConfigNameHasFile);
            QCOMPARE(form_->FName->text(), path);
            if (outcome == "done") {
                QVERIFY(prompts_->errors.isEmpty());
                QCOMPARE(FileBytes(startFile_), QFile::encodeName(path));
            } else {
                // Said once, with the start file's name; the configuration is in place all the same.
                QCOMPARE(prompts_->errors.size(), 1);
                QVERIFY2(prompts_->errors.first().contains(startFile_) &&
                             prompts_->errors.first().contains("could not be updated"),
                         qPrintable(prompts_->errors.first()));
                // The start file is still absent, because blocker is a plain file and its folder
                // cannot be made.
                QVERIFY(!QFile::exists(startFile_));
            }
            // Reading commands load good.miv, where seed 3 gives A[1] = 4. Writing commands store
            // the old state, whose A[1] is 501.
            if (command == "open" || command == "mivons") QVERIFY(SameBits(Sim.A[1], 4));
            else QVERIFY(SameBits(RecordOf(path).A[1], 501));
        }

        // Save writes to the file the name box names, when the configuration has one.
        prompts_->errors.clear();
        // A value that no file holds, so the record read back proves that this Save wrote it.
        Sim.A[1] = 4242;
        // Only asked.miv is queued, so a Save that asked would create it; the check after the Save
        // rules that out for every row.
        prompts_->saveAnswers = {Path("asked.miv")};
        const int askedBefore = prompts_->saveAsked;
        form_->Save1Click();
        // Failed rows keep /earlier/work.miv, where Save fails again, so only the other rows are
        // checked for a write made without a dialog.
        if (Sim.ConfigNameHasFile && outcome != "failed") {
            QCOMPARE(prompts_->saveAsked, askedBefore);
            QVERIFY(SameBits(RecordOf(form_->FName->text()).A[1], 4242));
        }
        QVERIFY(!QFile::exists(Path("asked.miv")));
        // Neither a load that failed on the short file nor the Save after it rewrites that file.
        QCOMPARE(FileBytes(Path("short.miv")), QByteArray(3911, '\x05'));
    }

    // A file longer than one record opens, the information box says how much was read, and Save
    // asks for a name instead of cutting the file to the record.
    void aLongerFileIsNotCut_data() {
        QTest::addColumn<QString>("road");
        QTest::newRow("Open") << "open";
        QTest::newRow("start-up") << "start";
        QTest::newRow("Mivons") << "mivons";
    }
    // The file is a seed-6 record followed by 88 bytes. Its 4000 bytes show that the record itself
    // is 3912 bytes, the figure the information text names.
    void aLongerFileIsNotCut() {
        QFETCH(QString, road);
        const QString path = Path("long.miv");
        WriteSeededConfig(path, 6);
        QFile extra(path);
        QVERIFY(extra.open(QIODevice::Append));
        extra.write(QByteArray(88, 'x'));
        extra.close();
        const QByteArray longFile = FileBytes(path);
        QCOMPARE(longFile.size(), qsizetype(4000));
        // The same file is reached through the three commands that read a configuration: Open, a
        // fresh start, and Mivons.
        if (road == "open") {
            prompts_->openAnswers << path;
            form_->Open1Click();
        } else if (road == "start") {
            Restart(QFile::encodeName(path));
        } else {
            WriteBytes(startFile_, QFile::encodeName(path));
            form_->Mivons1Click();
        }
        QVERIFY(prompts_->errors.isEmpty());
        QCOMPARE(form_->FName->text(), path);
        // Seed 6 gives A[1] = 6 + 1 = 7, so the first record was read in full despite the extra
        // bytes.
        QVERIFY(SameBits(Sim.A[1], 7));
        // The information box names both sizes and the path, once.
        QCOMPARE(prompts_->informations,
                 QStringList{QString("Information|Only the first 3912 of 4000 bytes of '%1' were read. Save asks "
                                     "for a file name, so that this file is not cut to what was read.")
                                 .arg(path)});

        // Save asks; cancelled, nothing is written.
        form_->Save1Click();
        // No save answer is queued, so the dialog is cancelled and the long file keeps all 4000
        // bytes.
        QCOMPARE(prompts_->saveAsked, 1);
        QCOMPARE(FileBytes(path), longFile);
        // Saved under another name, Save goes on writing there.
        prompts_->saveAnswers << Path("short-again.miv");
        // Saved under a new name, the file has the record's size. The next Save writes there
        // without asking, with A[1] = 77 read back, and the long file is still untouched.
        form_->Save1Click();
        QCOMPARE(prompts_->saveAsked, 2);
        QCOMPARE(FileBytes(Path("short-again.miv")).size(), qsizetype(RecordSize));
        Sim.A[1] = 77;
        form_->Save1Click();
        QCOMPARE(prompts_->saveAsked, 2);
        QVERIFY(SameBits(RecordOf(Path("short-again.miv")).A[1], 77));
        QCOMPARE(FileBytes(path), longFile);
    }

    // No open answer is queued, so the dialog is shown once and cancelled. Spiral mode, the name
    // and the step count all stay.
    void openCancelledChangesNothing() {
        MivonsShownAfterSteps();
        Sim.SpiralMode = true;
        form_->Open1Click();
        QCOMPARE(prompts_->openAsked, 1);
        QVERIFY(Sim.SpiralMode);
        QCOMPARE(Sim.ConfigName, std::string("/earlier/work.miv"));
        QCOMPARE(Sim.StepCount, 7);
        QVERIFY(prompts_->errors.isEmpty());
    }

    // The question comes once per change: typing, or a commentary file that differs.
    void commentaryQuestionOncePerChange() {
        // The exact text the scripted prompts record for this question: title, a bar, then the
        // message.
        const QString question = "Confirm|The text was changed. Save now?";
        // Nothing has been typed yet, so leaving the memo asks nothing.
        form_->CommentExit();
        QVERIFY(prompts_->confirmations.isEmpty());

        QTest::keyClicks(form_->Comment, "x");
        QVERIFY(form_->CommentChanged);
        // No answers the question; the second exit does not ask again, so exactly one entry is
        // expected.
        prompts_->confirmAnswers << false;
        form_->CommentExit();
        form_->CommentExit();
        QCOMPARE(prompts_->confirmations, QStringList{question});

        // Open loads a different commentary (the unsaved note is let go with No): leaving the
        // memo asks even without typing. Yes then writes nothing, since the text is the file's.
        WriteSeededConfig(Path("a.miv"), 2);
        WriteBytes(Path("a.txt"), "one\ntwo\r\nthree");
        prompts_->openAnswers << Path("a.miv");
        // Open asks about the note still in the memo before loading; answered No, this is the
        // second confirmation.
        prompts_->confirmAnswers << false;
        form_->Open1Click();
        QCOMPARE(prompts_->confirmations.size(), 2);
        // The loaded text differs from what the memo held, so leaving it asks. Yes writes nothing,
        // and the file keeps its \r\n bytes, as checked below.
        prompts_->confirmAnswers << true;
        form_->CommentExit();
        QCOMPARE(prompts_->confirmations.size(), 3);
        QVERIFY(prompts_->errors.isEmpty());
        QCOMPARE(FileBytes(Path("a.txt")), QByteArray("one\ntwo\r\nthree"));

        // The same commentary again is no change.
        prompts_->openAnswers << Path("a.miv");
        form_->Open1Click();
        form_->CommentExit();
        QCOMPARE(prompts_->confirmations.size(), 3);
    }

    void commentaryWriteFailures_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<bool>("makeDirectory");
        QTest::newRow("missing folder") << "gone/c.miv" << false;
        QTest::newRow("directory in the way") << "c.miv" << true;
    }
    // The commentary belongs beside the configuration as c.txt. The rows make that impossible,
    // either with a missing folder "gone" or with a folder named c.txt.
    void commentaryWriteFailures() {
        QFETCH(QString, config);
        QFETCH(bool, makeDirectory);
        if (makeDirectory) QVERIFY(QDir().mkdir(Path("c.txt")));
        // ConfigName holds the path in file-system encoding and is marked as backed by a file, so
        // leaving the memo writes beside it instead of asking for a name.
        Sim.ConfigName = QFile::encodeName(Path(config)).toStdString();
        Sim.ConfigNameHasFile = true;
        QTest::keyClicks(form_->Comment, "note");
        const QString text = form_->Comment->toPlainText();
        prompts_->confirmAnswers << true;
        form_->CommentExit();
        QCOMPARE(prompts_->errors.size(), 1);
        // A failed write leaves the memo's text as typed.
        QCOMPARE(form_->Comment->toPlainText(), text);
        // Not written, the change still counts: leaving the memo again asks again.
        QVERIFY(form_->CommentChanged);
        // No answer is queued for the second question; only the fact that it is asked is counted.
        form_->CommentExit();
        QCOMPARE(prompts_->confirmations.size(), 2);
        QCOMPARE(QString::fromStdString(Sim.ConfigName), Path(config));
        // The commentary write does not create the missing folder.
        QVERIFY(!QFile::exists(Path("gone")));
    }

    // A write that fails part-way (file size limit in a child process) leaves the old file whole.
    void failedWriteKeepsOldFile_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("commentary") << "commentary";
        QTest::newRow("Save") << "save";
        QTest::newRow("Save As") << "saveas";
    }
    // A child process runs the command under a 1000-byte file size limit, and the parent checks
    // the old file afterwards. The folder then holds only the start file and one target.
    void failedWriteKeepsOldFile() {
        QFETCH(QString, command);
        const QString config = Path("kept.miv");
        const QString target = command == "commentary" ? Path("kept.txt") : config;
        // The old contents: a short text for the commentary, or 3912 bytes of 'k', a record's
        // size, for the configuration. Neither matches what the command would write.
        const QByteArray old = command == "commentary" ? QByteArray("old commentary") : QByteArray(3912, 'k');
        WriteBytes(target, old);
        MivonsShownAfterSteps();
        Sim.ConfigName = QFile::encodeName(config).toStdString();
        // 20000 characters go far beyond the 1000-byte limit, so the commentary write fails
        // part-way; the 3912-byte record passes the limit as well.
        form_->Comment->setPlainText(QString(20000, 'c'));
        // Yes for the commentary question, and the config path for Save As; Save uses ConfigName,
        // which names the same file.
        prompts_->confirmAnswers << true;
        prompts_->saveAnswers << config;

        // The fork keeps the size limit in the child, so the parent and the test runner are not
        // limited.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // With the signal ignored, a write past the limit fails as a call the form can report,
            // instead of ending the process.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1000, 1000};
            setrlimit(RLIMIT_FSIZE, &limit);
            if (command == "commentary") form_->CommentExit();
            else if (command == "save") form_->Save1Click();
            else form_->Saveas1Click();
            // _exit ends the child without running destructors or exit handlers on the copied
            // window and test objects. The exit code tells whether exactly one error was reported.
            _exit(prompts_->errors.size() == 1 ? 0 : 1);
        }
        int status = 0;
        // Waits for the child, then requires a normal exit with code 0 before looking at the file.
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);  // the failure was reported
        QCOMPARE(FileBytes(target), old);
        // Two files are expected, the start file and the target; a temporary file left behind by
        // the failed write would make a third.
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no leftovers
    }

    // init leaves the spiral shown. In that state Save and Save As neither ask nor write, even
    // with a name set, and the start file stays empty.
    void saveAndSaveAsInSpiralModeDoNothing() {
        Sim.SpiralMode = true;
        Sim.ConfigName = QFile::encodeName(Path("s.miv")).toStdString();
        prompts_->saveAnswers << Path("t.miv");
        form_->Save1Click();
        form_->Saveas1Click();
        QCOMPARE(prompts_->saveAsked, 0);
        QVERIFY(prompts_->errors.isEmpty());
        QVERIFY(!QFile::exists(Path("s.miv")) && !QFile::exists(Path("t.miv")));
        QCOMPARE(StartFileText(), QString());
    }

    // A configuration backed by a file (from MivonsShownAfterSteps) is written to its name without
    // a dialog. A[48] is SetOldState's 548, the start file stays empty, and no commentary file
    // appears despite the memo text.
    void saveWritesOnlyTheConfiguration() {
        MivonsShownAfterSteps();
        const QString path = Path("current.miv");
        Sim.ConfigName = QFile::encodeName(path).toStdString();
        form_->Comment->setPlainText("not written");
        form_->Save1Click();
        QCOMPARE(prompts_->saveAsked, 0);
        QVERIFY(prompts_->errors.isEmpty());
        QVERIFY(SameBits(RecordOf(path).A[48], 548));
        QCOMPARE(StartFileText(), QString());
        QVERIFY(!QFile::exists(Path("current.txt")));
    }

    void saveAsAndZeroVelocities_data() {
        QTest::addColumn<bool>("zero");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("fails");
        QTest::newRow("Save As") << false << "as.miv" << false;
        QTest::newRow("Save As, directory in the way") << false << "dir" << true;
        QTest::newRow("Save As, missing folder") << false << "no/as.miv" << true;
        QTest::newRow("zero velocities") << true << "zero.miv" << false;
        QTest::newRow("zero velocities, missing folder") << true << "no/zero.miv" << true;
    }
    // Both commands ask for a name. The target "dir" is the folder made here, and the "no/"
    // targets lie in a folder that does not exist.
    void saveAsAndZeroVelocities() {
        QFETCH(bool, zero);
        QFETCH(QString, target);
        QFETCH(bool, fails);
        MivonsShownAfterSteps();
        Sim.Stopped = true;
        QVERIFY(QDir().mkdir(Path("dir")));
        // The start file names the old configuration, so a failed save can be seen to leave it.
        WriteBytes(startFile_, "/earlier/work.miv");
        const QString path = Path(target);
        prompts_->saveAnswers << path;
        if (zero) form_->Null00Click();
        else form_->Saveas1Click();
        QCOMPARE(prompts_->saveAsked, 1);
        // A failed save leaves the name and Save's target as they were.
        const QString named = fails ? QString("/earlier/work.miv") : path;
        QCOMPARE(QString::fromStdString(Sim.ConfigName), named);
        QCOMPARE(form_->FName->text(), named);
        QVERIFY(Sim.ConfigNameHasFile);
        if (fails) {
            QCOMPARE(prompts_->errors.size(), 1);
            QCOMPARE(StartFileText(), QString("/earlier/work.miv"));
        } else {
            QVERIFY(prompts_->errors.isEmpty());
            QCOMPARE(StartFileText(), path);
            const MivonFileRecord record = RecordOf(path);
            // A[7] is 500 + 7 from SetOldState. Zeroing writes V and W as 0, while Save As keeps
            // SetOldState's 3 and 5.
            QVERIFY(SameBits(record.A[7], 507));
            QVERIFY(SameBits(record.V[7], zero ? 0 : 3) && SameBits(record.W[48], zero ? 0 : 5));
        }
    }

    // Slot 9 is made not live to show that zeroing reaches every slot, live or not. No save answer
    // is queued, so the file dialog is cancelled and only memory changes.
    void zeroVelocitiesWithoutSaving() {
        MivonsShownAfterSteps();
        Sim.Stopped = true;
        Sim.Gravon[9] = 0;
        // Double-clicking the listing switches it to velocities: column 3 of slot 2 shows V, 3
        // before zeroing and 0 after.
        form_->MivonsTableDblClick();  // the listing shows velocities
        QCOMPARE(form_->ListingCellText(3, 2), QString("3"));
        form_->Null00Click();
        QCOMPARE(prompts_->saveAsked, 1);
        for (int i = 1; i <= MaxSlots; ++i) {
            QVERIFY(SameBits(Sim.V[i], 0) && SameBits(Sim.U[i], 0) && SameBits(Sim.W[i], 0));
            QVERIFY(SameBits(Sim.VNew[i], 0) && SameBits(Sim.UNew[i], 0) && SameBits(Sim.WNew[i], 0));
        }
        QCOMPARE(form_->ListingCellText(3, 2), QString("0"));
        QCOMPARE(form_->ListingCellText(5, 48), QString("0"));
        // After zeroing, the button reads "Yes Null" in dark red; the refused cases keep "0".
        QCOMPARE(form_->Null00->text(), QString("Yes Null"));
        QCOMPARE(form_->Null00->palette().color(QPalette::ButtonText), QColor(128, 0, 0));
        // Nothing was saved, so the name and the empty start file stay.
        QCOMPARE(Sim.ConfigName, std::string("/earlier/work.miv"));
        QCOMPARE(StartFileText(), QString());
    }

    void zeroVelocitiesRefused_data() {
        QTest::addColumn<bool>("spiral");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("spiral shown") << true << true;
        QTest::newRow("during a run") << false << false;
    }
    // Zeroing is refused both with the spiral shown (even while stopped) and during a run. Values,
    // the label and the save dialog all stay untouched.
    void zeroVelocitiesRefused() {
        QFETCH(bool, spiral);
        QFETCH(bool, stopped);
        MivonsShownAfterSteps();
        Sim.SpiralMode = spiral;
        Sim.Stopped = stopped;
        form_->Null00Click();
        QVERIFY(SameBits(Sim.V[1], 3) && SameBits(Sim.WNew[48], 5));
        QCOMPARE(prompts_->saveAsked, 0);
        QCOMPARE(form_->Null00->text(), QString("0"));
    }

    void mivons_data() {
        QTest::addColumn<QByteArray>("start");  // "-" for no start file
        QTest::addColumn<QString>("config");    // file the start file names: "good", "short", "missing"
        QTest::newRow("no start file") << QByteArray("-") << "";
        QTest::newRow("empty start file") << QByteArray() << "";
        QTest::newRow("good configuration") << QByteArray("name") << "good";
        QTest::newRow("missing configuration") << QByteArray("name") << "missing";
        QTest::newRow("short configuration") << QByteArray("name") << "short";
    }
    void mivons() {
        QFETCH(QByteArray, start);
        QFETCH(QString, config);
        MivonsShownAfterSteps();
        // The spiral keeps the table, the name and the step count, so Mivons below starts from the
        // old state.
        form_->Spiral1Click();
        QVERIFY(Sim.SpiralMode);
        QVERIFY(!form_->Go->isEnabled() && !form_->Null00->isEnabled());
        QCOMPARE(Sim.ConfigName, std::string("/earlier/work.miv"));  // the spiral leaves the table and name
        QCOMPARE(Sim.StepCount, 7);                                  // and the step count

        const QString configPath = Path("named.miv");
        if (config == "good") WriteSeededConfig(configPath, 4);
        if (config == "short") WriteBytes(configPath, QByteArray(100, '\1'));
        // "-" removes the start file, an empty value writes an empty one, and "name" writes the
        // path of named.miv, whose content depends on config.
        if (start == "-") QVERIFY(QFile::remove(startFile_));
        else WriteBytes(startFile_, start == "name" ? QFile::encodeName(configPath) : start);

        form_->Mivons1Click();

        QVERIFY(!Sim.SpiralMode);
        QVERIFY(form_->Go->isEnabled() && form_->Null00->isEnabled());
        // The mivons shown begin a history of their own, from step 0.
        QCOMPARE(Sim.StepCount, 0);
        QCOMPARE(form_->LTime->text(), QString("0"));
        QVERIFY(form_->History().Active());
        QCOMPARE(form_->History().Last(), 0);
        // Without a start file there is an information box and no error; the old configuration
        // stays, and the start file is not created.
        if (start == "-") {
            QCOMPARE(prompts_->informations, QStringList{"Information|The start File not found."});
            QVERIFY(SameBits(Sim.A[1], 501));
            QCOMPARE(Sim.ConfigName, std::string("/earlier/work.miv"));
            QVERIFY(!QFile::exists(startFile_));
            return;
        }
        QVERIFY(prompts_->informations.isEmpty());
        // An empty start file brings the built-in structure, named in both ConfigName and the name
        // box.
        if (start.isEmpty()) {
            QCOMPARE(Sim.ConfigName, std::string("This is a stabil structur of mivons"));
            QCOMPARE(form_->FName->text(), QString("This is a stabil structur of mivons"));
            QVERIFY(Sim.Gravon[1] && Sim.Gravon[4]);
            // A[5] is still SetOldState's 505, so the built-in figure sets only slots 1 to 4.
            QVERIFY(SameBits(Sim.A[5], 505));  // only slots 1..4 are the square
            QVERIFY(form_->ListingCellText(1, 1) != QString("501"));
            return;
        }
        // The start file's content is kept as StartName whatever the configuration turns out to
        // be.
        QCOMPARE(QString::fromStdString(Sim.StartName), configPath);
        // The name box says what is shown: the file read, the easy square in place of a file that
        // is not there, or the configuration it showed before when the file could not be read.
        if (config == "short") {
            QCOMPARE(Sim.ConfigName, std::string("/earlier/work.miv"));
            QCOMPARE(form_->FName->text(), QString("/earlier/work.miv"));
            QVERIFY(Sim.ConfigNameHasFile);
        } else {
            QCOMPARE(QString::fromStdString(Sim.ConfigName), configPath);
            QCOMPARE(form_->FName->text(), config == "good" ? configPath : QString("The easy square"));
            QCOMPARE(Sim.ConfigNameHasFile, config == "good");
        }
        if (config == "good") {
            QVERIFY(prompts_->errors.isEmpty());
            // Seed 4 gives A[1] = 5 and X[2] = 4 * 2 + 2 = 10, which reaches XNew and ViewX; slot
            // 20 is not live.
            QVERIFY(SameBits(Sim.A[1], 5) && SameBits(Sim.XNew[2], 10) && SameBits(Sim.ViewX[2], 10));
            QCOMPARE(Sim.Gravon[20], FlagByte(0));
            QCOMPARE(form_->ListingCellText(1, 1), QString("5"));
        } else if (config == "missing") {
            // The easy square replaces slots 1..4 silently; slots 5..48 stay as they were.
            QVERIFY(prompts_->errors.isEmpty());
            QVERIFY(!SameBits(Sim.A[1], 501));
            for (int i = 5; i <= MaxSlots; ++i)
                QVERIFY(SameBits(Sim.A[i], 500 + i) && SameBits(Sim.X[i], i) && Sim.Gravon[i]);
        } else {
            QCOMPARE(prompts_->errors, QStringList{"Read beyond end of file"});
            QVERIFY(SameBits(Sim.A[1], 501) && SameBits(Sim.A[48], 548));
        }
        // Mivons only reads the start file, in every row that has one.
        QCOMPARE(StartFileText(), configPath);  // never rewritten by this command
    }

    // Save writes to ConfigName only when the configuration in memory came from that file or went
    // to it; otherwise it asks for a name, as Save As does.
    void saveAsksWithoutAFileBehindTheName_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("written");  // the file Save writes without asking; "" when it asks
        QTest::newRow("Mivons, empty start file") << "mivons square" << "";
        QTest::newRow("start-up, short configuration") << "start short" << "";
        QTest::newRow("start-up, missing configuration") << "start missing" << "";
        QTest::newRow("Open, then a failed Save As") << "open good, save as failed" << "good.miv";
        QTest::newRow("start-up, readable configuration") << "start good" << "good.miv";
        QTest::newRow("Mivons, readable configuration") << "mivons good" << "good.miv";
        QTest::newRow("Open") << "open good" << "good.miv";
        QTest::newRow("Open, then a failed Open") << "open good, open short" << "good.miv";
        QTest::newRow("editor's OK") << "editor" << "made.miv";
        QTest::newRow("zero velocities saved") << "zero" << "zero.miv";
    }
    // Each row reaches a state through a different command, then presses Save with chosen.miv
    // queued. Rows with a written name expect Save to write there silently; the others expect it
    // to ask and write chosen.miv.
    void saveAsksWithoutAFileBehindTheName() {
        QFETCH(QString, before);
        QFETCH(QString, written);
        // A name written without a folder would land in the temporary folder, where the last check
        // looks for the built-in structure's name.
        QDir::setCurrent(dir_->path());  // where a bare name would land
        WriteSeededConfig(Path("good.miv"), 3);
        const QByteArray shortFile(3911, '\x05');
        WriteBytes(Path("short.miv"), shortFile);
        const QByteArray goodName = QFile::encodeName(Path("good.miv"));
        if (before == "mivons square") {
            form_->Mivons1Click();
        } else if (before == "start short") {
            Restart(QFile::encodeName(Path("short.miv")));
            // Starting on the short file reports the read error once; it is cleared so the Save
            // below must report nothing.
            QCOMPARE(prompts_->errors, QStringList{"Read beyond end of file"});
            prompts_->errors.clear();
        } else if (before == "start missing") {
            Restart(QFile::encodeName(Path("missing.miv")));
        } else if (before == "open good, save as failed") {
            prompts_->openAnswers << Path("good.miv");
            form_->Open1Click();
            // A Save As into a missing folder fails after the Open, so good.miv, which still has a
            // file behind it, stays the target.
            prompts_->saveAnswers << Path("no/such/folder.miv");
            form_->Saveas1Click();
            QCOMPARE(prompts_->errors.size(), 1);
            prompts_->errors.clear();
        } else if (before == "start good") {
            Restart(goodName);
        } else if (before == "mivons good") {
            WriteBytes(startFile_, goodName);
            form_->Mivons1Click();
        } else if (before.startsWith("open good")) {
            prompts_->openAnswers << Path("good.miv");
            form_->Open1Click();
            if (before.endsWith("open short")) {
                prompts_->openAnswers << Path("short.miv");
                form_->Open1Click();
                QCOMPARE(prompts_->errors, QStringList{"Read beyond end of file"});
                prompts_->errors.clear();
            }
        } else if (before == "editor") {
            // The editor's OK asks for a name, which is queued from inside the script just before
            // the click.
            prompts_->modalScript = [&](QDialog& dialog) {
                auto& editor = static_cast<TEditDlg&>(dialog);
                editor.FormPaint();
                prompts_->saveAnswers << Path("made.miv");
                editor.OKBtnClick();
                return int(QDialog::Accepted);
            };
            form_->New1Click();
        } else if (before == "zero") {
            // The zero row needs the stopped old state, since zeroing is refused with the spiral
            // shown or during a run.
            MivonsShownAfterSteps();
            Sim.Stopped = true;
            prompts_->saveAnswers << Path("zero.miv");
            form_->Null00Click();
        }
        QVERIFY(prompts_->errors.isEmpty());
        QVERIFY(!Sim.SpiralMode);
        const int askedBefore = prompts_->saveAsked;
        Sim.A[1] = 4242;  // a value that no file above holds
        // Earlier answers left unused are dropped, so the only one Save can receive is chosen.miv.
        prompts_->saveAnswers.clear();
        prompts_->saveAnswers << Path("chosen.miv");

        form_->Save1Click();

        QVERIFY(prompts_->errors.isEmpty());
        const QString target = written.isEmpty() ? Path("chosen.miv") : Path(written);
        // One extra save dialog when no file is expected, none otherwise.
        QCOMPARE(prompts_->saveAsked - askedBefore, written.isEmpty() ? 1 : 0);
        QVERIFY(SameBits(RecordOf(target).A[1], 4242));
        QCOMPARE(QFile::exists(Path("chosen.miv")), written.isEmpty());
        QCOMPARE(FileBytes(Path("short.miv")), shortFile);
        // Save creates neither the missing configuration named by the start file nor a file named
        // after the built-in structure.
        QVERIFY(!QFile::exists(Path("missing.miv")));
        QVERIFY(!QFile::exists(Path("This is a stabil structur of mivons")));
    }

    // A configuration saved as "cfg.txt" is its own commentary file: the commentary is refused,
    // and the question comes again the next time the memo is left.
    void commentaryNeverOverwritesItsConfiguration() {
        // cfg.txt is both the configuration and the name its commentary would get. The commentary
        // write is refused with an error naming the file, and the record's bytes stay exact.
        MivonsShownAfterSteps();
        const QString config = Path("cfg.txt");
        WriteSeededConfig(config, 5);
        const QByteArray record = FileBytes(config);
        Sim.ConfigName = QFile::encodeName(config).toStdString();
        TypeIntoMemo(" note");
        prompts_->confirmAnswers << true;
        form_->CommentExit();
        QCOMPARE(prompts_->errors.size(), 1);
        QVERIFY2(prompts_->errors.first().contains(config), qPrintable(prompts_->errors.first()));
        QCOMPARE(FileBytes(config), record);
        QVERIFY(form_->CommentChanged);
        // The change still counts after the refused write, so leaving the memo again asks a second
        // time and still writes nothing.
        form_->CommentExit();
        QCOMPARE(prompts_->confirmations.size(), 2);
        QCOMPARE(FileBytes(config), record);
    }

    // Open asks about an unsaved note before its file dialog, so that Yes saves it under the
    // configuration it was written for; Cancel stops the Open there.
    void openAsksAboutAnUnsavedNote_data() {
        QTest::addColumn<QString>("answer");  // "" nothing unsaved
        QTest::addColumn<bool>("dialogAnswered");
        QTest::addColumn<bool>("nextHasCommentary");
        QTest::newRow("Yes, next has a commentary") << "yes" << true << true;
        QTest::newRow("Yes, next has none") << "yes" << true << false;
        QTest::newRow("No, next has a commentary") << "no" << true << true;
        QTest::newRow("No, next has none") << "no" << true << false;
        QTest::newRow("nothing unsaved") << "" << true << true;
        QTest::newRow("No, open dialog cancelled") << "no" << false << true;
        QTest::newRow("Cancel") << "cancel" << true << true;
    }
    // Opens a.miv with its note first and may type into it, then opens b.miv while answering the
    // note question through the three-way answers queue.
    void openAsksAboutAnUnsavedNote() {
        QFETCH(QString, answer);
        QFETCH(bool, dialogAnswered);
        QFETCH(bool, nextHasCommentary);
        WriteSeededConfig(Path("a.miv"), 1);
        WriteBytes(Path("a.txt"), "note of a");
        WriteSeededConfig(Path("b.miv"), 2);
        if (nextHasCommentary) WriteBytes(Path("b.txt"), "note of b");
        prompts_->openAnswers << Path("a.miv");
        form_->Open1Click();
        QCOMPARE(form_->Comment->toPlainText(), QString("note of a"));
        // Without typing, the memo equals a.txt, so the "nothing unsaved" row expects no question.
        if (!answer.isEmpty()) TypeIntoMemo(", typed");
        const QString note = form_->Comment->toPlainText();
        // Without an open answer the file dialog is cancelled after the note question.
        if (dialogAnswered) prompts_->openAnswers << Path("b.miv");
        prompts_->answers << (answer == "yes"  ? Prompts::Answer::Yes
                              : answer == "no" ? Prompts::Answer::No
                                               : Prompts::Answer::Cancel);
        const int openAskedBefore = prompts_->openAsked;

        form_->Open1Click();

        QCOMPARE(prompts_->confirmations,
                 answer.isEmpty() ? QStringList{} : QStringList{"Confirm|The text was changed. Save now?"});
        // Cancel stops Open before its file dialog; any other answer leads to exactly one dialog.
        QCOMPARE(prompts_->openAsked - openAskedBefore, answer == "cancel" ? 0 : 1);
        QVERIFY(prompts_->errors.isEmpty());
        // Yes writes the typed note to a.txt, the commentary of the configuration it was written
        // on, before b.miv takes the name.
        QCOMPARE(FileBytes(Path("a.txt")), answer == "yes" ? note.toUtf8() : QByteArray("note of a"));
        // b.txt exists only in the rows that wrote it beforehand.
        QVERIFY(!QFile::exists(Path("b.txt")) || nextHasCommentary);
        if (answer == "cancel" || !dialogAnswered) {
            QCOMPARE(QString::fromStdString(Sim.ConfigName), Path("a.miv"));
            QCOMPARE(form_->Comment->toPlainText(), note);
            return;
        }
        QCOMPARE(QString::fromStdString(Sim.ConfigName), Path("b.miv"));
        // With no b.txt, the memo keeps the note it had.
        QCOMPARE(form_->Comment->toPlainText(), nextHasCommentary ? QString("note of b") : note);
    }

    // New, Mivons and a generated figure give the commentary another name: before that, an edited
    // note is offered for saving under the name it was written for. Cancel stops the command.
    void commandsThatRenameOfferTheNoteFirst_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("answer");
        for (const char* command : {"New", "Mivons", "Generate Figure"}) {
            QTest::addRow("%s, Yes", command) << command << int(Prompts::Answer::Yes);
            QTest::addRow("%s, No", command) << command << int(Prompts::Answer::No);
            QTest::addRow("%s, Cancel", command) << command << int(Prompts::Answer::Cancel);
        }
    }
    // a.miv (seed 1, A[1] = 2) is open with a typed note, and the start file names b.miv (seed 2,
    // A[1] = 3) for Mivons. The modal script accepts the editor with made.miv, or accepts the
    // figure dialog as it opens.
    void commandsThatRenameOfferTheNoteFirst() {
        QFETCH(QString, command);
        QFETCH(int, answer);
        WriteSeededConfig(Path("a.miv"), 1);
        WriteBytes(Path("a.txt"), "note of a");
        WriteSeededConfig(Path("b.miv"), 2);
        prompts_->openAnswers << Path("a.miv");
        form_->Open1Click();
        WriteBytes(startFile_, QFile::encodeName(Path("b.miv")));  // what Mivons goes back to
        TypeIntoMemo(", typed");
        const QString note = form_->Comment->toPlainText();
        // The answer is kept as an int in the data table and turned back into Prompts::Answer
        // here.
        prompts_->answers << Prompts::Answer(answer);
        prompts_->modalScript = [&](QDialog& dialog) {
            if (auto* editor = qobject_cast<TEditDlg*>(&dialog)) {
                editor->FormPaint();
                prompts_->saveAnswers << Path("made.miv");
                editor->OKBtnClick();
            }
            return int(QDialog::Accepted);
        };

        if (command == "New") form_->New1Click();
        else if (command == "Mivons") form_->Mivons1Click();
        else form_->GenerateFigure1Click();

        QCOMPARE(prompts_->confirmations, QStringList{"Confirm|The text was changed. Save now?"});
        QVERIFY(prompts_->errors.isEmpty());
        // Only Yes writes the note, and it goes to a.txt; in every case the memo still holds it
        // afterwards.
        QCOMPARE(FileBytes(Path("a.txt")), answer == int(Prompts::Answer::Yes) ? note.toUtf8() : QByteArray("note of a"));
        QCOMPARE(form_->Comment->toPlainText(), note);
        const bool ran = answer != int(Prompts::Answer::Cancel);
        // Mivons shows no modal dialog, while New shows the editor and Generate Figure its own
        // dialog, unless Cancel stopped the command.
        QCOMPARE(prompts_->modalShown.size(), ran && command != "Mivons" ? 1 : 0);
        QCOMPARE(Sim.ConfigName == QFile::encodeName(Path("a.miv")).toStdString(), !ran);
        // A[1] stays 2 after Cancel, and after New, whose editor saves the configuration it was
        // given. Mivons and Generate Figure are expected to leave another value.
        QCOMPARE(SameBits(Sim.A[1], 2), !ran || command == "New");
        // The note was saved under a.miv's name only: no other commentary appeared.
        QCOMPARE(QDir(dir_->path()).entryList({"*.txt"}), QStringList{"a.txt"});
    }

    // A figure has no file of its own: its commentary is never written beside a made-up name in the
    // working folder; the answer Yes saves it with the configuration, under the name Save As gives.
    void aFiguresCommentaryGoesWithItsFirstSaveAs_data() {
        QTest::addColumn<QString>("figure");
        QTest::newRow("the spiral at a first start") << "spiral";
        QTest::newRow("the easy square of Mivons") << "square";
        QTest::newRow("a generated figure") << "generated";
    }
    void aFiguresCommentaryGoesWithItsFirstSaveAs() {
        QFETCH(QString, figure);
        // A note written under a bare name would land here and appear in the file listings
        // compared below.
        QDir::setCurrent(dir_->path());
        if (figure == "spiral") {
            Restart("");
        } else if (figure == "square") {
            form_->Mivons1Click();
        } else {
            // The figure dialog is accepted as it opens, with its defaults.
            prompts_->modalScript = [](QDialog&) { return int(QDialog::Accepted); };
            form_->GenerateFigure1Click();
        }
        // Each way of reaching a figure leaves a name with no file behind it.
        QVERIFY(!Sim.ConfigNameHasFile);
        const QStringList before = QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden);
        TypeIntoMemo(" on the figure");
        const QString note = form_->Comment->toPlainText();

        // Yes, and the save dialog cancelled: nothing is written, and the question comes again.
        prompts_->confirmAnswers << true;
        // Yes is answered, and with no save answer queued the save dialog is cancelled.
        form_->CommentExit();
        QCOMPARE(prompts_->saveAsked, 1);
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), before);
        QVERIFY(form_->CommentChanged);

        // Yes, and a name: the configuration and its commentary under that name.
        prompts_->confirmAnswers << true;
        prompts_->saveAnswers << Path("figure.miv");
        // With a name given, the record and the commentary are written together under it, and the
        // name box follows.
        form_->CommentExit();
        QVERIFY(prompts_->errors.isEmpty());
        QCOMPARE(FileBytes(Path("figure.miv")).size(), qsizetype(RecordSize));
        QCOMPARE(FileBytes(Path("figure.txt")), note.toUtf8());
        QCOMPARE(form_->FName->text(), Path("figure.miv"));
        QVERIFY(!form_->CommentChanged);
        QStringList expected = before;
        expected << "figure.miv" << "figure.txt";
        // The start file is listed once, whether or not it was among the files before.
        if (!expected.contains("Start.048")) expected << "Start.048";
        expected.sort();
        // The sorted listing must match exactly, so no other file, such as one named after the
        // figure, appeared.
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
        // Leaving the memo again asks nothing: the note is saved.
        form_->CommentExit();
        // Two questions in all; the last exit found nothing unsaved.
        QCOMPARE(prompts_->confirmations.size(), 2);
    }

    // A failed save of the note stops the Open: the note and the configuration stay.
    void openKeepsTheNoteWhenItCannotBeSaved() {
        WriteSeededConfig(Path("a.miv"), 1);
        WriteSeededConfig(Path("b.miv"), 2);
        WriteBytes(Path("b.txt"), "note of b");
        prompts_->openAnswers << Path("a.miv");
        form_->Open1Click();
        // A folder where the commentary would go, made after Open so the first load still reads
        // the configuration.
        QVERIFY(QDir().mkdir(Path("a.txt")));  // a folder where the commentary would go
        TypeIntoMemo(" typed");
        const QString note = form_->Comment->toPlainText();
        prompts_->openAnswers << Path("b.miv");
        prompts_->confirmAnswers << true;
        // Yes is queued, and writing a.txt fails on the folder, so Open stops before reading
        // b.miv.
        form_->Open1Click();
        QCOMPARE(prompts_->errors.size(), 1);
        QCOMPARE(form_->Comment->toPlainText(), note);
        QCOMPARE(QString::fromStdString(Sim.ConfigName), Path("a.miv"));
        // Seed 1 gives A[1] = 2, the value of a.miv.
        QVERIFY(SameBits(Sim.A[1], 2));  // still the configuration of a.miv
    }

    void closeAsksAboutAnUnsavedNote_data() {
        QTest::addColumn<QString>("memo");   // "typed" or "as loaded"
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<bool>("closed");
        QTest::newRow("nothing unsaved") << "as loaded" << "" << false << true;
        QTest::newRow("No") << "typed" << "no" << false << true;
        QTest::newRow("Yes") << "typed" << "yes" << false << true;
        QTest::newRow("Yes, the save fails") << "typed" << "yes" << true << false;
    }
    // close() returns whether the window closed: it stays open only when the note was to be saved
    // and could not be.
    void closeAsksAboutAnUnsavedNote() {
        QFETCH(QString, memo);
        QFETCH(QString, answer);
        QFETCH(bool, saveFails);
        QFETCH(bool, closed);
        WriteSeededConfig(Path("a.miv"), 1);
        WriteBytes(Path("a.txt"), "note of a");
        prompts_->openAnswers << Path("a.miv");
        form_->Open1Click();
        form_->show();
        if (memo == "typed") TypeIntoMemo(" typed");
        if (saveFails) {
            // A folder replaces a.txt, so the answer Yes fails to write.
            QVERIFY(QFile::remove(Path("a.txt")));
            QVERIFY(QDir().mkdir(Path("a.txt")));
        }
        const QString note = form_->Comment->toPlainText();
        // The queued answer is used only when a question is asked.
        prompts_->confirmAnswers << (answer == "yes");

        QCOMPARE(form_->close(), closed);

        QCOMPARE(form_->isVisible(), !closed);
        QCOMPARE(prompts_->confirmations.size(), answer.isEmpty() ? 0 : 1);
        QCOMPARE(prompts_->errors.size(), saveFails ? 1 : 0);
        QCOMPARE(form_->Comment->toPlainText(), note);
        // The file is compared only when it is still a file.
        if (!saveFails)
            QCOMPARE(FileBytes(Path("a.txt")), answer == "yes" ? note.toUtf8() : QByteArray("note of a"));
    }

    // Older commentaries are in a Windows code page: shown as text, saved back in the same page.
    void commentaryKeepsItsCodePage_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("saved");
        // In the first two rows the saved bytes are the file's bytes with one byte added at the
        // end, so the line ending in the file is kept as it was.
        QTest::newRow("Windows-1251") << QByteArray::fromHex("c4e00d0ac4e0") << QString::fromUtf8("Да\nДа")
                                      << QString::fromUtf8("!") << QByteArray::fromHex("c4e00d0ac4e021");
        QTest::newRow("Windows-1250") << QByteArray::fromHex("a3f3649f0d0a")
                                      << QString::fromUtf8("Łódź\n") << QString::fromUtf8("ż")
                                      << QByteArray::fromHex("a3f3649f0d0abf");
        QTest::newRow("Windows-1251, then a letter it cannot hold")
            << QByteArray::fromHex("c4e0") << QString::fromUtf8("Да") << QString::fromUtf8("ż")
            << QString::fromUtf8("Даż").toUtf8();
    }
    // Each row holds the bytes of an old commentary, the text the memo should show, an addition to
    // type, and the bytes expected after saving. In the last row the added letter does not fit the
    // page, and the whole text is expected back as UTF-8.
    void commentaryKeepsItsCodePage() {
        QFETCH(QByteArray, file);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QByteArray, saved);
        WriteSeededConfig(Path("old.miv"), 1);
        WriteBytes(Path("old.txt"), file);
        prompts_->openAnswers << Path("old.miv");
        form_->Open1Click();
        QCOMPARE(form_->Comment->toPlainText(), shown);
        TypeIntoMemo(typed);
        prompts_->confirmAnswers << true;
        form_->CommentExit();
        QVERIFY(prompts_->errors.isEmpty());
        QCOMPARE(FileBytes(Path("old.txt")), saved);
    }

    // Commands that leave the mivons to be shown ask for a repaint, which comes at once: the
    // spiral does not stay on screen.
    void picturePaintedAfterCommandsThatDrawNothing_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("Mivons, no start file") << "mivons none";
        QTest::newRow("Mivons, missing configuration") << "mivons missing";
        QTest::newRow("Mivons, short configuration") << "mivons short";
        QTest::newRow("Open, short file") << "open short";
        QTest::newRow("Open, missing file") << "open missing";
    }
    void picturePaintedAfterCommandsThatDrawNothing() {
        QFETCH(QString, command);
        MivonsShownAfterSteps();
        // The window is shown and waited on until exposed, so that painting really happens.
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        form_->Spiral1Click();
        // Processing events lets the spiral paint before its picture is copied for comparison.
        QCoreApplication::processEvents();
        const QImage spiral = form_->Image().copy();
        WriteBytes(Path("short.miv"), QByteArray(100, '\0'));
        if (command == "mivons none") QVERIFY(QFile::remove(startFile_));
        if (command == "mivons missing") WriteBytes(startFile_, QFile::encodeName(Path("missing.miv")));
        if (command == "mivons short") WriteBytes(startFile_, QFile::encodeName(Path("short.miv")));
        if (command.startsWith("mivons")) {
            form_->Mivons1Click();
        } else {
            prompts_->openAnswers << Path(command.endsWith("short") ? "short.miv" : "missing.miv");
            form_->Open1Click();
        }
        QVERIFY(!Sim.SpiralMode);
        // Processing events lets the repaint the command asked for run; the picture must then
        // differ from the spiral.
        QCoreApplication::processEvents();
        const QImage painted = form_->Image().copy();
        QVERIFY(painted != spiral);
        // Drawing the mivons directly must give the same picture, so the repaint showed the mivons
        // and not some other image.
        form_->DrawMivonsNow();
        QCOMPARE(painted, form_->Image());
    }
};

// Creates the QApplication the widgets need and runs the private slots of the test class, each
// with its data rows.
QTEST_MAIN(TestFileCommands)
#include "test_filecommands.moc"

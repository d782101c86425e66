// The main window driven as a user drives it: start-up, picture, listing, dt box, Go/Stop.

#include <functional>
#include <memory>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "HeaderDrag.h"
#include "TestFiles.h"
#include "core/Global.h"
#include "core/RunLoop.h"
#include "persistence/ConfigFiles.h"
#include "persistence/MivonFileRecord.h"
#include "ui/AboutBox.h"
#include "ui/CaptionButton.h"
#include "ui/EditDlg.h"
#include "ui/ListingModel.h"
#include "ui/MainForm.h"
#include "ui/NumberBoxes.h"
#include "ui/Prompts.h"
#include "ui/TimelineBar.h"
#include "view/ViewState.h"
#include "Pixels.h"

namespace {

// Answers every prompt from a script and records what was shown; never blocks.
class ScriptedPrompts : public Prompts {
public:
    // This holds each message passed to Error after WithFullStop, so tests compare it with the
    // text as the error box would show it.
    QStringList errors;
    // Answers are taken front first, one per file dialog. An empty list gives a null QString, as a
    // cancelled dialog would.
    QStringList openAnswers, saveAnswers;
    QString OpenFileName(QWidget*) override { return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst(); }
    QString SaveFileName(QWidget*) override { return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst(); }
    // Every other prompt answers at once with a fixed reply: no export name, no count, Confirm
    // false, No, and a rejected modal. No test can block on a dialog.
    QString ExportFileName(QWidget*, const FileType&) override { return {}; }
    std::optional<int> AskCount(QWidget*, const QString&, const QString&, int, int, int) override { return {}; }
    void Error(QWidget*, const QString& message) override { errors << WithFullStop(message); }
    bool Confirm(QWidget*, const QString&, const QString&) override { return false; }
    Answer AskYesNoCancel(QWidget*, const QString&, const QString&) override { return Answer::No; }
    void Information(QWidget*, const QString&, const QString&) override {}
    int ShowModal(QDialog&) override { return QDialog::Rejected; }
};


// A configuration: slot k (1-based) live at the given place, with A = 5, B = 1.5.
struct PlacedMivon {
    // This is the 1-based index into the SimState arrays that this entry fills.
    int slot;
    Extended x, y, z;
    // Velocities default to rest, so most placed mivons start still.
    Extended v = 0, u = 0, w = 0;
    // This is written to Gravon. A false value gives a dead slot whose values are still stored.
    bool live = true;
};

// Builds a state from zero with SlotCount MaxSlots and gives each listed slot A = 5, B = 1.5 and
// its place and velocity. Unlisted slots stay zero and not live. AnnDistance is fixed at 0.05,
// while annOn and dt are stored as given. Returns true only when WriteConfigFile reports success.
bool WritePlacedConfig(const QString& path, const std::vector<PlacedMivon>& mivons, bool annOn = false, Extended dt = 0.001L) {
    SimState state{};
    state.SlotCount = MaxSlots;
    state.AnnOn = annOn;
    state.Dt = dt;
    state.AnnDistance = 0.05L;
    for (const PlacedMivon& m : mivons) {
        state.Gravon[m.slot] = m.live;
        state.A[m.slot] = 5;
        state.B[m.slot] = 1.5L;
        state.X[m.slot] = m.x;
        state.Y[m.slot] = m.y;
        state.Z[m.slot] = m.z;
        state.V[m.slot] = m.v;
        state.U[m.slot] = m.u;
        state.W[m.slot] = m.w;
    }
    return WriteConfigFile(state, path.toStdString()).Ok();
}

// Truncates any existing file. Returns false when the file cannot be opened (for instance when the
// path is a folder), and true only when every byte was written.
bool WriteText(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(bytes) == bytes.size();
}

// n / 2 to the nearest integer, halves to the even neighbour.
int HalfEven(int n) {
    const int half = n / 2;
    // For n = 5, half is 2 (even), so 2.5 goes to 2. For n = 7, half is 3 (odd), so 3.5 goes to 4.
    // For n = 604, the result is exactly 302, the CenterX expected in windowFrame.
    return (n % 2 != 0 && half % 2 != 0) ? half + 1 : half;
}

int CountPixels(const QImage& image, QRgb value, QRect area) {
    // The area is clipped to the image first, so a rectangle reaching past an edge counts only its
    // inside part. QRect's right and bottom are inclusive, hence the <= in the loops.
    area = area.intersected(image.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += image.pixel(x, y) == value;
    return count;
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    // Being parented to the widget, the counter is destroyed with it. The filter is installed on
    // construction, so it counts paints from then on.
    explicit PaintCounter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    // Returns false so that every paint still reaches the widget; the filter only counts.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Whether the glyph has ink at grid point (x, y) of a 16 x 16 picture.
bool Inked(const QImage& glyph, int x, int y) {
    // The glyph is sampled on a 16 x 16 grid. For a 32-pixel icon, scale is 2 and grid point (3,
    // 8) reads pixel (6, 16). Alpha above 96 counts as ink.
    const int scale = glyph.width() / 16;
    return qAlpha(glyph.pixel(x * scale, y * scale)) > 96;
}

}  // namespace

class MainFormTest : public QObject {
    Q_OBJECT

private:
    // This is recreated in init for every test, so each test starts with an empty folder and no
    // start file.
    std::unique_ptr<QTemporaryDir> dir_;
    // This is reassigned in init, so answers and errors never carry from one test to the next.
    ScriptedPrompts prompts_;
    std::unique_ptr<TMainForm> form_;
    // The watchdog in Open sets this, and cleanup fails the test when it is set.
    bool runaway_ = false;
    // A run beyond this count went astray.
    qint64 runawayCount_ = 100000;

    QString Path(const QString& name) const { return dir_->filePath(name); }
    // The start file lives in a config folder that may not exist yet; several tests check that the
    // form creates it.
    QString StartPath() const { return Path(QStringLiteral("config/Start.048")); }

    void WriteStartFile(const QByteArray& content) {
        // The folder is made first because WriteText does not create folders. The content's first
        // line names the configuration.
        QDir().mkpath(Path(QStringLiteral("config")));
        QVERIFY(WriteText(StartPath(), content));
    }

    // The window as the program creates it, shown; with a configuration named on the command line.
    TMainForm& Open(const QString& namedConfiguration = {}) {
        // Sim and View are globals, so they are reset here before each window is built.
        Sim = SimState{};
        View = ViewState{};
        form_ = std::make_unique<TMainForm>(prompts_, StartPath(), namedConfiguration);
        // A run whose stop went astray is ended here rather than hanging the test.
        auto* watchdog = new QTimer(form_.get());
        // An interval of 0 fires on every pass of the event loop, including the passes the run's
        // pump makes between steps.
        watchdog->setInterval(0);
        connect(watchdog, &QTimer::timeout, watchdog, [this] {
            // Once a run goes more than runawayCount_ steps, setting Stopped ends it, and the flag
            // makes cleanup report the failure.
            if (!Sim.Stopped && Sim.StepCount > runawayCount_) {
                runaway_ = true;
                Sim.Stopped = true;
            }
        });
        watchdog->start();
        form_->show();
        // This only warns. Tests that need an active window for keys or focus check again
        // themselves.
        if (!QTest::qWaitForWindowActive(form_.get())) qWarning("window not active");
        QApplication::processEvents();
        return *form_;
    }

    // A window on the easy square (the start file names a file that is not there).
    TMainForm& OpenEasySquare() {
        // A start file naming a file that is not there gives the easy square, as startUpOutcomes
        // row 2 shows (slots 1 to 4 live).
        WriteStartFile(Path(QStringLiteral("missing.miv")).toUtf8());
        return Open();
    }

    // Runs `action` from the run's event pump, once, after step `step`.
    void AtStep(StepNumber step, std::function<void()> action) {
        // The timer is parented to the form, so it dies with the form. Interval 0 lets it check
        // after every step the pump processes.
        auto* timer = new QTimer(form_.get());
        timer->setInterval(0);
        connect(timer, &QTimer::timeout, timer, [timer, step, action] {
            if (Sim.StepCount < step) return;
            // The timer is stopped before `action` runs, so the action fires only once even when
            // it pumps events itself, as a nested Go does.
            timer->stop();
            timer->deleteLater();
            action();
        });
        timer->start();
    }

    // Presses Go and lets the run stop itself (by Stop in the pump) after `steps` steps.
    void RunSteps(StepNumber steps) {
        // The Stop is scheduled before Go is clicked, because the Go click returns only when the
        // run has ended. The tests read StepCount right after it.
        AtStep(Sim.StepCount + steps, [this] { form_->Go->click(); });
        form_->Go->click();
    }

    template <typename T>
    T* Find(const char* name) {
        // Looks the child up by object name and returns null when there is none, which tests check
        // with QVERIFY2.
        return form_->findChild<T*>(QString::fromLatin1(name));
    }

private slots:
    // Exit and close tests hide the only window; without this the application would quit in the
    // middle of the test run.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init() {
        runaway_ = false;
        runawayCount_ = 100000;
        // The C locale makes the dt box use a full stop; dtBoxFilter sets its own locale per row.
        QLocale::setDefault(QLocale::c());
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        prompts_ = ScriptedPrompts{};
    }

    void cleanup() {
        // A run left behind by a failed test must not keep the next one waiting.
        if (form_ && form_->Running()) Sim.Stopped = true;
        form_.reset();
        dir_.reset();
        // Checked after the form is gone, so a runaway run fails its own test rather than a later
        // one.
        QVERIFY2(!runaway_, "a run did not stop");
    }

    // ------------------------------------------------------------------ start-up

    void startUpOutcomes_data() {
        // Start file codes: 0 means no start file, 1 an empty first line, 2 one naming a missing
        // file, 3 one naming cube.miv.
        QTest::addColumn<int>("startFile");  // 0 none, 1 empty first line, 2 names missing, 3 names file
        QTest::addColumn<bool>("commentary");
        QTest::addColumn<bool>("spiral");
        QTest::addColumn<QString>("fname");
        QTest::addColumn<QString>("comment");
        QTest::newRow("no start file") << 0 << false << true << "File Name" << "No Comment";
        QTest::newRow("empty first line") << 1 << false << true << "File Name" << "No Comment";
        QTest::newRow("names a missing file") << 2 << false << false << "The easy square" << "No Comment";
        // "<path>" stands for the configuration's own path, which is substituted at the comparison
        // of FName.
        QTest::newRow("names a file, with commentary") << 3 << true << false << "<path>" << "first\nsecond";
        QTest::newRow("names a file, no commentary") << 3 << false << false << "<path>" << "No Comment";
    }

    void startUpOutcomes() {
        QFETCH(int, startFile);
        QFETCH(bool, commentary);
        QFETCH(bool, spiral);
        QFETCH(QString, fname);
        QFETCH(QString, comment);
        const QString config = Path(QStringLiteral("cube.miv"));
        // An empty first line is handled like no start file, giving spiral mode, even though later
        // lines hold text.
        if (startFile == 1) WriteStartFile("\nsomething else");
        if (startFile == 2) WriteStartFile(Path(QStringLiteral("gone.miv")).toUtf8());
        if (startFile == 3) {
            // The file's own dt and annihilation distance give way to the start-up values.
            QVERIFY(WritePlacedConfig(config, {{1, 0.1L, 0, 0}, {2, -0.1L, 0, 0}}, true, 0.5L));
            WriteStartFile(config.toUtf8() + "\nsecond line is ignored");
        }
        // The commentary sits beside the configuration with the same base name and .txt. Its CRLF
        // line end is shown as a single line break.
        if (commentary) QVERIFY(WriteText(Path(QStringLiteral("cube.txt")), "first\r\nsecond"));

        TMainForm& form = Open();

        QVERIFY(prompts_.errors.isEmpty());
        QCOMPARE(Sim.SpiralMode, spiral);
        // Go stays disabled in spiral mode, since there are no mivons to run.
        QCOMPARE(form.Go->isEnabled(), !spiral);
        QCOMPARE(form.FName->text(), fname == "<path>" ? config : fname);
        QCOMPARE(form.Comment->toPlainText(), comment);
        QVERIFY(Sim.Stopped);
        QCOMPARE(Sim.StepCount, 0);
        QCOMPARE(Sim.SlotCount, MaxSlots);
        // Start-up values replace whatever a configuration file holds.
        QVERIFY(Sim.Dt == 0.0001L);
        QVERIFY(Sim.AnnDistance == 0.01L);
        QCOMPARE(form.EditDT->text(), QStringLiteral("0.0001"));
        QCOMPARE(form.LTime->text(), QStringLiteral("0"));
        // These are the view's start-up scale and step sizes, which later tests rely on (AngleStep
        // 0.01, ScaleStep 3, MoveStep 5).
        QVERIFY(View.Scale == 120 && View.AngleStep == 0.01L && View.ScaleStep == 3 && View.MoveStep == 5);
        switch (startFile) {
            case 0:
                // Created empty, folder and all.
                QVERIFY(QFile::exists(StartPath()));
                QCOMPARE(QFileInfo(StartPath()).size(), 0);
                QCOMPARE(QString::fromStdString(Sim.ConfigName), QStringLiteral("ZuvidoSpiral"));
                break;
            case 1:
                // "\nsomething else" is 1 + 14 = 15 bytes, so an unchanged size shows the file was
                // not rewritten.
                QCOMPARE(QFileInfo(StartPath()).size(), qint64(15));  // not rewritten
                QCOMPARE(QString::fromStdString(Sim.ConfigName), QStringLiteral("ZuvidoSpiral"));
                break;
            case 2:
                QCOMPARE(QString::fromStdString(Sim.ConfigName), Path(QStringLiteral("gone.miv")));
                // The easy square has slots 1 to 4 live and slot 5 dead.
                QVERIFY(Sim.Gravon[1] && Sim.Gravon[4] && !Sim.Gravon[5]);
                // Column 3, row 1 of the listing is slot 1's X.
                QCOMPARE(form.ListingCellText(3, 1), QStringLiteral("0.212"));
                break;
            case 3:
                QCOMPARE(QString::fromStdString(Sim.ConfigName), config);
                QVERIFY(Sim.AnnOn);
                QVERIFY(Sim.Gravon[1] && Sim.Gravon[2] && !Sim.Gravon[3]);
                // The place is loaded into all three copies (X, ViewX, XNew), so drawing and
                // stepping start from the file's values.
                QVERIFY(Sim.X[2] == -0.1L && Sim.ViewX[2] == -0.1L && Sim.XNew[2] == -0.1L);
                QCOMPARE(form.ListingCellText(3, 2), QStringLiteral("-0.1"));
                break;
        }
    }

    // A second start after a first one without start file behaves the same way.
    void secondStartWithoutConfiguration() {
        // The first start creates an empty start file. The second one reads that empty file and
        // must again give spiral mode with no error.
        Open();
        form_.reset();
        TMainForm& form = Open();
        QVERIFY(Sim.SpiralMode);
        QVERIFY(!form.Go->isEnabled());
        QCOMPARE(QFileInfo(StartPath()).size(), 0);
        QVERIFY(prompts_.errors.isEmpty());
    }

    void startUpAfterFileErrors_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("spiral");
        // An empty message means only the count of errors is checked, since the wording of a
        // failed folder creation is not fixed here.
        QTest::newRow("start file cannot be created") << 0 << "" << true;
        QTest::newRow("configuration too short") << 1 << "Read beyond end of file." << false;
    }

    // A reported file error leaves start-up complete, as for a missing file.
    void startUpAfterFileErrors() {
        QFETCH(int, fault);
        QFETCH(QString, message);
        QFETCH(bool, spiral);
        // A plain file named config makes creating the folder impossible.
        if (fault == 0) {
            // A plain file where the folder should be: fails for root too.
            QVERIFY(WriteText(Path(QStringLiteral("config")), "in the way"));
        } else {
            // Here the configuration is 3911 zero bytes, which the reader rejects with the
            // read-beyond-end message.
            QVERIFY(WriteText(Path(QStringLiteral("short.miv")), QByteArray(3911, '\0')));
            WriteStartFile(Path(QStringLiteral("short.miv")).toUtf8());
        }
        TMainForm& form = Open();
        QCOMPARE(prompts_.errors.size(), 1);
        if (!message.isEmpty()) QCOMPARE(prompts_.errors.first(), message);
        QCOMPARE(Sim.SpiralMode, spiral);
        QCOMPARE(form.Go->isEnabled(), !spiral);
        // After a failed read, the easy square is shown under its own name rather than the file's.
        if (!spiral) QCOMPARE(form.FName->text(), QStringLiteral("The easy square"));
        QVERIFY(Sim.Stopped);
        QVERIFY(Sim.Dt == 0.0001L);
        // The corner cell shows the annihilation flag, off for the easy square.
        QCOMPARE(form.ListingCellText(0, 0), QStringLiteral("=A= false"));
    }

    // A configuration named on the command line comes up exactly as if the start file named it,
    // and the start file is neither read nor written: left absent, or naming another file.
    void startUpWithNamedConfiguration_data() {
        QTest::addColumn<bool>("startFileNamesOther");
        QTest::addColumn<bool>("namedExists");
        // Each row combines whether the start file names another file with whether the named file
        // exists.
        QTest::newRow("no start file, named file read") << false << true;
        QTest::newRow("start file names another, named file read") << true << true;
        QTest::newRow("no start file, named file missing") << false << false;
        QTest::newRow("start file names another, named file missing") << true << false;
    }

    void startUpWithNamedConfiguration() {
        QFETCH(bool, startFileNamesOther);
        QFETCH(bool, namedExists);
        const QString named = Path(QStringLiteral("named.miv"));
        const QString other = Path(QStringLiteral("other.miv"));
        if (namedExists) {
            // The named file stores AnnOn true and dt 0.5, so a start that read it differs visibly
            // from the easy square.
            QVERIFY(WritePlacedConfig(named, {{1, 0.25L, 0.5L, -1}, {7, 2, 0, 0.125L}}, true, 0.5L));
            QVERIFY(WriteText(Path(QStringLiteral("named.txt")), "named note"));
        }
        // The other file holds only slot 3, so any reading of the start file would show a
        // different picture and record.
        QVERIFY(WritePlacedConfig(other, {{3, 9, 9, 9}}));
        QVERIFY(WriteText(Path(QStringLiteral("other.txt")), "other note"));

        // What a start through the start file shows.
        WriteStartFile(named.toUtf8());
        TMainForm& byStartFile = Open();
        // The reference snapshot comes from a start through the start file. The encoded record
        // captures the whole state, so any difference is caught in one comparison.
        SnapshotToRecord(Sim);
        const RecordBytes expectedRecord = EncodeRecord(Sim.FileRec);
        const std::string expectedConfigName = Sim.ConfigName;
        const QString expectedFName = byStartFile.FName->text();
        const QString expectedComment = byStartFile.Comment->toPlainText();
        const bool expectedSpiral = Sim.SpiralMode;
        const QString expectedCell = byStartFile.ListingCellText(3, 1);
        // The first window is destroyed before the second is built, since both share the global
        // Sim and View.
        form_.reset();

        // Removing the start file makes the named start the only source of the configuration; some
        // rows then put back one that names the other file.
        QVERIFY(QFile::remove(StartPath()));
        if (startFileNamesOther) WriteStartFile(other.toUtf8());
        TMainForm& form = Open(named);
        // A file named on the command line that is not there is said, with its name.
        QCOMPARE(prompts_.errors, namedExists ? QStringList{}
                                              : QStringList{QStringLiteral("The configuration '%1' could not be "
                                                                           "read: File not found.")
                                                                .arg(named)});
        // When the named file is missing, the reference start also met a missing file, so both
        // show the easy square.
        QCOMPARE(Sim.SpiralMode, expectedSpiral);
        QVERIFY(!Sim.SpiralMode);
        QVERIFY(form.Go->isEnabled());
        QCOMPARE(Sim.ConfigName, expectedConfigName);
        // The start name follows the named file, just as a start through the start file sets it.
        QCOMPARE(Sim.StartName, expectedConfigName);
        QCOMPARE(form.FName->text(), expectedFName);
        QCOMPARE(form.FName->text(), namedExists ? named : QStringLiteral("The easy square"));
        QCOMPARE(form.Comment->toPlainText(), expectedComment);
        QCOMPARE(form.Comment->toPlainText(), namedExists ? QStringLiteral("named note") : QStringLiteral("No Comment"));
        QCOMPARE(form.ListingCellText(3, 1), expectedCell);
        SnapshotToRecord(Sim);
        QVERIFY(EncodeRecord(Sim.FileRec) == expectedRecord);
        QVERIFY(Sim.Dt == 0.0001L && Sim.AnnDistance == 0.01L);
        // The start file is neither read nor written: its bytes are unchanged, or it stays absent.
        if (startFileNamesOther)
            QCOMPARE(FileBytes(StartPath()), other.toUtf8());
        else
            QVERIFY(!QFile::exists(StartPath()));
    }

    // A file named on the command line that cannot be shown is said, with its name and the reason,
    // and start-up goes on as for a start file naming a missing file.
    void startUpWithANamedFileThatCannotBeRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // Each row pairs how the named file is unusable with the reason expected in the error box,
        // before the full stop is added.
        QTest::newRow("missing") << "missing" << "File not found";
        QTest::newRow("a folder") << "folder" << "File access denied";
        QTest::newRow("short") << "short" << "Read beyond end of file";
    }

    void startUpWithANamedFileThatCannotBeRead() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString named = Path(QStringLiteral("named.miv"));
        // A folder at the configuration's path gives "File access denied" rather than "not found".
        if (kind == "folder") QVERIFY(QDir().mkdir(named));
        // Here 3911 bytes of value 1 are too short, as in the zero-byte case, and give the
        // read-beyond-end reason.
        if (kind == "short") QVERIFY(WriteText(named, QByteArray(3911, '\1')));
        TMainForm& form = Open(named);
        QCOMPARE(prompts_.errors,
                 QStringList{QStringLiteral("The configuration '%1' could not be read: %2.").arg(named, reason)});
        QVERIFY(!Sim.SpiralMode);
        QVERIFY(form.Go->isEnabled());
        QCOMPARE(form.FName->text(), QStringLiteral("The easy square"));
        // The easy square is loaded: slots 1 to 4 live, slot 5 dead.
        QVERIFY(Sim.Gravon[1] && Sim.Gravon[4] && !Sim.Gravon[5]);
        QVERIFY(Sim.Stopped);
        QVERIFY(Sim.Dt == 0.0001L);
    }

    // On a fresh account the program's folder does not exist yet; a start with a file named on the
    // command line makes it too, so that Open can record its file in the start file.
    void firstStartWithANamedFileMakesTheProgramsFolder() {
        const QString named = Path(QStringLiteral("named.miv"));
        const QString other = Path(QStringLiteral("other.miv"));
        QVERIFY(WritePlacedConfig(named, {{1, 0.25L, 0, 0}}));
        QVERIFY(WritePlacedConfig(other, {{2, 0.5L, 0, 0}}));
        // Nothing in the fresh folder creates config before the window does.
        QVERIFY(!QFileInfo::exists(Path(QStringLiteral("config"))));
        TMainForm& form = Open(named);
        QVERIFY(QFileInfo(Path(QStringLiteral("config"))).isDir());
        QVERIFY(!QFile::exists(StartPath()));  // a named file leaves the start file alone
        // OpenFileName gives this path to the Open command's file dialog.
        prompts_.openAnswers << other;
        form.Open1Click();
        QVERIFY(prompts_.errors.isEmpty());
        QCOMPARE(form.FName->text(), other);
        QVERIFY(Sim.Gravon[2] && !Sim.Gravon[1]);
        // Opening a file writes its path to the start file, with nothing after it.
        QCOMPARE(FileBytes(StartPath()), other.toUtf8());
    }

    // ------------------------------------------------------------------ window and controls

    void windowFrame() {
        TMainForm& form = Open();
        QCOMPARE(form.windowTitle(), QStringLiteral(" << The Kinetarium >>"));
        // The timeline bar is shown at the start, below Pan, in room of its own.
        QVERIFY(form.Timeline1->isChecked());
        QVERIFY(form.Bar()->isVisible());
        // With the bar shown, the frame is 604 x 431 plus the bar's height.
        QCOMPARE(form.frameGeometry().size(), QSize(604, 431 + TimelineBar::BarHeight));
        // The bar sits right below Pan (Pan's top plus its 182-pixel height), spans the whole
        // central widget and ends at its bottom.
        QCOMPARE(form.Bar()->geometry(), QRect(0, form.Pan->y() + 182, form.centralWidget()->width(),
                                               TimelineBar::BarHeight));
        QCOMPARE(form.Bar()->y() + TimelineBar::BarHeight, form.centralWidget()->height());
        const QRect panWithBar = form.Pan->geometry();
        // Without the bar the window is the form's own size, and the drawing area ends where Pan
        // begins; Pan is 182 high at the bottom, where it was.
        form.Timeline1->trigger();
        // QTRY waits, because the window system may apply the resize after the action returns.
        QTRY_COMPARE(form.frameGeometry().size(), QSize(604, 431));
        QVERIFY(form.Bar()->isHidden());
        QCOMPARE(form.Pan->geometry(), panWithBar);
        QCOMPARE(form.Pan->height(), 182);
        QCOMPARE(form.Pan->y() + 182, form.centralWidget()->height());
        QCOMPARE(form.Panel1->width(), 243);
        QCOMPARE(form.Panel1->x() + 243, form.Pan->width());
        // 302 is HalfEven(604), the middle of the window's width.
        QCOMPARE(View.CenterX, 302);
        // The drawing area ends where Pan begins, so the vertical centre is half of Pan's top.
        QCOMPARE(View.CenterY, HalfEven(form.Pan->y()));
        // The window's icon is the picture that the desktop entry's icon installs.
        const QImage installedIcon(QStringLiteral(KINETARIUM_ICON_48));
        // The icon path comes from the build (KINETARIUM_ICON_48), so the test fails if that file
        // cannot be loaded.
        QVERIFY(!installedIcon.isNull());
        // Both images are converted to the same format, so the comparison is pixel by pixel
        // whatever format each came in.
        QCOMPARE(form.windowIcon().pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 installedIcon.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }

    // The rectangles are in Panel1's coordinates; the test also requires each control to be a
    // direct child of Panel1.
    void controlGeometry_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("Go") << "Go" << QRect(131, 140, 86, 29);
        QTest::newRow("EditDT") << "EditDT" << QRect(144, 56, 49, 21);
        QTest::newRow("Null00") << "Null00" << QRect(200, 54, 25, 25);
        QTest::newRow("TrackBar") << "TrackBar" << QRect(114, 81, 119, 33);
        QTest::newRow("ShapeLime") << "ShapeLime" << QRect(150, 113, 19, 21);
        QTest::newRow("ShapeRed") << "ShapeRed" << QRect(174, 113, 19, 21);
        QTest::newRow("ShowList") << "ShowList" << QRect(120, 32, 89, 17);
        QTest::newRow("MivBack") << "MivBack" << QRect(12, 107, 37, 22);
        QTest::newRow("MivStop") << "MivStop" << QRect(60, 131, 23, 22);
        QTest::newRow("MivPsi1") << "MivPsi1" << QRect(84, 155, 23, 22);
        QTest::newRow("RadioGroup1") << "RadioGroup1" << QRect(8, 0, 105, 105);
    }

    // Positions within Panel1, where the layout puts them.
    void controlGeometry() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        Open();
        // Found by object name anywhere under the form; the parent check that follows then pins it
        // to Panel1.
        auto* control = form_->findChild<QWidget*>(name);
        QVERIFY(control);
        QCOMPARE(control->parentWidget(), form_->Panel1);
        QCOMPARE(control->geometry(), geometry);
    }

    void controlsAtStart() {
        TMainForm& form = Open();
        // These buttons take no focus, so a click leaves the focus where it was, for example in
        // the dt box.
        for (const char* name : {"MivBack", "MivTeta", "MivPsi", "MivPhi", "MivStop", "MivPhi1", "MivForvard",
                                 "MivTeta1", "MivPsi1", "Null00"}) {
            auto* button = Find<QPushButton>(name);
            QVERIFY2(button, name);
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        }
        QVERIFY(form.EGravons->isChecked());
        QVERIFY(form.ShowList->isChecked());
        QCOMPARE(form.PageControl->currentWidget(), form.TabSheet1);
        // The bar shows position 5 at start; trackBar shows that the start-up steps still hold
        // until it moves.
        QCOMPARE(form.TrackBar->value(), 5);
        QCOMPARE(form.Go->text(), QStringLiteral("Go"));
        QVERIFY(form.Go->isDefault());
        QCOMPARE(form.ShapeLime->Color(), QColor(0, 255, 0));
        QCOMPARE(form.ShapeRed->Color(), QColor(128, 0, 0));
        QCOMPARE(form.Null00->toolTip(), QStringLiteral("Make null of velocity"));
        QCOMPARE(form.TrackBar->toolTip(), QStringLiteral("Amplitude"));
    }

    // An empty QKeySequence means the action must have no shortcut at all.
    void menuShortcuts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("New1") << "New1" << QKeySequence(Qt::Key_F2);
        QTest::newRow("Open1") << "Open1" << QKeySequence(Qt::Key_F3);
        QTest::newRow("Save1") << "Save1" << QKeySequence(Qt::CTRL | Qt::Key_S);
        QTest::newRow("Saveas1") << "Saveas1" << QKeySequence();
        QTest::newRow("Exit1") << "Exit1" << QKeySequence(Qt::ALT | Qt::Key_X);
        QTest::newRow("Mivons1") << "Mivons1" << QKeySequence(Qt::Key_F5);
        QTest::newRow("Spiral1") << "Spiral1" << QKeySequence();
        QTest::newRow("ShowSpin") << "ShowSpin" << QKeySequence(Qt::Key_F6);
        QTest::newRow("ShowNumbersOfPoints") << "ShowNumbersOfPoints" << QKeySequence(Qt::Key_F7);
        QTest::newRow("MoveToCenter") << "MoveToCenter" << QKeySequence(Qt::Key_F8);
        QTest::newRow("Left1") << "Left1" << QKeySequence(Qt::CTRL | Qt::Key_Left);
        QTest::newRow("Down1") << "Down1" << QKeySequence(Qt::CTRL | Qt::Key_Down);
        QTest::newRow("Help1") << "Help1" << QKeySequence(Qt::Key_F1);
        QTest::newRow("RusHelp") << "RusHelp" << QKeySequence(Qt::CTRL | Qt::Key_F1);
        QTest::newRow("PolHelp") << "PolHelp" << QKeySequence(Qt::SHIFT | Qt::Key_F1);
        QTest::newRow("About1") << "About1" << QKeySequence();
        QTest::newRow("Images") << "Images" << QKeySequence();
        QTest::newRow("SaveTimelineAs1") << "SaveTimelineAs1" << QKeySequence();
        QTest::newRow("Timeline1") << "Timeline1" << QKeySequence();
        QTest::newRow("TimelineStart1") << "TimelineStart1" << QKeySequence(Qt::Key_Home);
        QTest::newRow("PreviousAnnihilation1") << "PreviousAnnihilation1" << QKeySequence(Qt::Key_PageUp);
        QTest::newRow("StepBack1") << "StepBack1" << QKeySequence(Qt::Key_Comma);
        QTest::newRow("StepForward1") << "StepForward1" << QKeySequence(Qt::Key_Period);
        QTest::newRow("NextAnnihilation1") << "NextAnnihilation1" << QKeySequence(Qt::Key_PageDown);
        QTest::newRow("TimelineEnd1") << "TimelineEnd1" << QKeySequence(Qt::Key_End);
    }

    void menuShortcuts() {
        QFETCH(QString, name);
        QFETCH(QKeySequence, keys);
        Open();
        auto* action = form_->findChild<QAction*>(name);
        QVERIFY(action);
        QCOMPARE(action->shortcut(), keys);
    }

    // ------------------------------------------------------------------ picture

    void easySquarePixels() {
        TMainForm& form = OpenEasySquare();
        const QImage& image = form.Image();
        const int cx = View.CenterX, cy = View.CenterY;
        // Each corner of the square is 0.212 * 120 / 2 = 12.72 pixels off the centre, which rounds
        // to 13.
        for (QPoint p : {QPoint(cx + 13, cy - 13), QPoint(cx + 13, cy + 13), QPoint(cx - 13, cy + 13),
                         QPoint(cx - 13, cy - 13)})
            QCOMPARE(image.pixel(p), LimePixel);
        // Exactly four lime pixels means nothing else is drawn in lime.
        QCOMPARE(CountPixels(image, LimePixel, image.rect()), 4);
        // What the window shows is the image.
        const QImage shown = form.Picture->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The grab is converted to RGB32 above, so its pixel can be compared with LimePixel.
        QCOMPARE(shown.pixel(cx + 13, cy - 13), LimePixel);
    }

    void freshSpiralPoints() {
        TMainForm& form = Open();
        const QImage& image = form.Image();
        const int cx = View.CenterX, cy = View.CenterY;
        // Only the x offset is printed on failure, which is enough to tell these four points
        // apart.
        for (QPoint offset : {QPoint(0, 0), QPoint(60, 0), QPoint(30, 52), QPoint(30, 17)})
            QVERIFY2(image.pixel(cx + offset.x(), cy + offset.y()) != BlackPixel, qPrintable(QString::number(offset.x())));
        // Spiral point 1 is at the centre and point 2 is 60 pixels to its right; points 4 and 5
        // share a pixel.
        QCOMPARE(View.ScreenX[1], cx);
        QCOMPARE(View.ScreenY[1], cy);
        QCOMPARE(View.ScreenX[2], cx + 60);
        QCOMPARE(View.ScreenX[4], View.ScreenX[5]);
        QCOMPARE(View.ScreenY[4], View.ScreenY[5]);
        // The image starts at the centre and extends to the right: nothing above-left of it.
        QCOMPARE(CountPixels(image, BlackPixel, QRect(0, 0, cx - 1, image.height())), (cx - 1) * image.height());
    }

    // Numbers sit 2 px right of and below a mivon, and exactly on a spiral point.
    void pointNumbers() {
        // The easy-square round runs first and writes the start file; the spiral round removes it,
        // so that Open falls back to the spiral.
        for (bool spiral : {false, true}) {
            if (spiral) {
                QVERIFY(QFile::remove(StartPath()));
                Open();
                QVERIFY(Sim.SpiralMode);
            } else {
                OpenEasySquare();
            }
            // F7 toggles ShowNumbers, and the menu action's check follows it.
            QTest::keyClick(form_.get(), Qt::Key_F7);
            QVERIFY(View.ShowNumbers);
            QVERIFY(form_->ShowNumbersOfPoints->isChecked());
            const QImage& image = form_->Image();
            const int slot = spiral ? 2 : 1;  // spiral point 2 lies alone on the right
            const int x = View.ScreenX[slot], y = View.ScreenY[slot];
            // Numbers are drawn 2 pixels right of and below a mivon, but right on a spiral point.
            const int offset = spiral ? 0 : 2;
            // The text's opaque box starts at the offset: black just inside its corner, lime digits in it.
            QVERIFY(CountPixels(image, LimePixel, QRect(x + offset, y + offset, 10, 14)) > 0);
            if (!spiral) {
                // The mivon's own pixel is still lime, and no lime lies above-right or below-left
                // of it, so the number is only to the lower right.
                QCOMPARE(image.pixel(x, y), LimePixel);
                QCOMPARE(CountPixels(image, LimePixel, QRect(x + 1, y - 10, 10, 10)), 0);
                QCOMPARE(CountPixels(image, LimePixel, QRect(x - 10, y + 1, 10, 10)), 0);
            }
            QTest::keyClick(form_.get(), Qt::Key_F7);
            QVERIFY(!View.ShowNumbers);
            // With numbers off, the spiral shows no lime pixels and the easy square shows only its
            // four points.
            QCOMPARE(CountPixels(form_->Image(), LimePixel, form_->Image().rect()), spiral ? 0 : 4);
        }
    }

    void turningButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("axis");  // 0 Teta, 1 Psi, 2 Phi
        QTest::addColumn<int>("sign");
        // The signs are not uniform: the Teta and Psi buttons turn negative and their "1" partners
        // positive, while Phi is the other way round.
        QTest::newRow("MivTeta") << "MivTeta" << 0 << -1;
        QTest::newRow("MivTeta1") << "MivTeta1" << 0 << 1;
        QTest::newRow("MivPsi") << "MivPsi" << 1 << -1;
        QTest::newRow("MivPsi1") << "MivPsi1" << 1 << 1;
        QTest::newRow("MivPhi") << "MivPhi" << 2 << 1;
        QTest::newRow("MivPhi1") << "MivPhi1" << 2 << -1;
    }

    // In mivons mode one press turns by exactly AngleStep about one axis and leaves no spin.
    void turningButtons() {
        QFETCH(QString, button);
        QFETCH(int, axis);
        QFETCH(int, sign);
        OpenEasySquare();
        // A fresh easy square has all three angles at 0, so each angle after one press is exactly
        // 0 or ±AngleStep.
        QTest::mouseClick(form_->findChild<QPushButton*>(button), Qt::LeftButton);
        const Extended angles[] = {View.Teta, View.Psi, View.Phi};
        for (int i = 0; i < 3; ++i) QVERIFY(angles[i] == (i == axis ? sign * 0.01L : 0));
        QVERIFY(View.DTeta == 0 && View.DPsi == 0 && View.DPhi == 0);
        // The opposite button turns it back exactly.
        const QString opposite = button.endsWith('1') ? button.chopped(1) : button + '1';
        // The opposite is the name with its trailing "1" dropped or added, for example MivPhi1
        // gives MivPhi.
        QTest::mouseClick(form_->findChild<QPushButton*>(opposite), Qt::LeftButton);
        // Adding and then subtracting the same Extended from 0 gives 0 exactly, so exact equality
        // is checked.
        QVERIFY(View.Teta == 0 && View.Psi == 0 && View.Phi == 0);
    }

    void leftDragTurnsMivons() {
        TMainForm& form = OpenEasySquare();
        QTest::mousePress(form.Picture, Qt::LeftButton, {}, QPoint(100, 50));
        QTest::mouseRelease(form.Picture, Qt::LeftButton, {}, QPoint(150, 70));
        // The drag moved 50 right and 20 down: Phi changes by -50 * 0.01 and Teta by +20 * 0.01.
        QVERIFY(View.Phi == 0 - 50 * 0.01L);
        QVERIFY(View.Teta == 0 + 20 * 0.01L);
        // ShowSpin is off, so the drag leaves no spin behind.
        QVERIFY(View.DTeta == 0 && View.DPhi == 0);
        // The picture was drawn with the new angles.
        QVERIFY(form.Image().pixel(View.ScreenX[1], View.ScreenY[1]) == LimePixel);
        // Slot 1 no longer sits at its unturned place (centre + 13, centre - 13).
        QVERIFY(View.ScreenX[1] != View.CenterX + 13 || View.ScreenY[1] != View.CenterY - 13);
    }

    void rightDragZooms() {
        TMainForm& form = OpenEasySquare();
        QTest::mousePress(form.Picture, Qt::RightButton, {}, QPoint(100, 60));
        QTest::mouseRelease(form.Picture, Qt::RightButton, {}, QPoint(100, 50));
        // The right drag moved up 10 pixels, so Scale grows by 10 * ScaleStep (3), from 120 to
        // 150.
        QVERIFY(View.Scale == 120 + 10 * 3);
    }

    // A drag in spiral mode with ShowSpin leaves the spin; drags add up; MivStop clears it.
    void spinLeftByDragInSpiralMode() {
        TMainForm& form = Open();
        QTest::keyClick(&form, Qt::Key_F6);
        QVERIFY(View.SpinOn);
        QTest::mousePress(form.Picture, Qt::LeftButton, {}, QPoint(100, 50));
        QTest::mouseRelease(form.Picture, Qt::LeftButton, {}, QPoint(100, 60));
        // A 10-pixel drag down leaves a spin of 10 * AngleStep on Teta.
        const Extended once = 0 + 10 * 0.01L;
        QVERIFY(View.DTeta == once);
        QTest::mousePress(form.Picture, Qt::LeftButton, {}, QPoint(100, 50));
        QTest::mouseRelease(form.Picture, Qt::LeftButton, {}, QPoint(100, 60));
        // A second identical drag adds to the spin rather than replacing it.
        QVERIFY(View.DTeta == once + 10 * 0.01L);
        QTest::mouseClick(form.MivStop, Qt::LeftButton);
        QVERIFY(View.DTeta == 0);
        // Without ShowSpin a drag leaves nothing behind.
        QTest::keyClick(&form, Qt::Key_F6);
        QVERIFY(!View.SpinOn);
        QTest::mousePress(form.Picture, Qt::LeftButton, {}, QPoint(100, 50));
        QTest::mouseRelease(form.Picture, Qt::LeftButton, {}, QPoint(100, 60));
        QVERIFY(View.DTeta == 0);
    }

    // A paint from the window system turns a spinning spiral once more; showing the program's
    // own drawing does not.
    void onlySystemPaintsTurnTheSpiral() {
        TMainForm& form = Open();
        // Slot 3's ViewZ shows whether the spiral was turned between two checks.
        const Extended z0 = Sim.ViewZ[3];
        View.DTeta = 0.1L;
        // The program's own update, even with events processed, must not apply the spin.
        form.Picture->ShowOwnDrawing();
        QApplication::processEvents();
        QVERIFY(Sim.ViewZ[3] == z0);
        // A synchronous repaint is delivered as a paint event, like one sent by the window system,
        // and it does apply the spin.
        form.Picture->repaint();  // as after the window was uncovered
        QVERIFY(Sim.ViewZ[3] != z0);
        const Extended turned = Sim.ViewZ[3];
        form.Picture->ShowOwnDrawing();
        QApplication::processEvents();
        QVERIFY(Sim.ViewZ[3] == turned);
    }

    // The 300 ms timer turns the spiral by the spin left behind, only while ShowSpin is on.
    void timerTurnsOnlyWithShowSpin() {
        TMainForm& form = Open();
        QCOMPARE(form.Timer->interval(), 300);
        QVERIFY(form.Timer->isActive());
        QTest::keyClick(&form, Qt::Key_F6);
        QTest::mousePress(form.Picture, Qt::LeftButton, {}, QPoint(100, 50));
        QTest::mouseRelease(form.Picture, Qt::LeftButton, {}, QPoint(100, 60));
        Extended z = Sim.ViewZ[3];
        // The slot is called directly instead of waiting 300 ms, so the test does not depend on
        // timing.
        form.TimerTimer();
        QVERIFY(Sim.ViewZ[3] != z);
        QTest::keyClick(&form, Qt::Key_F6);  // off: the spin stays, the timer stops turning
        QVERIFY(View.DTeta != 0);
        z = Sim.ViewZ[3];
        form.TimerTimer();
        QVERIFY(Sim.ViewZ[3] == z);
    }

    // A paint from the window system in mivons mode takes the start file's name back, redraws and
    // relists.
    void systemPaintInMivonsMode() {
        TMainForm& form = OpenEasySquare();
        // The name and slot 1's place are changed behind the form's back, to see what a system
        // paint restores and what it redraws.
        Sim.ConfigName = "renamed";
        Sim.X[1] = 0;
        Sim.ViewX[1] = 0;
        form.Picture->repaint();
        // The name is taken again from the start file, which names missing.miv.
        QCOMPARE(QString::fromStdString(Sim.ConfigName), Path(QStringLiteral("missing.miv")));
        QCOMPARE(form.ListingCellText(3, 1), QStringLiteral("0"));
        // The redraw uses the changed ViewX of 0, so slot 1 is now on the centre column and its
        // old pixel is black.
        QCOMPARE(form.Image().pixel(View.CenterX, View.CenterY - 13), LimePixel);
        QCOMPARE(form.Image().pixel(View.CenterX + 13, View.CenterY - 13), BlackPixel);
    }

    void errorBoxFullStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // A full stop is added only when the message lacks one, even after a closing quote.
        QTest::newRow("added") << "File not found" << "File not found.";
        QTest::newRow("not doubled") << "Read beyond end of file." << "Read beyond end of file.";
        QTest::newRow("quoted value") << "'1-3' is not a valid floating point value"
                                      << "'1-3' is not a valid floating point value.";
    }

    void errorBoxFullStop() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(WithFullStop(message), shown);
    }

    // MivBack from 120 with the start-up step: 111, 102, ..., 30, 21, then divided: 7, 7/3.
    void zoomButtons() {
        TMainForm& form = OpenEasySquare();
        std::vector<Extended> expected;
        // Eleven scales from 111 down to 21 in steps of 9, matching the comment above.
        for (int s = 111; s >= 21; s -= 9) expected.push_back(s);
        expected.push_back(7);
        // Computed in Extended, so it can be compared exactly with View.Scale.
        expected.push_back(7.0L / 3);
        for (const Extended scale : expected) {
            QTest::mouseClick(form.MivBack, Qt::LeftButton);
            QVERIFY2(View.Scale == scale, qPrintable(QString::number(double(View.Scale))));
        }
        // The picture follows: slot 1 is 0.212 * Scale / 2 pixels off the centre.
        QCOMPARE(View.ScreenX[1], View.CenterX);
        // At Scale 7/3, slot 1 is 0.212 * 7 / 3 / 2, about 0.25 pixels, off the centre, which
        // rounds onto the centre pixel.
        QCOMPARE(form.Image().pixel(View.CenterX, View.CenterY), LimePixel);
        QTest::keyClick(&form, Qt::Key_F8);
        // F8 (MoveToCenter) brings back the start scale and clears the shift.
        QVERIFY(View.Scale == 120 && View.ShiftX == 0 && View.ShiftY == 0);
        QCOMPARE(form.Image().pixel(View.CenterX + 13, View.CenterY - 13), LimePixel);
        QTest::mouseClick(form.MivForvard, Qt::LeftButton);
        // Zooming in from 120 adds 9.
        QVERIFY(View.Scale == 129);
        // Zoom out undoes it.
        QTest::mouseClick(form.MivBack, Qt::LeftButton);
        // Zooming out takes the same 9 back, exactly to 120.
        QVERIFY(View.Scale == 120);
        QCOMPARE(form.Image().pixel(View.CenterX + 13, View.CenterY - 13), LimePixel);
    }

    void trackBar_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("scale");
        // These are the ScaleStep values expected for bar positions 0 to 10.
        const double scales[] = {0.5, 1, 2, 3, 5, 7, 10, 15, 20, 30, 50};
        for (int p = 0; p <= 10; ++p) QTest::addRow("position %d", p) << p << scales[p];
    }

    void trackBar() {
        QFETCH(int, position);
        QFETCH(double, scale);
        TMainForm& form = OpenEasySquare();
        // Until the bar moves, the start-up steps hold although it shows position 5.
        QVERIFY(View.AngleStep == 0.01L && View.ScaleStep == 3);
        // The bar already shows 5, and setting a slider to its current value emits no change.
        // Moving to 4 first makes the change to 5 take effect.
        if (position == 5) form.TrackBar->setValue(4);
        form.TrackBar->setValue(position);
        // The nearest Extended to the decimal, not the nearest double.
        const Extended angles[] = {0.0005L, 0.001L, 0.002L, 0.003L, 0.005L, 0.01L, 0.05L, 0.1L, 0.5L, 1, 2};
        // The expected values are Extended literals, compared exactly.
        QVERIFY(View.AngleStep == angles[position]);
        QCOMPARE(double(View.ScaleStep), scale);
    }

    void ctrlArrowsShiftThePicture_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        // Each key shifts the picture by MoveStep, which is 5 pixels at start.
        QTest::newRow("left") << int(Qt::Key_Left) << -5 << 0;
        QTest::newRow("right") << int(Qt::Key_Right) << 5 << 0;
        QTest::newRow("up") << int(Qt::Key_Up) << 0 << -5;
        QTest::newRow("down") << int(Qt::Key_Down) << 0 << 5;
    }

    // The hidden Manager menu's shortcuts work, also while the dt box has the focus.
    void ctrlArrowsShiftThePicture() {
        QFETCH(int, key);
        QFETCH(int, dx);
        QFETCH(int, dy);
        TMainForm& form = OpenEasySquare();
        // Shortcuts need an active window, so the test fails early without one.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const int x = View.ScreenX[1], y = View.ScreenY[1];
        QTest::keyClick(&form, Qt::Key(key), Qt::ControlModifier);
        QVERIFY(View.ShiftX == dx && View.ShiftY == dy);
        QCOMPARE(View.ScreenX[1], x + dx);
        QCOMPARE(View.ScreenY[1], y + dy);
        QCOMPARE(form.Image().pixel(x + dx, y + dy), LimePixel);
        form.EditDT->setFocus();
        // The same key with the focus in the dt box must reach the shortcut and not be taken by
        // the line edit, so the shift doubles.
        QTest::keyClick(form.EditDT, Qt::Key(key), Qt::ControlModifier);
        QVERIFY(View.ShiftX == 2 * dx && View.ShiftY == 2 * dy);
    }

    void resizeLaysOutThePanel() {
        TMainForm& form = OpenEasySquare();
        form.resize(form.width() + 200, form.height() + 100);
        QApplication::processEvents();
        // The panel widths are derived from left. For example, if left were 556, sections would be
        // (556 - 30) / 6 = 87 with integer division.
        const int left = form.Panel1->x() - 5;
        QCOMPARE(form.Panel1->x() + 243, form.Pan->width());
        QCOMPARE(form.FName->width(), left + 3);
        QCOMPARE(form.Comment->width(), left + 3);
        QCOMPARE(form.Comment->height(), form.PageControl->height() - 29);
        QCOMPARE(form.PageControl->width(), left);
        QCOMPARE(form.MivonsTable->width(), left - 2);
        QCOMPARE(form.MivonsTable->horizontalHeader()->defaultSectionSize(), (left - 30) / 6);
        // The centre follows the frame width, halved with HalfEven.
        QCOMPARE(View.CenterX, HalfEven(form.frameGeometry().width()));
        QCOMPARE(form.Image().pixel(View.CenterX + 13, View.CenterY - 13), LimePixel);
        // Too narrow for the panel: widths stop at 0.
        form.resize(150, form.height());
        QApplication::processEvents();
        QCOMPARE(form.PageControl->width(), 0);
        QCOMPARE(form.MivonsTable->width(), 0);
        QCOMPARE(form.FName->width(), 0);
    }

    // ------------------------------------------------------------------ listing

    void listing() {
        const QString config = Path(QStringLiteral("two.miv"));
        // Slot 1 has velocities 3, 4, 5; slot 2 is dead but holds non-zero values; AnnOn true
        // makes the corner read "=A= true".
        QVERIFY(WritePlacedConfig(config, {{1, 0.25L, 0.5L, -1, 3, 4, 5}, {2, 7, 8, 9, 1, 1, 1, false}}, true));
        WriteStartFile(config.toUtf8());
        TMainForm& form = Open();
        QCOMPARE(form.ListingCellText(0, 0), QStringLiteral("=A= true"));
        const QStringList positionRow0 = {"A", "B", "X", "Y", "Z"};
        // Row 0 holds column headings, and column 0 holds slot numbers 1 to 48.
        for (int c = 1; c <= 5; ++c) QCOMPARE(form.ListingCellText(c, 0), positionRow0[c - 1]);
        for (int r = 1; r <= 48; ++r) QCOMPARE(form.ListingCellText(0, r), QString::number(r));
        const QStringList slot1 = {"5", "1.5", "0.25", "0.5", "-1"};
        for (int c = 1; c <= 5; ++c) QCOMPARE(form.ListingCellText(c, 1), slot1[c - 1]);
        // A dead slot shows only its number, though its values are not zero.
        for (int c = 1; c <= 5; ++c) QCOMPARE(form.ListingCellText(c, 2), QString());
        // The model is 0-based and has no heading row or column: model (0, 2) is listing cell (3,
        // 1), slot 1's X.
        QCOMPARE(form.MivonsTable->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
        QCOMPARE(form.MivonsTable->model()->index(0, 2).data().toString(), QStringLiteral("0.25"));

        // A double-click switches to the velocities and back.
        const QPoint cell = form.MivonsTable->visualRect(form.MivonsTable->model()->index(0, 0)).center();
        // A double-click anywhere in the grid toggles between places and velocities.
        QTest::mouseDClick(form.MivonsTable->viewport(), Qt::LeftButton, {}, cell);
        QVERIFY(form.ListVelocities);
        const QStringList velocityRow0 = {"A", "B", "u(x)", "u(y)", "u(z)"};
        for (int c = 1; c <= 5; ++c) QCOMPARE(form.ListingCellText(c, 0), velocityRow0[c - 1]);
        // In velocity mode, column 3 shows u(x), which is 3 for slot 1.
        QCOMPARE(form.ListingCellText(3, 1), QStringLiteral("3"));
        QCOMPARE(form.ListingCellText(5, 1), QStringLiteral("5"));
        QTest::mouseDClick(form.MivonsTable->viewport(), Qt::LeftButton, {}, cell);
        QVERIFY(!form.ListVelocities);
        QCOMPARE(form.ListingCellText(3, 0), QStringLiteral("X"));
        QCOMPARE(form.ListingCellText(3, 1), QStringLiteral("0.25"));

        // The corner follows AnnOn only at the next refresh.
        Sim.AnnOn = false;
        // The grid still shows the old corner until RefreshListing runs.
        QCOMPARE(form.ListingCellText(0, 0), QStringLiteral("=A= true"));
        form.RefreshListing();
        QCOMPARE(form.ListingCellText(0, 0), QStringLiteral("=A= false"));
    }

    // The grid shows the last refresh, never a newer state.
    void listingShowsLastRefresh() {
        TMainForm& form = OpenEasySquare();
        Sim.X[1] = 42;
        // The change to X has not been refreshed, so the old text 0.212 still shows.
        QCOMPARE(form.ListingCellText(3, 1), QStringLiteral("0.212"));
        form.RefreshListing();
        QCOMPARE(form.ListingCellText(3, 1), QStringLiteral("42"));
        Sim.Gravon[1] = false;
        form.RefreshListing();
        // After the refresh, a dead slot's cells are empty while its number in column 0 stays.
        QCOMPARE(form.ListingCellText(3, 1), QString());
        QCOMPARE(form.ListingCellText(0, 1), QStringLiteral("1"));
    }

    void listingCellsAndColumns_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::newRow("A") << 1 << 1 << "5";
        // -5/7 is shown to 15 significant digits.
        QTest::newRow("X, cut") << 3 << 1 << "-0.714285714285714";
        // 4.898979485566356 is rounded to 15 significant digits, so ...6356 becomes ...636.
        QTest::newRow("Z, cut") << 5 << 1 << "4.89897948556636";
        QTest::newRow("dead slot") << 3 << 2 << "";
    }

    // A cell's tool tip is its whole text; a column widens by dragging its header's edge, and a
    // resize of the window brings the columns back to the default width.
    void listingCellsAndColumns() {
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(QString, text);
        const QString config = Path(QStringLiteral("long.miv"));
        // Slot 1's X and Z give texts too long for the default column; slot 2 is dead so its cells
        // are blank.
        QVERIFY(WritePlacedConfig(config, {{1, -5.0L / 7, 0.125L, 4.898979485566356L}, {2, 1, 1, 1, 0, 0, 0, false}}));
        WriteStartFile(config.toUtf8());
        TMainForm& form = Open();
        QAbstractItemModel* model = form.MivonsTable->model();
        // Listing row and column are 1-based here, while the model index is 0-based.
        const QModelIndex cell = model->index(row - 1, column - 1);
        QCOMPARE(cell.data(Qt::DisplayRole).toString(), text);
        // The tool tip carries the same whole text, so the full value can be read whatever the
        // column width.
        QCOMPARE(cell.data(Qt::ToolTipRole).toString(), text);

        QHeaderView* header = form.MivonsTable->horizontalHeader();
        const int standard = header->defaultSectionSize();
        QCOMPARE(header->sectionSize(column - 1), standard);
        // For the long rows this confirms the text is wider than a default column, so they test
        // text that does not fit.
        if (text.size() > 8) QVERIFY(QFontMetrics(form.MivonsTable->font()).horizontalAdvance(text) > standard);
        // Widens the column by dragging its header edge 40 pixels.
        DragSectionEdge(header, column - 1, 40);
        QCOMPARE(header->sectionSize(column - 1), standard + 40);
        // A width change resets every one of the five columns to the new default section size.
        form.resize(form.width() + 12, form.height());
        QApplication::processEvents();
        const int resized = header->defaultSectionSize();
        for (int c = 0; c < 5; ++c) QCOMPARE(header->sectionSize(c), resized);
        // The same width as before is a reset too.
        DragSectionEdge(header, column - 1, 30);
        form.resize(form.width(), form.height() + 10);
        QApplication::processEvents();
        QCOMPARE(header->sectionSize(column - 1), resized);
    }

    // ------------------------------------------------------------------ dt box

    void dtBoxFilter_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("dt");
        // Rows give the locale, the keys typed, the text the box keeps, whether leaving the box
        // accepts it, and the Dt then expected. The letter in 1e-3 is dropped, which leaves "1-3"
        // and an error.
        QTest::newRow("letter discarded") << "C" << "1e-3" << "1-3" << false << 0.0;
        QTest::newRow("plus and space discarded") << "C" << "+2 5" << "25" << true << 25.0;
        QTest::newRow("full stop") << "C" << "0.5" << "0.5" << true << 0.5;
        QTest::newRow("comma in a full-stop locale") << "C" << "0,5" << "0,5" << false << 0.0;
        QTest::newRow("full stop in a comma locale") << "de" << "0.5" << "0.5" << false << 0.0;
        QTest::newRow("comma in a comma locale") << "de" << "0,5" << "0,5" << true << 0.5;
    }

    void dtBoxFilter() {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QString, inserted);
        QFETCH(bool, accepted);
        QFETCH(double, dt);
        // The locale is set before the form is built, and it decides which decimal separator is
        // valid.
        QLocale::setDefault(QLocale(locale));
        TMainForm& form = OpenEasySquare();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.EditDT->setFocus();
        form.EditDT->selectAll();
        // Backspace on the full selection empties the box before typing.
        QTest::keyClick(form.EditDT, Qt::Key_Backspace);
        QTest::keyClicks(form.EditDT, typed);
        QCOMPARE(form.EditDT->text(), inserted);
        const Extended before = Sim.Dt;
        // Moving the focus away is what makes the box apply its text to Dt.
        form.ShowList->setFocus();  // leave the box
        QApplication::processEvents();
        if (accepted) {
            QVERIFY(prompts_.errors.isEmpty());
            QCOMPARE(double(Sim.Dt), dt);
        } else {
            // A rejected text gives exactly one error, with the text quoted, and Dt keeps its
            // earlier value.
            QCOMPARE(prompts_.errors, QStringList{QStringLiteral("'%1' is not a valid floating point value.").arg(inserted)});
            QVERIFY(Sim.Dt == before);
            QCOMPARE(form.EditDT->text(), inserted);
        }
    }

    // Keys that type nothing move the cursor as usual; clipboard keys are discarded.
    void dtBoxEditingKeys() {
        TMainForm& form = OpenEasySquare();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.EditDT->setFocus();
        form.EditDT->setText(QStringLiteral("123"));
        form.EditDT->setCursorPosition(3);
        QTest::keyClick(form.EditDT, Qt::Key_Left);
        // Left moves the cursor between 2 and 3, so Backspace removes the 2, leaving "13".
        QTest::keyClick(form.EditDT, Qt::Key_Backspace);
        QCOMPARE(form.EditDT->text(), QStringLiteral("13"));
        QTest::keyClick(form.EditDT, Qt::Key_Home);
        // Home then Delete removes the leading 1, leaving "3".
        QTest::keyClick(form.EditDT, Qt::Key_Delete);
        QCOMPARE(form.EditDT->text(), QStringLiteral("3"));
        QApplication::clipboard()->setText(QStringLiteral("abc"));
        // The clipboard may be unavailable under some platforms, and then the paste check cannot
        // be made.
        if (QApplication::clipboard()->text() != QStringLiteral("abc")) QSKIP("no clipboard on this platform");
        // Paste is discarded, so "abc" never reaches the box.
        QTest::keyClick(form.EditDT, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form.EditDT->text(), QStringLiteral("3"));
    }

    // Enter in the dt box presses Go without leaving the box: the run uses the previous Dt.
    void enterInDtBoxPressesGo() {
        TMainForm& form = OpenEasySquare();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.EditDT->setFocus();
        form.EditDT->selectAll();
        QTest::keyClicks(form.EditDT, QStringLiteral("0.5"));
        std::optional<Extended> dtDuringRun;
        AtStep(2, [&] {
            dtDuringRun = Sim.Dt;
            form.Go->click();
        });
        // Return presses Go, the default button, while the box keeps the focus. Its text has not
        // been applied, so the run uses the start Dt 0.0001.
        QTest::keyClick(form.EditDT, Qt::Key_Return);
        QCOMPARE(Sim.StepCount, 2);
        QVERIFY(dtDuringRun && *dtDuringRun == 0.0001L);
        QVERIFY(form.EditDT->hasFocus());
        QVERIFY(prompts_.errors.isEmpty());
    }

    // ------------------------------------------------------------------ Go / Stop

    void runLooks() {
        TMainForm& form = OpenEasySquare();
        // Records the window's look from inside the run, to compare with its look after the run
        // stops.
        struct Look {
            QString go, null00;
            bool isDefault, isCancel, images, null00Enabled, stopped;
            QColor lime, red, null00Font;
        };
        std::optional<Look> running;
        // At step 3 the look is recorded and Stop is pressed from the same pump pass.
        AtStep(3, [&] {
            running = Look{form.Go->text(), form.Null00->text(), form.Go->isDefault(),
                           form.Go->property("cancel").toBool(), form.Images->isEnabled(),
                           form.Null00->isEnabled(), Sim.Stopped, form.ShapeLime->Color(),
                           form.ShapeRed->Color(), form.Null00->palette().color(QPalette::ButtonText)};
            form.Go->click();
        });
        // A caption set before the run shows that the run replaces it with "0".
        form.Null00->setText(QStringLiteral("Yes Null"));
        QTest::mouseClick(form.Go, Qt::LeftButton);
        QVERIFY(running);
        QCOMPARE(running->go, QStringLiteral("Stop"));
        QVERIFY(!running->isDefault);
        QVERIFY(running->isCancel);
        QCOMPARE(running->lime, QColor(0, 128, 0));
        QCOMPARE(running->red, QColor(255, 0, 0));
        QVERIFY(!running->images);
        QVERIFY(!running->null00Enabled);
        QCOMPARE(running->null00, QStringLiteral("0"));
        // During the run Null00's caption is drawn in dark red.
        QCOMPARE(running->null00Font, QColor(128, 0, 0));
        QVERIFY(!running->stopped);
        QCOMPARE(Sim.StepCount, 3);
        QCOMPARE(form.Go->text(), QStringLiteral("Go"));
        QVERIFY(form.Go->isDefault());
        QVERIFY(!form.Go->property("cancel").toBool());
        QCOMPARE(form.ShapeLime->Color(), QColor(0, 255, 0));
        QCOMPARE(form.ShapeRed->Color(), QColor(128, 0, 0));
        QVERIFY(form.Images->isEnabled());
        QVERIFY(form.Null00->isEnabled());
        QVERIFY(Sim.Stopped);
        // The moved mivons are drawn and listed as of the last step.
        QCOMPARE(form.ListingCellText(3, 1), NumberText(Sim.X[1]));
        QCOMPARE(form.Image().pixel(View.ScreenX[1], View.ScreenY[1]), LimePixel);
        // Go again continues the count.
        RunSteps(2);
        QCOMPARE(Sim.StepCount, 5);
    }

    void goGlyphs_data() {
        QTest::addColumn<bool>("running");
        QTest::addColumn<QList<QPoint>>("inked");
        QTest::addColumn<QList<QPoint>>("blank");
        // The points are 16 x 16 grid positions that must be inked or blank in the glyph.
        QTest::newRow("Go: a check mark") << false << QList<QPoint>{{3, 8}, {6, 11}, {10, 7}, {12, 5}}
                                          << QList<QPoint>{{3, 3}, {12, 12}, {3, 13}, {8, 2}};
        QTest::newRow("Stop: a cross") << true << QList<QPoint>{{4, 4}, {11, 11}, {11, 4}, {4, 11}, {8, 8}}
                                       << QList<QPoint>{{8, 2}, {2, 8}, {8, 13}, {13, 8}};
    }

    // Go carries a check mark and Stop a cross, each drawn for the button's own icon size.
    void goGlyphs() {
        QFETCH(bool, running);
        QFETCH(QList<QPoint>, inked);
        QFETCH(QList<QPoint>, blank);
        TMainForm& form = OpenEasySquare();
        QIcon icon;
        if (running) {
            // The Stop glyph exists only during a run, so the icon is read from inside the pump at
            // step 1.
            AtStep(1, [&] {
                icon = form.Go->icon();
                form.Go->click();
            });
            form.Go->click();
        } else {
            icon = form.Go->icon();
        }
        QVERIFY(!icon.isNull());
        // The icon must offer a pixmap at exactly the button's icon size, so it is not scaled from
        // another size.
        QVERIFY(icon.availableSizes().contains(form.Go->iconSize()));
        const QImage glyph = icon.pixmap(form.Go->iconSize()).toImage();
        QCOMPARE(glyph.size(), form.Go->iconSize());
        for (const QPoint p : inked) QVERIFY2(Inked(glyph, p.x(), p.y()), qPrintable(QStringLiteral("no ink at %1,%2").arg(p.x()).arg(p.y())));
        for (const QPoint p : blank) QVERIFY2(!Inked(glyph, p.x(), p.y()), qPrintable(QStringLiteral("ink at %1,%2").arg(p.x()).arg(p.y())));
    }

    void null00Caption_data() {
        QTest::addColumn<bool>("used");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<QString>("tip");
        QTest::newRow("at start") << false << "0" << false << "Make null of velocity";
        QTest::newRow("after use") << true << "Yes Null" << true << "Make null of velocity (Yes Null)";
    }

    // "Yes Null" cannot fit its 25 x 25 button in the button's face: it is broken into two lines
    // of a smaller face, and the tool tip adds the whole caption.
    void null00Caption() {
        QFETCH(bool, used);
        QFETCH(QString, caption);
        QFETCH(bool, reduced);
        QFETCH(QString, tip);
        TMainForm& form = OpenEasySquare();
        // Pressing Null00 changes its caption to "Yes Null".
        if (used) QTest::mouseClick(form.Null00, Qt::LeftButton);
        auto* button = qobject_cast<CaptionButton*>(form.Null00);
        QVERIFY(button);
        QCOMPARE(button->text(), caption);
        // The plain tool tip stays the same; ToolTipText is where the caption is added.
        QCOMPARE(button->toolTip(), QStringLiteral("Make null of velocity"));
        QCOMPARE(button->ToolTipText(), tip);
        const CaptionButton::CaptionForm shown = button->Form();
        QCOMPARE(shown.reduced, reduced);
        QCOMPARE(bool(shown.flags & Qt::TextWordWrap), reduced);
        // The font is bold, with at least 16 pixels unbroken and at least 8 when broken into two
        // lines.
        QVERIFY(shown.font.pixelSize() >= (reduced ? 8 : 16));
        QVERIFY(shown.font.bold());
        // Two lines of ink when broken: a blank band of rows between the words.
        const QImage face = button->grab().toImage();
        const QColor text = button->palette().color(QPalette::ButtonText);
        QList<int> inkRows;
        for (int y = 0; y < face.height(); ++y) {
            // Three columns on each side are skipped, so the button's frame is not counted as ink.
            for (int x = 3; x < face.width() - 3; ++x) {
                const QColor c = face.pixelColor(x, y);
                // A pixel within 120 of the text colour, summed over the three channels, counts as
                // ink. Each row is recorded once.
                if (qAbs(c.red() - text.red()) + qAbs(c.green() - text.green()) + qAbs(c.blue() - text.blue()) < 120) {
                    inkRows.append(y);
                    break;
                }
            }
        }
        QVERIFY(!inkRows.isEmpty());
        bool gap = false;
        // A jump of more than one between inked rows means a blank band, that is, two lines of
        // text.
        for (int i = 1; i < inkRows.size(); ++i) gap = gap || inkRows[i] > inkRows[i - 1] + 1;
        QCOMPARE(gap, reduced);
    }

    void dialogsOpenAtTheScreenCentre_data() {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("editor") << "editor";
        QTest::newRow("about box") << "about";
    }

    // Not over the main window, which is moved away from the centre here.
    void dialogsOpenAtTheScreenCentre() {
        QFETCH(QString, dialog);
        TMainForm& form = OpenEasySquare();
        // Moving the window to the corner makes the screen's centre differ from the window's.
        form.move(0, 0);
        QApplication::processEvents();
        std::unique_ptr<QDialog> shown;
        if (dialog == "editor")
            shown = std::make_unique<TEditDlg>(prompts_, StartPath(), &form);
        else
            shown = std::make_unique<TAboutBox>(&form);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        const QPoint centre = form.screen()->availableGeometry().center();
        const QPoint dialogCentre = shown->frameGeometry().center();
        // Up to 2 pixels of difference are allowed, for rounding of odd sizes.
        QVERIFY2((dialogCentre - centre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("centre at %1,%2, screen's at %3,%4").arg(dialogCentre.x()).arg(dialogCentre.y())
                                .arg(centre.x()).arg(centre.y())));
        // Shown again after being moved, it comes back to the centre.
        shown->hide();
        // Moved, hidden and shown again, the dialog must come back to the centre.
        shown->move(5, 5);
        shown->show();
        QVERIFY((shown->frameGeometry().center() - centre).manhattanLength() <= 2);
    }

    // A Stop delivered in a step's pump ends the run after that very step.
    void stopWithinOneStep_data() {
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("showList");
        QTest::newRow("1 step") << 1 << true;
        QTest::newRow("7 steps") << 7 << true;
        // With the listing off, its cells keep their pre-run text even after 40 steps.
        QTest::newRow("40 steps, no listing") << 40 << false;
    }

    void stopWithinOneStep() {
        QFETCH(int, steps);
        QFETCH(bool, showList);
        TMainForm& form = OpenEasySquare();
        form.ShowList->setChecked(showList);
        const QString listedBefore = form.ListingCellText(3, 1);
        RunSteps(steps);
        QCOMPARE(Sim.StepCount, steps);
        QCOMPARE(form.ListingCellText(3, 1), showList ? NumberText(Sim.X[1]) : listedBefore);
    }

    void lawFromRadioButtons() {
        TMainForm& form = OpenEasySquare();
        // AcceleratZero is chosen by its radio button, and SelectedLaw reports it.
        QTest::mouseClick(form.AcceleratZero, Qt::LeftButton);
        QCOMPARE(form.SelectedLaw(), LawKind::AcceleratZero);
        const Extended x = Sim.X[1], z = Sim.Z[1];
        RunSteps(3);
        // Free motion from rest: nothing moves.
        QVERIFY(Sim.X[1] == x && Sim.Z[1] == z);
        // Clicking SPGravons and then EGravons shows the law follows the last radio button
        // clicked.
        QTest::mouseClick(form.SPGravons, Qt::LeftButton);
        QCOMPARE(form.SelectedLaw(), LawKind::SPGravons);
        QTest::mouseClick(form.EGravons, Qt::LeftButton);
        RunSteps(1);
        // Under EGravons, one step moves slot 1 of the easy square.
        QVERIFY(Sim.X[1] != x);
    }

    void escapeStopsTheRun() {
        TMainForm& form = OpenEasySquare();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.EditDT->setFocus();
        // Esc typed into the dt box at step 4 must stop the run rather than be taken by the box.
        AtStep(4, [&] { QTest::keyClick(form.EditDT, Qt::Key_Escape); });
        QTest::mouseClick(form.Go, Qt::LeftButton);
        QCOMPARE(Sim.StepCount, 4);
        QVERIFY(Sim.Stopped);
    }

    void escapeStopsAtTheFirstPress_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("dt box") << "dt box";
        QTest::newRow("commentary") << "commentary";
        QTest::newRow("listing") << "listing";
        QTest::newRow("track bar") << "track bar";
        QTest::newRow("menu bar after a menu closed with Esc") << "menu bar";
        QTest::newRow("nothing") << "nothing";
    }

    // One Esc, as the window system delivers it to whatever has the focus, stops the run.
    void escapeStopsAtTheFirstPress() {
        QFETCH(QString, focus);
        TMainForm& form = OpenEasySquare();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        if (focus == "dt box") form.EditDT->setFocus();
        if (focus == "commentary") {
            form.PageControl->setCurrentWidget(form.TabSheet2);
            form.Comment->setFocus();
        }
        if (focus == "listing") form.MivonsTable->setFocus();
        if (focus == "track bar") form.TrackBar->setFocus();
        if (focus == "nothing" && QApplication::focusWidget()) QApplication::focusWidget()->clearFocus();
        if (focus == "menu bar") {
            // Clicking File on the menu bar opens its menu, and Esc closes it again.
            const QRect file = form.MainMenu->actionGeometry(form.File1->menuAction());
            QTest::mouseClick(form.MainMenu, Qt::LeftButton, {}, file.center());
            QTRY_VERIFY(form.File1->isVisible());
            QTest::keyClick(form.File1, Qt::Key_Escape);
            QTRY_VERIFY(!form.File1->isVisible());
            // The menu bar keeps the keyboard and would take the next Esc for itself.
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.MainMenu));
        }
        QApplication::processEvents();
        // A key sent to the window handle goes to whatever has the focus, as a real key press
        // does.
        AtStep(4, [&] { QTest::keyClick(form.windowHandle(), Qt::Key_Escape); });
        form.Go->click();
        QCOMPARE(Sim.StepCount, 4);
        QVERIFY(Sim.Stopped);
        QCOMPARE(form.Go->text(), QStringLiteral("Go"));
        // Stopped, Esc is no one's to take: it neither starts a run nor is eaten by the window.
        QTest::keyClick(form.windowHandle(), Qt::Key_Escape);
        QCOMPARE(Sim.StepCount, 4);
    }

    // Stop and a new Go in one pump: the new run runs inside the old one, and one Stop ends both.
    void nestedGo() {
        TMainForm& form = OpenEasySquare();
        // At step 2, Stop and then Go are clicked in one pump pass. The inner Stop is scheduled
        // for step 5 in between, and the outer timer has already stopped itself.
        AtStep(2, [&] {
            form.Go->click();  // Stop
            AtStep(5, [&] { form.Go->click(); });
            form.Go->click();  // Go again, inside the pump
        });
        form.Go->click();
        // The outer Go click returns only after the inner run ends at step 5; one Stop ended both.
        QCOMPARE(Sim.StepCount, 5);
        QVERIFY(Sim.Stopped);
        QVERIFY(!form.Running());
        QCOMPARE(form.Go->text(), QStringLiteral("Go"));
    }

    void timeLabel() {
        TMainForm& form = OpenEasySquare();
        RunSteps(3);
        // ShowTime is off at start, so the label stays at 0 through a run.
        QCOMPARE(form.LTime->text(), QStringLiteral("0"));  // ShowTime is off
        // Double-clicking the label toggles ShowTime.
        QTest::mouseDClick(form.LTime, Qt::LeftButton);
        QVERIFY(Sim.ShowTime);
        QCOMPARE(form.LTime->text(), QStringLiteral("0"));  // only the next step writes it
        RunSteps(2);
        // The steps continue from 3, so the label shows 5.
        QCOMPARE(form.LTime->text(), QStringLiteral("5"));
        // Switched on during a run, it follows from the next step on; off again, it freezes.
        QTest::mouseDClick(form.LTime, Qt::LeftButton);
        QVERIFY(!Sim.ShowTime);
        // Switched on at step 7, the label shows 8 after the next step; switched off there, it
        // stays at 8 when the run stops at 10.
        AtStep(7, [&] { QTest::mouseDClick(form.LTime, Qt::LeftButton); });
        AtStep(8, [&] {
            QCOMPARE(form.LTime->text(), QStringLiteral("8"));
            QTest::mouseDClick(form.LTime, Qt::LeftButton);
        });
        AtStep(10, [&] { form.Go->click(); });
        form.Go->click();
        QCOMPARE(form.LTime->text(), QStringLiteral("8"));
    }

    void timeLabelGrowsAndKeepsPace_data() {
        QTest::addColumn<qint64>("startCount");
        QTest::addColumn<int>("steps");
        // The rows start at 0, near nine digits, and 100 steps below the 32-bit limit, so the
        // label must grow and the count pass 2147483647.
        QTest::newRow("from 0") << qint64(0) << 300;
        QTest::newRow("to nine digits") << qint64(107771520 - 300) << 300;
        QTest::newRow("past 32 bits") << qint64(2147483647 - 100) << 300;
    }

    // During a run the label shows the count at the picture's pace, never more often than the
    // picture is shown (besides the first step after it was switched on, and the stop), and the
    // exact count when the run stops, in a label as wide as its text.
    void timeLabelGrowsAndKeepsPace() {
        QFETCH(qint64, startCount);
        QFETCH(int, steps);
        TMainForm& form = OpenEasySquare();
        QTest::mouseDClick(form.LTime, Qt::LeftButton);
        QVERIFY(Sim.ShowTime);
        // The count is set directly, and the watchdog's limit is moved along so the high start is
        // not taken for a runaway.
        Sim.StepCount = decltype(Sim.StepCount)(startCount);
        runawayCount_ = startCount + 100000;
        // The counter is owned by the picture widget and dies with the form.
        const PaintCounter* picturePaints = new PaintCounter(form.Picture);
        int labelChanges = 0;
        QString shown = form.LTime->text();
        auto* watcher = new QTimer(form_.get());
        watcher->setInterval(0);
        // Counts how often the label text changed between pump passes.
        connect(watcher, &QTimer::timeout, watcher, [&] {
            if (form.LTime->text() != shown) ++labelChanges;
            shown = form.LTime->text();
        });
        watcher->start();
        RunSteps(steps);
        watcher->stop();
        // A change made by the stop itself is counted too.
        if (form.LTime->text() != shown) ++labelChanges;
        const QString expected = QString::number(startCount + steps);
        QCOMPARE(form.LTime->text(), expected);
        // Two changes beyond the picture's paints are allowed: the first step after ShowTime was
        // switched on, and the stop.
        QVERIFY2(labelChanges <= picturePaints->paints + 2,
                 qPrintable(QStringLiteral("%1 label changes, %2 picture paints").arg(labelChanges).arg(picturePaints->paints)));
        // The label is wide enough for its full final text.
        QVERIFY(form.LTime->width() >= QFontMetrics(form.LTime->font()).horizontalAdvance(expected));
        // The label ends before the panel does.
        QVERIFY(form.LTime->geometry().right() < form.Panel1->width());
    }

    void exitDuringRun_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Exit") << false;
        QTest::newRow("close box") << true;
    }

    // A close during a run waits; the Stop then ends the program.
    void exitDuringRun() {
        QFETCH(bool, closeBox);
        TMainForm& form = OpenEasySquare();
        // At step 2 the window is asked to close, by the close box or by Exit.
        AtStep(2, [&] {
            if (closeBox) {
                form.close();
            } else {
                form.Exit1->trigger();
            }
        });
        bool visibleAfterClose = false;
        // Still visible at step 6 shows the close waited for the run; Stop then hides the window.
        AtStep(6, [&] {
            visibleAfterClose = form.isVisible();
            form.Go->click();
        });
        form.Go->click();
        QVERIFY(visibleAfterClose);
        // The close did not end the run early; it went on until the Stop at step 6.
        QCOMPARE(Sim.StepCount, 6);
        QVERIFY(!form.isVisible());
    }

    void exitWhenStopped() {
        TMainForm& form = OpenEasySquare();
        // With no run going, Exit hides the window at once.
        form.Exit1->trigger();
        QVERIFY(!form.isVisible());
    }

    // Two mivons at one place: the step is refused, one error box, the Stopped look, last good state.
    void refusedStep() {
        const QString config = Path(QStringLiteral("clash.miv"));
        // Slots 1 and 2 share the place 0.3, 0, 0, which makes the step fail.
        QVERIFY(WritePlacedConfig(config, {{1, 0.3L, 0, 0}, {2, 0.3L, 0, 0}, {3, -0.3L, 0, 0}}));
        WriteStartFile(config.toUtf8());
        TMainForm& form = Open();
        SimState copy = Sim;
        // The step is tried on a copy to get the expected fault and message without touching Sim.
        const auto fault = AdvanceOneStep(copy, LawKind::EGravons, 1);
        QVERIFY(fault);
        const SimState before = Sim;
        QTest::mouseClick(form.Go, Qt::LeftButton);
        // Exactly one error box, with the step's own message full-stopped.
        QCOMPARE(prompts_.errors, QStringList{WithFullStop(QString::fromStdString(fault->Message()))});
        QCOMPARE(Sim.StepCount, 0);
        QVERIFY(Sim.Stopped);
        QVERIFY(!form.Running());
        // Slot 3 keeps its place and its next-step values, so the refused step left no partial
        // change.
        QVERIFY(Sim.X[3] == before.X[3] && Sim.XNew[3] == before.XNew[3] && Sim.VNew[3] == before.VNew[3]);
        QCOMPARE(form.Go->text(), QStringLiteral("Go"));
        QVERIFY(form.Go->isDefault());
        QCOMPARE(form.ShapeLime->Color(), QColor(0, 255, 0));
        QCOMPARE(form.ShapeRed->Color(), QColor(128, 0, 0));
        QVERIFY(form.Images->isEnabled());
        QVERIFY(form.Null00->isEnabled());
    }
};

QTEST_MAIN(MainFormTest)
#include "test_mainform.moc"

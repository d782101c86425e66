// View > Generate Figure: the dialog's choices, its preview, OK and Cancel, and what the main
// window shows and saves afterwards.

#include <functional>
#include <memory>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "ScriptedDialogPrompts.h"
#include "TestFiles.h"
#include "core/Global.h"
#include "figures/FigureGenerator.h"
#include "persistence/MivonFileRecord.h"
#include "tests/ExactBits.h"
#include "ui/FigurePreview.h"
#include "ui/GenerateFigureDlg.h"
#include "ui/MainForm.h"
#include "view/ViewState.h"

namespace {

// Looks up a child widget of the dialog by type and object name; qFatal ends the whole test run
// when it is absent, so a renamed control fails loudly instead of being dereferenced as null.
template <typename T>
T* Control(QDialog& dialog, const char* name) {
    T* control = dialog.findChild<T*>(QString::fromLatin1(name));
    if (!control) qFatal("no control %s", name);
    return control;
}

// The figure box lists the shapes in this order.
enum FigureRow { SquareRow, RingRow, PolyhedronRow, LatticeRow, RandomRow };

// The configuration part of the state: what a figure may change.
struct Configuration {
    // A full copy of the state taken at construction, so later changes to the global Sim do not
    // reach it.
    SimState state;
    explicit Configuration(const SimState& sim) : state(sim) {}
    // Compares the eleven listed per-slot arrays with SameBits and then the scalar fields,
    // returning false at the first difference; fields left out of both lists, such as ViewY or
    // ViewZ, never affect the result.
    bool operator==(const Configuration& other) const {
        const SimState& a = state;
        const SimState& b = other.state;
        // Pointers to members let one loop cover every array; a field that a figure starts to
        // change must be added here or the comparison ignores it.
        for (const auto field : {&SimState::A, &SimState::B, &SimState::X, &SimState::Y, &SimState::Z, &SimState::V,
                                 &SimState::U, &SimState::W, &SimState::XNew, &SimState::VNew, &SimState::ViewX})
            if (!SameBits(a.*field, b.*field)) return false;
        return a.Gravon == b.Gravon && SameBits(a.Dt, b.Dt) && SameBits(a.AnnDistance, b.AnnDistance) &&
               a.AnnOn == b.AnnOn && a.StepCount == b.StepCount && a.ConfigName == b.ConfigName &&
               a.SpiralMode == b.SpiralMode;
    }
};

}  // namespace

// Every test gets a fresh temporary folder, scripted prompts and main form from init. The form is
// given the prompts object when it is built, so cleanup resets the form before the prompts.
class TestGenerateFigure : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // Answers the dialogs the form opens; the tests drive it through modalScript and saveAnswers,
    // and read errors and saveAsked.
    std::unique_ptr<ScriptedDialogPrompts> prompts_;
    std::unique_ptr<TMainForm> form_;
    // Written at init with an earlier file's path; comparing its bytes before and after shows
    // whether anything was saved, and after a save it holds the new file's path.
    QString startFile_;

    QString Path(const QString& name) const { return dir_->filePath(name); }
    // Lists only files, so a new file written by OK or Save shows up as a difference.
    QStringList FolderContents() const { return QDir(dir_->path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

    // Opens the dialog through the menu's handler; the script plays the user's part.
    void Generate(const std::function<int(QDialog&)>& script) {
        // The script is set before the handler runs; it is called when the form shows the dialog
        // modally, and its return value is taken as the dialog's result.
        prompts_->modalScript = script;
        form_->GenerateFigure1Click();
    }

    // The shape is set before the count because changing the shape puts the count back to that
    // shape's default, as the lattice step of previewFollowsTheChoices shows; the result is
    // Accepted only when OKBtnClick accepted the choices.
    static int ChooseAndPressOk(QDialog& dialog, FigureRow row, int count) {
        Control<QComboBox>(dialog, "FigureBox")->setCurrentIndex(row);
        Control<QSpinBox>(dialog, "CountBox")->setValue(count);
        // The dialog handed to the script by GenerateFigure1Click is a TGenerateFigureDlg, which
        // this cast relies on.
        auto* dlg = static_cast<TGenerateFigureDlg*>(&dialog);
        dlg->OKBtnClick();
        return dlg->result();
    }

private slots:
    void init() {
        // The C locale keeps decimal points as dots, so texts such as "0.0001" and "0.002" compare
        // exactly.
        QLocale::setDefault(QLocale::c());
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        startFile_ = Path("Start.048");
        WriteBytes(startFile_, "/somewhere/earlier.miv");
        // Sim and View are globals shared by all tests, so each test starts from
        // default-constructed values.
        Sim = SimState{};
        View = ViewState{};
        prompts_ = std::make_unique<ScriptedDialogPrompts>();
        form_ = std::make_unique<TMainForm>(*prompts_, startFile_);
        // Set after the form is built to look like earlier work: OK must keep the note and reset
        // the step count, which starts at 12. CommentChanged false marks the note as unmodified.
        form_->Comment->setPlainText("a note on the earlier work");
        form_->CommentChanged = false;
        Sim.StepCount = 12;
        form_->LTime->setText("12");
        // Cleared so that only errors raised by the test itself are counted.
        prompts_->errors.clear();
    }

    void cleanup() {
        form_.reset();
        prompts_.reset();
        dir_.reset();
    }

    // The items of the View menu after the separator that follows Move to center are the
    // program's own additions, and Generate Figure… comes first among them; the timeline's items
    // form a section of their own at the end.
    void menuItemOpensTheViewMenusLastSectionAfterASeparator() {
        // Requires a separator before Generate Figure… with Move to center just ahead of it,
        // another separator right before Timeline with at least one item between the two, and no
        // other separator after Generate Figure…. Its shortcut must be non-empty and shared by no
        // other action of the form.
        const QList<QAction*> items = form_->View1->actions();
        const qsizetype at = items.indexOf(form_->GenerateFigure1);
        const qsizetype timeline = items.indexOf(form_->Timeline1);
        QVERIFY(at >= 1);
        QVERIFY(items[at - 1]->isSeparator());
        QVERIFY(items[at - 2] == form_->MoveToCenter);
        QVERIFY(timeline > at + 1);
        QVERIFY(items[timeline - 1]->isSeparator());
        for (qsizetype i = at + 1; i < items.size(); ++i)
            if (i != timeline - 1) QVERIFY(!items[i]->isSeparator());
        QCOMPARE(form_->GenerateFigure1->text(), QString::fromUtf8("Generate Figure…"));
        const QKeySequence keys = form_->GenerateFigure1->shortcut();
        QVERIFY(!keys.isEmpty());
        for (const QAction* other : form_->findChildren<QAction*>())
            if (other != form_->GenerateFigure1) QVERIFY2(other->shortcut() != keys, qPrintable(other->objectName()));
    }

    // Each row pairs a shape with a count and the title the figure gets; for example the square
    // with 4 points is titled "The easy square".
    void okLoadsTheFigure_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("title");
        QTest::newRow("square") << int(SquareRow) << 4 << "The easy square";
        QTest::newRow("ring") << int(RingRow) << 7 << "Ring of 7";
        QTest::newRow("octahedron") << int(PolyhedronRow) << 6 << "Octahedron";
        QTest::newRow("lattice") << int(LatticeRow) << 27 << "Lattice of 27";
        QTest::newRow("random") << int(RandomRow) << 48 << "Random cloud of 48 (seed 1)";
    }
    void okLoadsTheFigure() {
        QFETCH(int, row);
        QFETCH(int, count);
        QFETCH(QString, title);
        // An earlier configuration in every slot.
        for (int k = 1; k <= MaxSlots; ++k) Sim.Gravon[k] = 1, Sim.A[k] = Sim.X[k] = 9;
        const QByteArray startBefore = FileBytes(startFile_);
        const QStringList filesBefore = FolderContents();

        Generate([&](QDialog& dialog) { return ChooseAndPressOk(dialog, FigureRow(row), count); });

        QVERIFY2(prompts_->errors.isEmpty(), qPrintable(prompts_->errors.join('|')));
        // The expected figure is built independently from the shape's defaults plus the chosen
        // count; a false return from GenerateFigure is treated as success.
        FigureOptions expected = DefaultFigureOptions(FigureShape(row));
        expected.count = count;
        SimState generated;
        QVERIFY(!GenerateFigure(generated, expected));
        for (int k = 1; k <= MaxSlots; ++k) {
            // A slot is occupied exactly when k <= count; with a ring of 7, slots 1 to 7 have a
            // nonzero Gravon and every later slot has zero.
            QCOMPARE(Sim.Gravon[k] != 0, k <= count);
            QVERIFY(SameBits(Sim.X[k], generated.X[k]) && SameBits(Sim.A[k], generated.A[k]));
            // The XNew and ViewZ copies must match the new X and Z, not the earlier configuration.
            QVERIFY(SameBits(Sim.XNew[k], Sim.X[k]) && SameBits(Sim.ViewZ[k], Sim.Z[k]));
        }
        QCOMPARE(QString::fromStdString(Sim.ConfigName), title);
        QCOMPARE(form_->FName->text(), title);
        QVERIFY(!Sim.SpiralMode);
        QVERIFY(form_->Go->isEnabled() && form_->Null00->isEnabled());
        // A new figure starts at step 0 with the default time step, shown as "0.0001".
        QCOMPARE(Sim.StepCount, 0);
        QCOMPARE(form_->LTime->text(), QString("0"));
        QCOMPARE(form_->EditDT->text(), QString("0.0001"));
        // Row 1 of the listing is filled up to column count and is empty just past it.
        QVERIFY(!form_->ListingCellText(1, count).isEmpty());
        if (count < MaxSlots) QVERIFY(form_->ListingCellText(1, count + 1).isEmpty());
        // Counts pure green pixels in the form's image; at least one shows that the figure was
        // drawn.
        int lit = 0;
        const QImage& image = form_->Image();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) lit += image.pixel(x, y) == qRgb(0, 255, 0);
        QVERIFY(lit >= 1);
        // Nothing written, the memo kept.
        QCOMPARE(FileBytes(startFile_), startBefore);
        QCOMPARE(FolderContents(), filesBefore);
        QCOMPARE(form_->Comment->toPlainText(), QString("a note on the earlier work"));
    }

    // A first OK with a lattice of 8 sets a known state; a cancelled opening with other edits must
    // leave the configuration and shown name alone; a third opening must show lattice and 8 again.
    void cancelChangesNothingAndForgetsTheEdits() {
        Generate([](QDialog& dialog) { return ChooseAndPressOk(dialog, LatticeRow, 8); });
        QCOMPARE(QString::fromStdString(Sim.ConfigName), QString("Lattice of 8"));
        const Configuration before(Sim);
        const QString nameShown = form_->FName->text();

        Generate([](QDialog& dialog) {
            Control<QComboBox>(dialog, "FigureBox")->setCurrentIndex(RandomRow);
            Control<QLineEdit>(dialog, "RadiusEdit")->setText("3");
            dialog.reject();
            return dialog.result();
        });
        QVERIFY(Configuration(Sim) == before);
        QCOMPARE(form_->FName->text(), nameShown);

        // The next opening shows the choices of the last OK, not the cancelled ones.
        int shownRow = -1, shownCount = -1;
        Generate([&](QDialog& dialog) {
            shownRow = Control<QComboBox>(dialog, "FigureBox")->currentIndex();
            shownCount = Control<QSpinBox>(dialog, "CountBox")->value();
            // Returning without touching any control makes this opening only a read of the initial
            // choices.
            return int(QDialog::Rejected);
        });
        QCOMPARE(shownRow, int(LatticeRow));
        QCOMPARE(shownCount, 8);
    }

    // Every editable control gets a value, and each one is mirrored in the expected options:
    // AlternateA with 4 and 6 gives aOdd 4 and aEven 6, and SpeedRadio with 0.5 gives
    // FigureMotion::Random at speed 0.5.
    void everyChoiceReachesTheFigure() {
        Generate([](QDialog& dialog) {
            Control<QComboBox>(dialog, "FigureBox")->setCurrentIndex(RandomRow);
            Control<QSpinBox>(dialog, "CountBox")->setValue(20);
            Control<QLineEdit>(dialog, "RadiusEdit")->setText("2");
            Control<QLineEdit>(dialog, "MinDistanceEdit")->setText("0.5");
            Control<QLineEdit>(dialog, "SeedEdit")->setText("77");
            Control<QLineEdit>(dialog, "AEdit")->setText("4");
            Control<QCheckBox>(dialog, "AlternateA")->setChecked(true);
            Control<QLineEdit>(dialog, "AEvenEdit")->setText("6");
            Control<QLineEdit>(dialog, "BEdit")->setText("0.75");
            Control<QRadioButton>(dialog, "SpeedRadio")->setChecked(true);
            Control<QLineEdit>(dialog, "SpeedEdit")->setText("0.5");
            Control<QLineEdit>(dialog, "DtEdit")->setText("0.002");
            Control<QLineEdit>(dialog, "AnnDistanceEdit")->setText("0.03");
            Control<QCheckBox>(dialog, "YesAnn")->setChecked(true);
            auto* dlg = static_cast<TGenerateFigureDlg*>(&dialog);
            dlg->OKBtnClick();
            return dlg->result();
        });
        QVERIFY2(prompts_->errors.isEmpty(), qPrintable(prompts_->errors.join('|')));
        FigureOptions expected = DefaultFigureOptions(FigureShape::Random);
        expected.count = 20, expected.radius = 2, expected.minDistance = 0.5L, expected.seed = 77;
        expected.aOdd = 4, expected.aEven = 6, expected.b = 0.75L;
        expected.motion = FigureMotion::Random, expected.speed = 0.5L;
        expected.dt = 0.002L, expected.annDistance = 0.03L, expected.annOn = true;
        SimState generated;
        QVERIFY(!GenerateFigure(generated, expected));
        for (const auto field : {&SimState::A, &SimState::B, &SimState::X, &SimState::Y, &SimState::Z, &SimState::V,
                                 &SimState::U, &SimState::W})
            QVERIFY(SameBits(Sim.*field, generated.*field));
        // Dt, AnnDistance and AnnOn are compared directly, and the listing's top-left cell must
        // read "=A= true" once YesAnn is checked.
        QVERIFY(SameBits(Sim.Dt, 0.002L) && SameBits(Sim.AnnDistance, 0.03L) && Sim.AnnOn == 1);
        QCOMPARE(form_->EditDT->text(), QString("0.002"));
        QCOMPARE(form_->ListingCellText(0, 0), QString("=A= true"));
    }

    // Each row sets one box of one shape to a refused value, with the start of the expected error
    // text.
    void okRefusesWhatMakesNoFigure_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("letters") << int(RingRow) << "RadiusEdit" << "abc"
                                 << "'abc' is not a valid floating point value";
        QTest::newRow("zero radius") << int(PolyhedronRow) << "RadiusEdit" << "0" << "the radius must be positive";
        QTest::newRow("zero spacing") << int(LatticeRow) << "SpacingEdit" << "0" << "the spacing must be positive";
        QTest::newRow("too dense") << int(RandomRow) << "MinDistanceEdit" << "1"
                                   << "only 7 of the 48 points fit in the ball at the minimum distance";
        QTest::newRow("seed beyond 64 bits") << int(RandomRow) << "SeedEdit" << "18446744073709551616"
                                             << "'18446744073709551616' is not a seed";
    }
    void okRefusesWhatMakesNoFigure() {
        QFETCH(int, row);
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, error);
        const Configuration before(Sim);
        int firstResult = -1;
        QString previewProblem;
        // The preview's problem is read before OK. The result is read between OK and reject: still
        // Rejected means the dialog stayed open after the error, and reject then closes it.
        Generate([&](QDialog& dialog) {
            Control<QComboBox>(dialog, "FigureBox")->setCurrentIndex(row);
            Control<QLineEdit>(dialog, qPrintable(box))->setText(text);
            previewProblem = Control<FigurePreview>(dialog, "Preview")->Problem();
            auto* dlg = static_cast<TGenerateFigureDlg*>(&dialog);
            dlg->OKBtnClick();
            firstResult = dlg->result();
            dlg->reject();
            return dlg->result();
        });
        QCOMPARE(firstResult, int(QDialog::Rejected));  // still open after the error
        // One refused OK raises exactly one error, and the configuration stays as it was.
        QCOMPARE(prompts_->errors.size(), 1);
        QVERIFY2(prompts_->errors.first().startsWith(error), qPrintable(prompts_->errors.first()));
        QVERIFY(!previewProblem.isEmpty());
        QVERIFY(Configuration(Sim) == before);
    }

    void previewFollowsTheChoices() {
        int ringPoints = -1, cubePoints = -1, latticePoints = -1;
        QString polyhedronProblem, title;
        // Each flag starts at the opposite of its expected value, so a step the script never
        // reaches fails its check.
        bool spacingForRing = true, radiusForLattice = true, seedAtRest = true, seedMoving = false;
        Generate([&](QDialog& dialog) {
            auto* figure = Control<QComboBox>(dialog, "FigureBox");
            auto* count = Control<QSpinBox>(dialog, "CountBox");
            auto* preview = Control<FigurePreview>(dialog, "Preview");
            // Ring of 9 gives 9 points with spacing disabled. The seed box is enabled only after
            // SpeedRadio is chosen. A polyhedron of 5 gives a problem, 8 gives a cube, and
            // switching to the lattice resets the count to its default of 27 with radius disabled.
            figure->setCurrentIndex(RingRow);
            count->setValue(9);
            ringPoints = preview->PointCount();
            spacingForRing = Control<QLineEdit>(dialog, "SpacingEdit")->isEnabled();
            seedAtRest = Control<QLineEdit>(dialog, "SeedEdit")->isEnabled();
            Control<QRadioButton>(dialog, "SpeedRadio")->setChecked(true);
            seedMoving = Control<QLineEdit>(dialog, "SeedEdit")->isEnabled();
            figure->setCurrentIndex(PolyhedronRow);
            count->setValue(5);
            polyhedronProblem = preview->Problem();
            count->setValue(8);
            cubePoints = preview->PointCount();
            title = Control<QLabel>(dialog, "TitleLabel")->text();
            figure->setCurrentIndex(LatticeRow);  // the count goes to the lattice's own default
            latticePoints = preview->PointCount();
            radiusForLattice = Control<QLineEdit>(dialog, "RadiusEdit")->isEnabled();
            return int(QDialog::Rejected);
        });
        QCOMPARE(ringPoints, 9);
        QVERIFY(!spacingForRing);
        QVERIFY(!seedAtRest);
        QVERIFY(seedMoving);
        QCOMPARE(polyhedronProblem, QString("a polyhedron has 4, 6, 8, 12 or 20 vertices"));
        QCOMPARE(cubePoints, 8);
        QCOMPARE(title, QString("Cube"));
        QCOMPARE(latticePoints, 27);
        QVERIFY(!radiusForLattice);
    }

    // With no file yet, Save asks for a name; the first time no answer is queued, so nothing is
    // written, not even a file named after the title. The queued path then gets one record of
    // RecordSize bytes and is stored in the start file, and the third Save asks nothing.
    void saveAsksForANameUntilTheFigureHasAFile() {
        Generate([](QDialog& dialog) { return ChooseAndPressOk(dialog, RingRow, 5); });
        const QByteArray startBefore = FileBytes(startFile_);

        form_->Save1Click();  // cancelled: nothing written
        QCOMPARE(prompts_->saveAsked, 1);
        QCOMPARE(FileBytes(startFile_), startBefore);
        QVERIFY(!QFile::exists(Path("Ring of 5")));

        const QString path = Path("ring.miv");
        prompts_->saveAnswers << path;
        form_->Save1Click();
        QCOMPARE(prompts_->saveAsked, 2);
        QCOMPARE(FileBytes(path).size(), qsizetype(RecordSize));
        QCOMPARE(QString::fromUtf8(FileBytes(startFile_)), path);

        form_->Save1Click();  // now it has a file: saved there without a question
        QCOMPARE(prompts_->saveAsked, 2);
        QVERIFY(prompts_->errors.isEmpty());
    }
};

// Builds the application and runs every private slot, with init before and cleanup after each.
QTEST_MAIN(TestGenerateFigure)
#include "test_generatefigure.moc"

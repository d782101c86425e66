/*
 * Runs the figure generator's dialog. Every box edit, the count and the toggles redraw the preview
 * through RefreshPreview, which reads the controls silently with ReadOptions and draws either what
 * MakeFigure makes or the reason it refuses. EnableBoxes follows the shape and the toggles.
 * ReadOptions lets a disabled box whose text cannot be read keep the value chosen_ holds. chosen_
 * is the state kept between openings: OK stores it only when the figure can be made, and any other
 * close puts it back into the controls.
 */
#include "ui/GenerateFigureDlg.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "core/NumberText.h"
#include "ui/NumberBoxes.h"
#include "ui/Prompts.h"
#include "ui_GenerateFigureDlg.h"

namespace {

// The figure box lists the shapes in the order of FigureShape.
FigureShape ShapeAt(int index) { return static_cast<FigureShape>(index); }

// Filters the keys of the numeric boxes as everywhere in the program.
class NumericKeys : public QObject {
public:
    using QObject::QObject;

protected:
    // Returns true, which swallows the key, only for key presses the shared rule discards; every
    // other event reaches the box.
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == QEvent::KeyPress && IsDiscardedNumericKey(static_cast<QKeyEvent*>(event));
    }
};

// Reads a box: silently, or with the program's error box for text that is not a number.
std::optional<Extended> ReadBox(const QLineEdit& box, bool report, Prompts& prompts, QWidget* parent) {
    // With report, a bad text raises the program's error box; otherwise the text is parsed
    // directly with the locale's decimal separator.
    if (report) return ReadNumberBox(box, prompts, parent);
    return TextToNumber(box.text().toStdString(), LocaleDecimalSeparator());
}

}  // namespace

// The dialog owns one NumericKeys filter, and every numeric box shares it. The final ShowOptions
// fills the controls from the ring's defaults and draws the first preview.
TGenerateFigureDlg::TGenerateFigureDlg(Prompts& prompts, QWidget* parent)
    : QDialog(parent), prompts_(prompts), form_(std::make_unique<Ui::GenerateFigureDlg>()),
      chosen_(DefaultFigureOptions(FigureShape::Ring)) {
    form_->setupUi(this);
    setObjectName(QStringLiteral("GenerateFigureDlg"));
    auto* keys = new NumericKeys(this);
    for (QLineEdit* box : {form_->RadiusEdit, form_->SpacingEdit, form_->MinDistanceEdit, form_->AEdit,
                           form_->AEvenEdit, form_->BEdit, form_->SpinEdit, form_->SpeedEdit, form_->DtEdit,
                           form_->AnnDistanceEdit}) {
        box->installEventFilter(keys);
        connect(box, &QLineEdit::textChanged, this, &TGenerateFigureDlg::RefreshPreview);
    }
    // The seed box takes digits only; whether they make a valid seed is left to SeedFromText when
    // the options are read.
    form_->SeedEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), form_->SeedEdit));
    connect(form_->SeedEdit, &QLineEdit::textChanged, this, &TGenerateFigureDlg::RefreshPreview);
    // A new shape also resets the count, so it goes to FigureChanged rather than straight to the
    // preview.
    connect(form_->FigureBox, &QComboBox::currentIndexChanged, this, &TGenerateFigureDlg::FigureChanged);
    connect(form_->CountBox, &QSpinBox::valueChanged, this, &TGenerateFigureDlg::RefreshPreview);
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(form_->AlternateA),
                                    static_cast<QAbstractButton*>(form_->RestRadio),
                                    static_cast<QAbstractButton*>(form_->SpinRadio),
                                    static_cast<QAbstractButton*>(form_->SpeedRadio)}) {
        // A toggle changes which boxes are in use, and that changes what ReadOptions reads, so the
        // boxes are enabled before the preview is redrawn.
        connect(button, &QAbstractButton::toggled, this, [this] {
            EnableBoxes();
            RefreshPreview();
        });
    }
    connect(form_->ButtonBox, &QDialogButtonBox::accepted, this, &TGenerateFigureDlg::OKBtnClick);
    connect(form_->ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ShowOptions(chosen_);
}

TGenerateFigureDlg::~TGenerateFigureDlg() = default;

void TGenerateFigureDlg::ShowOptions(const FigureOptions& options) {
    // Without this, every setText below would redraw the preview from a mix of old and new values.
    filling_ = true;
    form_->FigureBox->setCurrentIndex(static_cast<int>(options.shape));
    // setCurrentIndex emits nothing when the index is unchanged.
    FigureChanged();  // also when the index stays: the boxes follow the shape
    // The count is set after FigureChanged, because FigureChanged sets the shape's default count
    // and would otherwise overwrite it.
    form_->CountBox->setValue(options.count);
    form_->RadiusEdit->setText(NumberText(options.radius));
    form_->SpacingEdit->setText(NumberText(options.spacing));
    // A missing minimum distance shows as a blank box, which ReadOptions reads back as none.
    form_->MinDistanceEdit->setText(options.minDistance ? NumberText(*options.minDistance) : QString());
    form_->SeedEdit->setText(QString::number(options.seed));
    form_->AEdit->setText(NumberText(options.aOdd));
    form_->AEvenEdit->setText(NumberText(options.aEven));
    // The second A box is ticked only when the two values differ; equal values are read back
    // through AEdit alone.
    form_->AlternateA->setChecked(options.aOdd != options.aEven);
    form_->BEdit->setText(NumberText(options.b));
    form_->SpinEdit->setText(NumberText(options.angularSpeed));
    form_->SpeedEdit->setText(NumberText(options.speed));
    form_->RestRadio->setChecked(options.motion == FigureMotion::Rest);
    form_->SpinRadio->setChecked(options.motion == FigureMotion::Spin);
    form_->SpeedRadio->setChecked(options.motion == FigureMotion::Random);
    form_->DtEdit->setText(NumberText(options.dt));
    form_->AnnDistanceEdit->setText(NumberText(options.annDistance));
    form_->YesAnn->setChecked(options.annOn);
    filling_ = false;
    // This runs again because FigureChanged enabled the boxes before the radios and AlternateA had
    // their new states.
    EnableBoxes();
    RefreshPreview();
}

std::optional<FigureOptions> TGenerateFigureDlg::ReadOptions(bool report, QString* unreadable) const {
    // Starting from chosen_ lets a disabled, unreadable box keep the accepted value.
    FigureOptions options = chosen_;
    options.shape = ShapeAt(form_->FigureBox->currentIndex());
    options.count = form_->CountBox->value();
    options.motion = form_->SpinRadio->isChecked()    ? FigureMotion::Spin
                     : form_->SpeedRadio->isChecked() ? FigureMotion::Random
                                                      : FigureMotion::Rest;
    options.annOn = form_->YesAnn->isChecked();
    // The error box needs a parent widget, which this const method can only give by casting.
    auto* parent = const_cast<TGenerateFigureDlg*>(this);
    // A box in use must be readable; one that is not keeps the last value it could give.
    bool readable = true;
    const auto read = [&](const QLineEdit* box, Extended& target) {
        // After the first unreadable box the rest are skipped, so only that box is reported or
        // named in unreadable.
        if (!readable) return;
        const bool inUse = box->isEnabled();
        // Only a box in use can raise the error box; a disabled one is read silently.
        const std::optional<Extended> value = ReadBox(*box, report && inUse, prompts_, parent);
        if (value) target = *value;
        if (value || !inUse) return;
        readable = false;
        if (unreadable) *unreadable = box->text();
    };
    read(form_->RadiusEdit, options.radius);
    read(form_->SpacingEdit, options.spacing);
    // A blank box means no minimum. Otherwise the read starts from the accepted minimum, or 0 when
    // there is none. That start value remains only when the box is disabled and unreadable,
    // because an enabled unreadable box fails the whole read.
    if (form_->MinDistanceEdit->text().trimmed().isEmpty()) {
        options.minDistance.reset();
    } else {
        Extended minDistance = options.minDistance.value_or(0);
        read(form_->MinDistanceEdit, minDistance);
        options.minDistance = minDistance;
    }
    read(form_->AEdit, options.aOdd);
    // Without AlternateA both A values are the same. The second box is read only when AlternateA
    // is ticked, which is also when EnableBoxes turns that box on.
    options.aEven = options.aOdd;
    if (form_->AlternateA->isChecked()) read(form_->AEvenEdit, options.aEven);
    read(form_->BEdit, options.b);
    read(form_->SpinEdit, options.angularSpeed);
    read(form_->SpeedEdit, options.speed);
    read(form_->DtEdit, options.dt);
    read(form_->AnnDistanceEdit, options.annDistance);
    // The seed is checked only once every number box has been read.
    if (!readable) return std::nullopt;
    if (const auto seed = SeedFromText(form_->SeedEdit->text().toStdString())) {
        options.seed = *seed;
    } else if (form_->SeedEdit->isEnabled()) {
        if (unreadable) *unreadable = form_->SeedEdit->text();
        if (report)
            prompts_.Error(parent, QStringLiteral("'%1' is not a seed: %2").arg(form_->SeedEdit->text(), SeedRange));
        return std::nullopt;
    }
    return options;
}

void TGenerateFigureDlg::FigureChanged() {
    const FigureShape shape = ShapeAt(form_->FigureBox->currentIndex());
    // Blocking CountBox keeps its setValue from drawing a preview before the boxes match the new
    // shape; the call below draws the one preview.
    const QSignalBlocker quiet(form_->CountBox);
    form_->CountBox->setValue(DefaultFigureOptions(shape).count);
    EnableBoxes();
    RefreshPreview();
}

void TGenerateFigureDlg::EnableBoxes() {
    FigureOptions uses;
    uses.shape = ShapeAt(form_->FigureBox->currentIndex());
    // Only shape and motion are set, which is enough for UsesRadius and UsesSeed to judge.
    uses.motion = form_->SpeedRadio->isChecked() ? FigureMotion::Random : FigureMotion::Rest;
    const auto enable = [](bool on, QWidget* label, QWidget* box) {
        label->setEnabled(on);
        box->setEnabled(on);
    };
    // A square takes no count, spacing belongs to the lattice only and the minimum distance to the
    // random shape only.
    enable(uses.shape != FigureShape::Square, form_->CountLabel, form_->CountBox);
    enable(uses.UsesRadius(), form_->RadiusLabel, form_->RadiusEdit);
    enable(uses.shape == FigureShape::Lattice, form_->SpacingLabel, form_->SpacingEdit);
    enable(uses.shape == FigureShape::Random, form_->MinDistanceLabel, form_->MinDistanceEdit);
    enable(uses.UsesSeed(), form_->SeedLabel, form_->SeedEdit);
    // These three boxes follow their own toggles and have no labels to switch with them.
    form_->AEvenEdit->setEnabled(form_->AlternateA->isChecked());
    form_->SpinEdit->setEnabled(form_->SpinRadio->isChecked());
    form_->SpeedEdit->setEnabled(form_->SpeedRadio->isChecked());
}

void TGenerateFigureDlg::RefreshPreview() {
    if (filling_) return;
    QString unreadable;
    // The read is silent, so typing a half-finished number only changes the preview text.
    const std::optional<FigureOptions> options = ReadOptions(false, &unreadable);
    if (!options) {
        form_->Preview->ShowProblem(QStringLiteral("'%1' is not a number").arg(unreadable));
        form_->TitleLabel->clear();
        return;
    }
    const MadeFigure made = MakeFigure(*options);
    // A non-empty problem means MakeFigure refused these options; the problem text replaces the
    // preview and the title is cleared.
    if (!made.problem.empty()) {
        form_->Preview->ShowProblem(QString::fromStdString(made.problem));
        form_->TitleLabel->clear();
        return;
    }
    form_->Preview->ShowFigure(made.mivons);
    form_->TitleLabel->setText(QString::fromStdString(FigureTitle(*options)));
}

void TGenerateFigureDlg::OKBtnClick() {
    const std::optional<FigureOptions> options = ReadOptions(true);
    // The error box has already named the unreadable box, so the dialog simply stays open.
    if (!options) return;
    const MadeFigure made = MakeFigure(*options);
    if (!made.problem.empty()) {
        prompts_.Error(this, QString::fromStdString(made.problem));
        return;
    }
    // chosen_ changes only here, after the figure is known to be makeable.
    chosen_ = *options;
    accept();
}

void TGenerateFigureDlg::done(int result) {
    // Any close other than OK (Cancel, Escape or the window's close button) puts the accepted
    // options back, so the next opening shows them.
    if (result != QDialog::Accepted) ShowOptions(chosen_);
    QDialog::done(result);
}

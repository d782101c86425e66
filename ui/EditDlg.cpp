#include "ui/EditDlg.h"

#include <algorithm>
#include <utility>

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

#include "core/Global.h"
#include "core/NumberText.h"
#include "persistence/ConfigFiles.h"
#include "ui/FormFonts.h"
#include "ui/NumberBoxes.h"
#include "ui/OutputGuard.h"
#include "ui/PathText.h"
#include "ui/Placement.h"
#include "ui/Prompts.h"

namespace {

// Setting only what differs keeps the fill from scheduling repaints of unchanged controls.
void SetText(QLineEdit* box, const QString& text) {
    if (box->text() != text) box->setText(text);
}
void SetText(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}
void SetChecked(QCheckBox* box, bool checked) {
    if (box->isChecked() != checked) box->setChecked(checked);
}

// Makes the label's font smaller where the platform's face would clip its text in its box.
void FitFontToWidth(QLabel* label) {
    const QString text = label->text().trimmed();
    QFont font = label->font();
    int pixels = font.pixelSize();
    for (; pixels > 8; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(text) <= label->contentsRect().width()) break;
    }
    font.setPixelSize(pixels);
    label->setFont(font);
}

}  // namespace

TEditDlg::TEditDlg(Prompts& prompts, QString startFilePath, QWidget* parent)
    : QDialog(parent), prompts_(prompts), startFilePath_(std::move(startFilePath)) {
    setupUi(this);
    ApplyFontPixelSizes(*this);
    // A grid with a scroll bar reorders its children while a font spreads into it, and its top
    // header misses the change.
    MivonsTable->horizontalHeader()->setFont(MivonsTable->font());
    // The formulas keep their boxes; their font shrinks where the platform's face would clip them.
    for (QLabel* formula : {PotentialVe, PotentialVp, PotentialVse, PotentialVsp, Label14, Label18})
        FitFontToWidth(formula);
    // These labels take the size of their text in the platform's font, the check boxes at least.
    for (QLabel* label : {LGlob, Label16, Label15, Label17, Label13, Label12, NumberOfMivon, Label1, Label2, Label3,
                          Label4, Label5, Label6, Label7, Label8, Label9, Label10, Label11})
        label->adjustSize();
    for (QCheckBox* box : {YesAnn, MivTrue})
        box->resize(std::max(box->width(), box->sizeHint().width()), box->height());
    // The glyph is one of the platform's own pictures, which a form cannot name.
    Submit->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));

    // The fixed first row and column are the grid's headers, so they stay in view while it scrolls;
    // what a form cannot say of them is set here, and their cells are made here too.
    QHeaderView* top = MivonsTable->horizontalHeader();
    QHeaderView* side = MivonsTable->verticalHeader();
    // The value columns widen by dragging their edge; the rows and the fixed column keep their sizes.
    for (QHeaderView* header : {top, side}) header->setSectionsClickable(false);
    top->setSectionResizeMode(QHeaderView::Interactive);
    side->setSectionResizeMode(QHeaderView::Fixed);
    const int columnWidth = top->defaultSectionSize(), rowHeight = side->defaultSectionSize();
    top->setFixedHeight(rowHeight);
    side->setFixedWidth(columnWidth);
    for (int column = 0; column < MivonsTable->columnCount(); ++column)
        MivonsTable->setHorizontalHeaderItem(column, new QTableWidgetItem());
    for (int row = 0; row < MivonsTable->rowCount(); ++row) {
        MivonsTable->setVerticalHeaderItem(row, new QTableWidgetItem());
        for (int column = 0; column < MivonsTable->columnCount(); ++column) {
            auto* cell = new QTableWidgetItem();
            cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            MivonsTable->setItem(row, column, cell);
        }
    }
    cornerCell_ = new QLabel(MivonsTable);
    cornerCell_->setObjectName("MivonsTableCorner");
    cornerCell_->setAlignment(Qt::AlignCenter);
    cornerCell_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    cornerCell_->setAutoFillBackground(true);
    cornerCell_->setBackgroundRole(QPalette::Button);
    const int frame = MivonsTable->frameWidth();
    cornerCell_->setGeometry(frame, frame, columnWidth, rowHeight);
    cornerCell_->raise();
    cornerCell_->installEventFilter(this);
    MivonsTable->setCurrentCell(0, 0);

    QLineEdit* numeric[10] = {EditA, EditB, EditX, EditY, EditZ, EditV, EditU, EditW, EditDT, EditAnn};
    for (int i = 0; i < 10; ++i) {
        numericBoxes_[i] = numeric[i];
        numeric[i]->installEventFilter(this);
    }

    connect(MivonsTable, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { if (row >= 0) MivonsTableSelectCell(row + 1); });
    // A click on the row already selected shows that slot again (after a repaint went back to slot 1).
    connect(MivonsTable, &QTableWidget::cellPressed, this, [this](int row, int) { MivonsTableSelectCell(row + 1); });
    connect(MivonsTable, &QTableWidget::cellDoubleClicked, this, [this](int, int) { MivonsTableDblClick(); });
    connect(top, &QHeaderView::sectionDoubleClicked, this, [this](int) { MivonsTableDblClick(); });
    connect(side, &QHeaderView::sectionDoubleClicked, this, [this](int) { MivonsTableDblClick(); });
    connect(Submit, &QPushButton::clicked, this, &TEditDlg::SubmitClick);
    connect(Saveas, &QPushButton::clicked, this, &TEditDlg::SaveasClick);
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (OKBtnClick()) accept();
    });
}

void TEditDlg::FillEditorGrid() {
    cornerCell_->setText(editVelocities_ ? "Velo" : "Gravons");
    const char* headers[5] = {"A", "B", "X", "Y", "Z"};
    if (editVelocities_) {
        headers[2] = "V(x)";
        headers[3] = "U(y)";
        headers[4] = "W(z)";
    }
    for (int column = 0; column < 5; ++column) MivonsTable->horizontalHeaderItem(column)->setText(headers[column]);
    const int count = SlotsInUse(Sim);
    for (int i = 1; i <= count; ++i) {
        MivonsTable->verticalHeaderItem(i - 1)->setText(QString::number(i));
        const bool live = Sim.Gravon[i] != 0;
        const Extended values[5] = {Sim.A[i], Sim.B[i], editVelocities_ ? Sim.V[i] : Sim.X[i],
                                    editVelocities_ ? Sim.U[i] : Sim.Y[i], editVelocities_ ? Sim.W[i] : Sim.Z[i]};
        // A cell's tool tip is its whole text, which a narrow column cuts.
        for (int column = 0; column < 5; ++column) {
            QTableWidgetItem* cell = MivonsTable->item(i - 1, column);
            const QString text = live ? NumberText(values[column]) : QString();
            cell->setText(text);
            cell->setToolTip(text);
        }
    }
}

void TEditDlg::FormPaint() {
    SetText(EditFileName, PathText(Sim.ConfigName));
    const int slot = std::exchange(openingSlot_, 1);
    ShowSlot(slot >= 1 && slot <= MaxSlots ? slot : 1);
    // A slot chosen elsewhere is the grid's row too, in view.
    if (slot != 1 && slot >= 1 && slot <= MaxSlots) {
        MivonsTable->setCurrentCell(slot - 1, 0);
        MivonsTable->scrollToItem(MivonsTable->item(slot - 1, 0));
    }
    ShowGlobals();
    FillEditorGrid();
}

void TEditDlg::ShowGlobals() {
    SetText(EditDT, NumberText(Sim.Dt));
    SetText(EditAnn, NumberText(Sim.AnnDistance));
    SetChecked(YesAnn, Sim.AnnOn != 0);
}

void TEditDlg::ShowSlot(int slot) {
    SetText(NumberOfMivon, QString::number(slot));
    SetText(EditA, NumberText(Sim.A[slot]));
    SetText(EditB, NumberText(Sim.B[slot]));
    SetText(EditX, NumberText(Sim.X[slot]));
    SetText(EditY, NumberText(Sim.Y[slot]));
    SetText(EditZ, NumberText(Sim.Z[slot]));
    SetText(EditV, NumberText(Sim.V[slot]));
    SetText(EditU, NumberText(Sim.U[slot]));
    SetText(EditW, NumberText(Sim.W[slot]));
    SetChecked(MivTrue, Sim.Gravon[slot] != 0);
}

void TEditDlg::MivonsTableDblClick() {
    editVelocities_ = !editVelocities_;
    FillEditorGrid();
}

void TEditDlg::MivonsTableSelectCell(int row) {
    if (row < 1 || row > MaxSlots) return;
    ShowSlot(row);
}

bool TEditDlg::ReadBox(QLineEdit* box, Extended& target) {
    const std::optional<Extended> value = ReadNumberBox(*box, prompts_, this);
    if (value) target = *value;
    return value.has_value();
}

int TEditDlg::SlotShown() const {
    bool isNumber = false;
    const int n = NumberOfMivon->text().toInt(&isNumber);
    return isNumber && n >= 1 && n <= MaxSlots ? n : 0;
}

bool TEditDlg::SlotTyped() const {
    const int n = SlotShown();
    if (n == 0) return false;
    const QLineEdit* boxes[8] = {EditA, EditB, EditX, EditY, EditZ, EditV, EditU, EditW};
    const Extended stored[8] = {Sim.A[n], Sim.B[n], Sim.X[n], Sim.Y[n], Sim.Z[n], Sim.V[n], Sim.U[n], Sim.W[n]};
    for (int i = 0; i < 8; ++i)
        if (boxes[i]->text() != NumberText(stored[i])) return true;
    return MivTrue->isChecked() != (Sim.Gravon[n] != 0);
}

bool TEditDlg::RecordTypedSlotFirst() {
    if (!SlotTyped()) return true;
    return GoOnAfterAsking(prompts_, this, QStringLiteral("Record the values of slot %1 first?").arg(SlotShown()),
                           [this] { return SubmitClick(); });
}

bool TEditDlg::SubmitClick() {
    const int n = SlotShown();
    if (n == 0) return false;
    // Each value is stored as soon as it is read: an unreadable box keeps the ones before it, and
    // the boxes keep what was typed, so that the bad one can be mended.
    QLineEdit* boxes[8] = {EditA, EditB, EditX, EditY, EditZ, EditV, EditU, EditW};
    Extended* targets[8] = {&Sim.A[n], &Sim.B[n], &Sim.X[n], &Sim.Y[n],
                            &Sim.Z[n], &Sim.V[n], &Sim.U[n], &Sim.W[n]};
    for (int i = 0; i < 8; ++i)
        if (!ReadBox(boxes[i], *targets[i])) return false;
    Sim.Gravon[n] = MivTrue->isChecked() ? 1 : 0;
    ShowSlot(n);
    FillEditorGrid();
    return true;
}

bool TEditDlg::ReadGlobals() {
    if (!ReadBox(EditDT, Sim.Dt)) return false;
    if (!ReadBox(EditAnn, Sim.AnnDistance)) return false;
    Sim.AnnOn = YesAnn->isChecked() ? 1 : 0;
    return true;
}

bool TEditDlg::OKBtnClick() {
    wrote_ = false;
    if (!RecordTypedSlotFirst()) return false;
    const QString path = prompts_.SaveFileName(this);
    if (path.isEmpty()) return true;
    if (!ReadGlobals()) return true;
    if (!OutputAllowed(outputGuard_, prompts_, this, path, OutputKind::Configuration)) return true;
    // A configuration that cannot be written leaves the name and Save's target as they were.
    if (!Reported(prompts_, this, WriteConfigFile(Sim, PathBytes(path)))) return true;
    wrote_ = true;
    Sim.ConfigName = PathBytes(path);
    Sim.ConfigNameHasFile = true;
    Sim.ConfigFileLonger = false;
    // The configuration is saved whether or not the start file can name it for the next start.
    const std::string startFile = PathBytes(startFilePath_);
    if (const FileStatus start = WriteStartFile(Sim, startFile); !start.Ok())
        ReportStartFileNotUpdated(prompts_, this, startFile, start);
    const int count = SlotsInUse(Sim);
    for (int i = 1; i <= count; ++i)
        if (Sim.Gravon[i] != 0) SyncSlot(Sim, i);
    return true;
}

void TEditDlg::SaveasClick() {
    if (!RecordTypedSlotFirst()) return;
    const QString path = prompts_.SaveFileName(this);
    if (path.isEmpty()) return;
    SetText(EditFileName, path);
    if (!ReadGlobals()) return;
    if (!OutputAllowed(outputGuard_, prompts_, this, path, OutputKind::Configuration)) return;
    if (!Reported(prompts_, this, WriteConfigFile(Sim, PathBytes(path)))) return;
    // The boxes show what was written.
    if (const int n = SlotShown()) ShowSlot(n);
    ShowGlobals();
}

QString TEditDlg::CellText(int column, int row) const {
    if (column == 0 && row == 0) return cornerCell_->text();
    if (row == 0) return MivonsTable->horizontalHeaderItem(column - 1)->text();
    if (column == 0) return MivonsTable->verticalHeaderItem(row - 1)->text();
    return MivonsTable->item(row - 1, column - 1)->text();
}

void TEditDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // At the centre of the screen, not over the main window as a dialog would open by itself.
    CentreOnScreen(*this, frameGeometry().size());
    FormPaint();
}

bool TEditDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        for (QLineEdit* box : numericBoxes_)
            if (watched == box) return IsDiscardedNumericKey(static_cast<QKeyEvent*>(event));
    }
    if (event->type() == QEvent::MouseButtonDblClick && watched == cornerCell_) {
        MivonsTableDblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

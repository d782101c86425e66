#include "ui/EditDlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QWindow>

#include "core/Global.h"
#include "core/NumberText.h"
#include "persistence/ConfigFiles.h"
#include "ui/NumberBoxes.h"
#include "ui/PathText.h"
#include "ui/Prompts.h"

namespace {

constexpr int GridColumns = 6;
constexpr int GridRows = 49;
constexpr int GridColumnWidth = 60;
constexpr int GridRowHeight = 18;

const QColor Navy(0, 0, 128);
const QColor Blue(0, 0, 255);
const QColor Aqua(0, 255, 255);

// The user's decimal separator; a separator that is not a single-byte character cannot be typed
// through the key filter, so such locales fall back to the full stop.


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

void SetColours(QWidget* widget, const QColor& text, const QColor& background = QColor()) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    if (background.isValid()) {
        palette.setColor(QPalette::Window, background);
        widget->setAutoFillBackground(true);
    }
    widget->setPalette(palette);
}

void SetPixelFont(QWidget* widget, int pixels, bool bold = false) {
    QFont font = widget->font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    widget->setFont(font);
}

// Sets the font size for a label of fixed width, smaller where the platform's font would clip the text.
void FitPixelFont(QLabel* label, int pixels) {
    const QString text = label->text().trimmed();
    QFont font = label->font();
    for (; pixels > 8; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(text) <= label->width() - 2) break;
    }
    font.setPixelSize(pixels);
    label->setFont(font);
}

}  // namespace

// While a handler runs, the window system's paints do not refill the boxes: its own prompts (a
// file dialog, an error box) close over the dialog and uncover it, and a refill would replace what
// was typed before the handler has read it, or show slot 1 while Submit works on another. Those
// paints may reach the program just after the prompt is gone, so the handler takes them in before
// it ends.
class TEditDlg::HandlerScope {
public:
    explicit HandlerScope(TEditDlg& dlg) : dlg_(dlg) { ++dlg_.handlersRunning_; }
    ~HandlerScope() {
        if (dlg_.handlersRunning_ == 1) {
            QGuiApplication::sync();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        --dlg_.handlersRunning_;
    }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    TEditDlg& dlg_;
};

TEditDlg::TEditDlg(Prompts& prompts, QString startFilePath, QWidget* parent)
    : QDialog(parent), prompts_(prompts), startFilePath_(std::move(startFilePath)) {
    setObjectName("EditDlg");
    setWindowTitle(" Editing of gravon's values");
    setFixedSize(787, 449);
    setSizeGripEnabled(false);

    auto label = [this](const char* name, const QString& text, int x, int y) {
        auto* item = new QLabel(text, this);
        item->setObjectName(name);
        item->move(x, y);
        return item;
    };
    auto fit = [](QLabel* item) { item->adjustSize(); };
    auto box = [this](const char* name, const QString& text, int x, int y, int w, int h) {
        auto* item = new QLineEdit(text, this);
        item->setObjectName(name);
        item->setGeometry(x, y, w, h);
        return item;
    };
    auto potential = [&](const char* name, const QString& text, int x, int y, int w) {
        QLabel* item = label(name, text, x, y);
        item->resize(w, 16);
        SetColours(item, Blue, Aqua);
        FitPixelFont(item, 13);
        return item;
    };

    LGlob = label("LGlob", "Global parametrs", 48, 8);
    SetColours(LGlob, Navy);
    SetPixelFont(LGlob, 13);
    Label16 = label("Label16", "Differential of time", 40, 32);
    Label15 = label("Label15", "dt =", 16, 53);
    SetPixelFont(Label15, 13);
    EditDT = box("EditDT", "0,01", 40, 48, 121, 21);
    Label17 = label("Label17", "Annigilation", 40, 80);
    EditAnn = box("EditAnn", "0,01", 40, 96, 121, 21);
    YesAnn = new QCheckBox("Yes Annigilation", this);
    YesAnn->setObjectName("YesAnn");
    YesAnn->setGeometry(40, 128, 113, 17);
    YesAnn->resize(std::max(113, YesAnn->sizeHint().width()), 17);

    PotentialVe = potential("PotentialVe", "Ve=A*(1-exp(-B/x))" + QString(26, ' '), 0, 200, 190);
    PotentialVp = potential("PotentialVp", "Vp=A*(1-x^(B/x))" + QString(31, ' '), 0, 224, 192);
    PotentialVse = potential("PotentialVse", "Vse=A*(1-exp(-B/(x+C*sin(D*x))))", 0, 248, 194);
    PotentialVsp = potential("PotentialVsp", "Vsp=A*(1-x^(B/(x+C*sin(D*x))))" + QString(4, ' '), 0, 272, 193);
    Label14 = potential("Label14", "Parameter C = 1.924", 40, 304, 119);
    Label18 = potential("Label18", "Parameter D = 2.25", 40, 328, 113);

    Label13 = label("Label13", "FileName", 16, 400);
    SetColours(Label13, Navy);
    SetPixelFont(Label13, 13);
    EditFileName = box("EditFileName", "EditFileName", 8, 419, 593, 24);
    SetColours(EditFileName, Blue);
    SetPixelFont(EditFileName, 13, true);

    Label12 = label("Label12", "Gravon", 224, 8);
    SetColours(Label12, Navy);
    SetPixelFont(Label12, 13);
    NumberOfMivon = label("NumberOfMivon", "1", 272, 5);
    SetPixelFont(NumberOfMivon, 16, true);
    NumberOfMivon->setMinimumWidth(30);
    Label1 = label("Label1", "Parametrs", 224, 32);
    Label2 = label("Label2", "A =", 200, 56);
    EditA = box("EditA", "0", 224, 48, 121, 21);
    Label3 = label("Label3", "B =", 200, 88);
    EditB = box("EditB", "0", 224, 80, 121, 21);
    Label4 = label("Label4", "Coordinats", 224, 112);
    Label5 = label("Label5", "X =", 200, 136);
    EditX = box("EditX", "0", 224, 128, 121, 21);
    Label6 = label("Label6", "Y =", 200, 168);
    EditY = box("EditY", "0", 224, 160, 121, 21);
    Label7 = label("Label7", "Z =", 200, 200);
    EditZ = box("EditZ", "0", 224, 192, 121, 21);
    Label8 = label("Label8", "VeloCity", 224, 224);
    Label9 = label("Label9", "V =", 200, 248);
    EditV = box("EditV", "0", 224, 240, 121, 21);
    Label10 = label("Label10", "U =", 200, 280);
    EditU = box("EditU", "0", 224, 272, 121, 21);
    Label11 = label("Label11", "W =", 200, 312);
    EditW = box("EditW", "0", 224, 304, 121, 21);
    for (QLabel* item : {LGlob, Label16, Label15, Label17, Label13, Label12, NumberOfMivon, Label1, Label2,
                         Label3, Label4, Label5, Label6, Label7, Label8, Label9, Label10, Label11})
        fit(item);

    MivTrue = new QCheckBox("There is Gravon", this);
    MivTrue->setObjectName("MivTrue");
    MivTrue->setGeometry(224, 344, 97, 17);
    MivTrue->resize(std::max(97, MivTrue->sizeHint().width()), 17);

    Submit = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), "&Yes", this);
    Submit->setObjectName("Submit");
    Submit->setGeometry(200, 371, 75, 25);
    Saveas = new QPushButton("Save As", this);
    Saveas->setObjectName("Saveas");
    Saveas->setGeometry(280, 371, 75, 25);

    MivonsTable = new QTableWidget(GridRows - 1, GridColumns - 1, this);
    MivonsTable->setObjectName("MivonsTable");
    MivonsTable->setGeometry(386, 2, 397, 399);
    MivonsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MivonsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    MivonsTable->setSelectionBehavior(QAbstractItemView::SelectItems);
    MivonsTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MivonsTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MivonsTable->setCornerButtonEnabled(false);
    // The fixed first row and column are the grid's headers, so they stay in view while it scrolls.
    QHeaderView* top = MivonsTable->horizontalHeader();
    QHeaderView* side = MivonsTable->verticalHeader();
    for (QHeaderView* header : {top, side}) {
        header->setSectionsClickable(false);
        header->setHighlightSections(false);
        header->setMinimumSectionSize(GridRowHeight);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    top->setDefaultSectionSize(GridColumnWidth);
    top->setFixedHeight(GridRowHeight);
    side->setDefaultSectionSize(GridRowHeight);
    side->setFixedWidth(GridColumnWidth);
    for (int column = 0; column < GridColumns - 1; ++column)
        MivonsTable->setHorizontalHeaderItem(column, new QTableWidgetItem());
    for (int row = 0; row < GridRows - 1; ++row) {
        MivonsTable->setVerticalHeaderItem(row, new QTableWidgetItem());
        for (int column = 0; column < GridColumns - 1; ++column) {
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
    cornerCell_->setGeometry(frame, frame, GridColumnWidth, GridRowHeight);
    cornerCell_->raise();
    cornerCell_->installEventFilter(this);
    MivonsTable->setCurrentCell(0, 0);

    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setGeometry(623, 418, 75, 26);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setGeometry(703, 418, 75, 26);
    // Enter in a value box submits the slot; OK stays the default while it has the focus.
    Submit->setDefault(true);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setGeometry(89, 154, 24, 23);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setVisible(false);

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
        OKBtnClick();
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TEditDlg::FillEditorGrid() {
    cornerCell_->setText(editVelocities_ ? "Velo" : "Gravons");
    const char* headers[5] = {"A", "B", "X", "Y", "Z"};
    if (editVelocities_) {
        headers[2] = "V(x)";
        headers[3] = "U(y)";
        headers[4] = "W(z)";
    }
    for (int column = 1; column < GridColumns; ++column)
        MivonsTable->horizontalHeaderItem(column - 1)->setText(headers[column - 1]);
    const int count = SlotsInUse(Sim);
    for (int i = 1; i <= count; ++i) {
        MivonsTable->verticalHeaderItem(i - 1)->setText(QString::number(i));
        const bool live = Sim.Gravon[i] != 0;
        const Extended values[5] = {Sim.A[i], Sim.B[i], editVelocities_ ? Sim.V[i] : Sim.X[i],
                                    editVelocities_ ? Sim.U[i] : Sim.Y[i], editVelocities_ ? Sim.W[i] : Sim.Z[i]};
        for (int column = 1; column < GridColumns; ++column)
            MivonsTable->item(i - 1, column - 1)->setText(live ? NumberText(values[column - 1]) : QString());
    }
}

void TEditDlg::FormPaint() {
    SetText(EditFileName, PathText(Sim.ConfigName));
    ShowSlot(1);
    SetText(EditDT, NumberText(Sim.Dt));
    SetText(EditAnn, NumberText(Sim.AnnDistance));
    SetChecked(YesAnn, Sim.AnnOn != 0);
    FillEditorGrid();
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

void TEditDlg::SubmitClick() {
    const HandlerScope running(*this);
    bool isNumber = false;
    const int n = NumberOfMivon->text().toInt(&isNumber);
    if (!isNumber || n < 1 || n > MaxSlots) return;
    // Each value is stored as soon as it is read: an unreadable box keeps the ones before it.
    QLineEdit* boxes[8] = {EditA, EditB, EditX, EditY, EditZ, EditV, EditU, EditW};
    Extended* targets[8] = {&Sim.A[n], &Sim.B[n], &Sim.X[n], &Sim.Y[n],
                            &Sim.Z[n], &Sim.V[n], &Sim.U[n], &Sim.W[n]};
    for (int i = 0; i < 8; ++i)
        if (!ReadBox(boxes[i], *targets[i])) return;
    Sim.Gravon[n] = MivTrue->isChecked() ? 1 : 0;
    FillEditorGrid();
}

bool TEditDlg::ReadGlobals() {
    if (!ReadBox(EditDT, Sim.Dt)) return false;
    if (!ReadBox(EditAnn, Sim.AnnDistance)) return false;
    Sim.AnnOn = YesAnn->isChecked() ? 1 : 0;
    return true;
}

void TEditDlg::OKBtnClick() {
    const HandlerScope running(*this);
    const QString path = prompts_.SaveFileName(this);
    if (path.isEmpty()) return;
    if (!ReadGlobals()) return;
    FileStatus status = WriteConfigFile(Sim, PathBytes(path));
    if (!status.Ok()) {
        prompts_.Error(this, QString::fromStdString(status.message));
        return;
    }
    Sim.ConfigName = PathBytes(path);
    Sim.ConfigNameHasFile = true;
    status = WriteStartFile(Sim, PathBytes(startFilePath_));
    if (!status.Ok()) {
        prompts_.Error(this, QString::fromStdString(status.message));
        return;
    }
    const int count = SlotsInUse(Sim);
    for (int i = 1; i <= count; ++i)
        if (Sim.Gravon[i] != 0) SyncSlot(Sim, i);
}

void TEditDlg::SaveasClick() {
    const HandlerScope running(*this);
    const QString path = prompts_.SaveFileName(this);
    if (path.isEmpty()) return;
    SetText(EditFileName, path);
    if (!ReadGlobals()) return;
    const FileStatus status = WriteConfigFile(Sim, PathBytes(path));
    if (!status.Ok()) prompts_.Error(this, QString::fromStdString(status.message));
}

QString TEditDlg::CellText(int column, int row) const {
    if (column == 0 && row == 0) return cornerCell_->text();
    if (row == 0) return MivonsTable->horizontalHeaderItem(column - 1)->text();
    if (column == 0) return MivonsTable->verticalHeaderItem(row - 1)->text();
    return MivonsTable->item(row - 1, column - 1)->text();
}

void TEditDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Window-system paints arrive at the native window as exposures; the dialog's own control
    // updates never do, so filling the boxes there cannot start a repaint loop or wipe typing.
    if (QWindow* window = windowHandle()) {
        window->removeEventFilter(this);
        window->installEventFilter(this);
    }
    FormPaint();
}

bool TEditDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose) {
        QWindow* window = windowHandle();
        if (watched == window && window->isExposed() && handlersRunning_ == 0) FormPaint();
        return false;
    }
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

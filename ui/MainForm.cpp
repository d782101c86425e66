#include "ui/MainForm.h"

#include <algorithm>
#include <optional>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>

#include "core/Global.h"
#include "core/NumberText.h"
#include "core/RunLoop.h"
#include "figures/Figures.h"
#include "persistence/ConfigFiles.h"
#include "persistence/MivonFileRecord.h"
#include "ui/ListingModel.h"
#include "ui/NumberBoxes.h"
#include "ui/PathText.h"
#include "ui/Prompts.h"
#include "view/Camera.h"
#include "view/ViewState.h"

namespace {

constexpr int OuterWindowWidth = 604;
constexpr int OuterWindowHeight = 431;
constexpr int PanHeight = 182;
constexpr int Panel1Width = 243;
// During a run the picture is shown at most at the display's rate (ms), and the listing, whose
// repaint costs several steps, at most 25 times a second: numbers changing faster are not read.
constexpr qint64 PictureInterval = 16;
constexpr qint64 ListingInterval = 40;

const QColor LimeColor(0, 255, 0);
const QColor GreenColor(0, 128, 0);
const QColor MaroonColor(128, 0, 0);
const QColor RedColor(255, 0, 0);

QFont PixelFont(const QString& family, QFont::StyleHint hint, int pixelSize, bool bold = false) {
    QFont font(family);
    font.setStyleHint(hint);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

std::optional<MouseButton> ToMouseButton(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton: return MouseButton::Left;
        case Qt::MiddleButton: return MouseButton::Middle;
        case Qt::RightButton: return MouseButton::Right;
        default: return std::nullopt;
    }
}

bool IsCtrlArrow(const QKeyEvent* key) {
    const int k = key->key();
    return (key->modifiers() & Qt::ControlModifier) &&
           (k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down);
}

// Focus that moves to another window (a dialog, a menu) is not the user leaving the box.
bool LeavesControl(const QEvent* event) {
    const auto reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

Lamp::Lamp(QWidget* parent) : QWidget(parent) {}

void Lamp::SetColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void Lamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::black);
    painter.setBrush(color_);
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

// ---------------------------------------------------------------------------------------------

PictureWidget::PictureWidget(TMainForm& form, QWidget* parent) : QWidget(parent), form_(form) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureWidget::ShowOwnDrawing() {
    ownDrawingPending_ = true;
    update();
}

void PictureWidget::AskForRepaint() {
    ownDrawingPending_ = false;
    update();
}

void PictureWidget::paintEvent(QPaintEvent*) {
    // A paint the program asked for shows its drawing; any other paint is the window's own paint
    // handler, which draws anew (and turns a spinning spiral once more).
    if (!ownDrawingPending_) form_.FormPaint();
    ownDrawingPending_ = false;
    QPainter painter(this);
    painter.drawImage(0, 0, form_.Image());
}

void PictureWidget::mousePressEvent(QMouseEvent* event) {
    const auto button = ToMouseButton(event->button());
    if (!button) return;
    const QPoint at = event->position().toPoint();
    MouseDown(View, *button, at.x(), at.y());
}

void PictureWidget::mouseReleaseEvent(QMouseEvent* event) {
    const auto button = ToMouseButton(event->button());
    if (!button) return;
    const QPoint at = event->position().toPoint();
    Scene scene = form_.MakeScene();
    MouseUp(scene, *button, at.x(), at.y());
    form_.PresentImage();
}

// ---------------------------------------------------------------------------------------------

// What the window gives a run: the law of the radio buttons, the per-step drawing and listing,
// and the event pump.
class WindowRunHooks : public RunHooks {
public:
    explicit WindowRunHooks(TMainForm& form) : form_(form) {}
    LawKind SelectedLaw() override { return form_.SelectedLaw(); }
    void StepDone(SimState&) override { form_.StepDone(); }
    void PumpEvents(SimState&) override { QCoreApplication::processEvents(); }

private:
    TMainForm& form_;
};

// ---------------------------------------------------------------------------------------------

TMainForm::TMainForm(Prompts& prompts, QString startFilePath, QWidget* parent)
    : QMainWindow(parent), prompts_(prompts), startFilePath_(startFilePath.toStdString()) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral(" << The Kinetarium >>"));
    setWindowIcon(style()->standardIcon(QStyle::SP_DesktopIcon));
    setFont(PixelFont(QStringLiteral("Sans Serif"), QFont::SansSerif, 11));

    CreateMenus();
    CreateControls();

    resize(OuterWindowWidth, OuterWindowHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        move(available.center() - QPoint(OuterWindowWidth / 2, OuterWindowHeight / 2));
    }
    // Lay the client area out now: start-up needs the top of Pan.
    layout()->activate();
    LayOutPanel();

    FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::AttachDialogs(QDialog* editDlg, QDialog* aboutBox) {
    EditDlg = editDlg;
    AboutBox = aboutBox;
}

void TMainForm::CreateMenus() {
    auto item = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& keys,
                       void (TMainForm::*handler)()) {
        auto* action = new QAction(caption, menu ? static_cast<QObject*>(menu) : static_cast<QObject*>(this));
        action->setObjectName(QString::fromLatin1(name));
        if (!keys.isEmpty()) action->setShortcut(keys);
        if (menu) menu->addAction(action);
        if (handler) connect(action, &QAction::triggered, this, handler);
        return action;
    };

    File1 = menuBar()->addMenu(QStringLiteral("File"));
    File1->setObjectName(QStringLiteral("File1"));
    New1 = item(File1, "New1", QStringLiteral("New"), QKeySequence(Qt::Key_F2), &TMainForm::New1Click);
    Open1 = item(File1, "Open1", QStringLiteral("Open"), QKeySequence(Qt::Key_F3), &TMainForm::Open1Click);
    Save1 = item(File1, "Save1", QStringLiteral("Save"), QKeySequence(Qt::CTRL | Qt::Key_S),
                 &TMainForm::Save1Click);
    Saveas1 = item(File1, "Saveas1", QStringLiteral("Save As ..."), {}, &TMainForm::Saveas1Click);
    File1->addSeparator()->setObjectName(QStringLiteral("N1"));
    Exit1 = item(File1, "Exit1", QStringLiteral("Exit"), QKeySequence(Qt::ALT | Qt::Key_X),
                 &TMainForm::Exit1Click);

    View1 = menuBar()->addMenu(QStringLiteral("View"));
    View1->setObjectName(QStringLiteral("View1"));
    ImagesMenu = View1->addMenu(QStringLiteral("Show Images"));
    ImagesMenu->setObjectName(QStringLiteral("ImagesMenu"));
    Images = ImagesMenu->menuAction();
    Images->setObjectName(QStringLiteral("Images"));
    Mivons1 = item(ImagesMenu, "Mivons1", QStringLiteral("Mivons"), QKeySequence(Qt::Key_F5),
                   &TMainForm::Mivons1Click);
    Spiral1 = item(ImagesMenu, "Spiral1", QStringLiteral("Spiral"), {}, &TMainForm::Spiral1Click);
    ShowSpin = item(View1, "ShowSpin", QStringLiteral("ShowSpin"), QKeySequence(Qt::Key_F6),
                    &TMainForm::ShowSpinClick);
    ShowSpin->setCheckable(true);
    ShowNumbersOfPoints = item(View1, "ShowNumbersOfPoints", QStringLiteral("Show Numbers of Points"),
                               QKeySequence(Qt::Key_F7), &TMainForm::ShowNumbersOfPointsClick);
    ShowNumbersOfPoints->setCheckable(true);
    MoveToCenter = item(View1, "MoveToCenter", QStringLiteral("Move to center"), QKeySequence(Qt::Key_F8),
                        &TMainForm::MoveToCenterClick);
    View1->addSeparator()->setObjectName(QStringLiteral("N2"));
    GenerateFigure1 = item(View1, "GenerateFigure1", QStringLiteral("Generate Figure…"),
                           QKeySequence(Qt::CTRL | Qt::Key_G), &TMainForm::GenerateFigure1Click);

    // Never shown: its items live on the window so that their shortcuts work.
    Manager1 = new QMenu(QStringLiteral("Manager"), this);
    Manager1->setObjectName(QStringLiteral("Manager1"));
    auto shift = [this, &item](const char* name, const QString& caption, Qt::Key key, ShiftDirection direction) {
        QAction* action = item(Manager1, name, caption, QKeySequence(Qt::CTRL | key), nullptr);
        connect(action, &QAction::triggered, this, [this, direction] {
            Scene scene = MakeScene();
            ShiftPicture(scene, direction);
            PresentImage();
        });
        addAction(action);
        return action;
    };
    Left1 = shift("Left1", QStringLiteral("Left"), Qt::Key_Left, ShiftDirection::Left);
    Right1 = shift("Right1", QStringLiteral("Right"), Qt::Key_Right, ShiftDirection::Right);
    Up1 = shift("Up1", QStringLiteral("Up"), Qt::Key_Up, ShiftDirection::Up);
    Down1 = shift("Down1", QStringLiteral("Down"), Qt::Key_Down, ShiftDirection::Down);

    Help0 = menuBar()->addMenu(QStringLiteral("Help"));
    Help0->setObjectName(QStringLiteral("Help0"));
    Help1 = item(Help0, "Help1", QStringLiteral("English Help"), QKeySequence(Qt::Key_F1), &TMainForm::Help1Click);
    RusHelp = item(Help0, "RusHelp", QStringLiteral("Russian Help"), QKeySequence(Qt::CTRL | Qt::Key_F1),
                   &TMainForm::RusHelpClick);
    PolHelp = item(Help0, "PolHelp", QStringLiteral("Poland Help"), QKeySequence(Qt::SHIFT | Qt::Key_F1),
                   &TMainForm::PolHelpClick);
    About1 = item(Help0, "About1", QStringLiteral("About"), {}, &TMainForm::About1Click);
}

void TMainForm::CreateControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(client);

    Picture = new PictureWidget(*this, client);
    Picture->setObjectName(QStringLiteral("Picture"));
    auto* bevel = new QWidget(client);
    bevel->setObjectName(QStringLiteral("Bevel"));
    bevel->setGeometry(0, 0, 4, 4);
    bevel->hide();

    auto* pan = new QFrame(client);
    pan->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Pan = pan;
    Pan->setObjectName(QStringLiteral("Pan"));

    PageControl = new QTabWidget(Pan);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setGeometry(2, 0, 349, 152);
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl->addTab(TabSheet1, QStringLiteral("Listing"));
    PageControl->addTab(TabSheet2, QStringLiteral("Commentary"));
    PageControl->setCurrentIndex(0);

    auto* grid = new ListingGrid(TabSheet1);
    MivonsTable = grid;
    MivonsTable->setObjectName(QStringLiteral("MivonsTable"));
    MivonsTable->setGeometry(-1, -2, 342, 125);
    listing_ = new ListingModel(this);
    listing_->SetDecimalSeparator(LocaleDecimalSeparator());
    MivonsTable->setModel(listing_);
    connect(listing_, &QAbstractItemModel::headerDataChanged, grid, &ListingGrid::RefreshCorner);
    MivonsTable->viewport()->installEventFilter(this);
    MivonsTable->horizontalHeader()->viewport()->installEventFilter(this);
    MivonsTable->verticalHeader()->viewport()->installEventFilter(this);
    if (auto* corner = MivonsTable->findChild<QAbstractButton*>()) corner->installEventFilter(this);

    Comment = new QPlainTextEdit(TabSheet2);
    Comment->setObjectName(QStringLiteral("Comment"));
    Comment->setGeometry(0, 0, 341, 123);
    Comment->setPlainText(QStringLiteral("No Comment"));
    Comment->installEventFilter(this);
    connect(Comment, &QPlainTextEdit::textChanged, this, &TMainForm::CommentChange);

    FName = new QLineEdit(QStringLiteral("File Name"), Pan);
    FName->setObjectName(QStringLiteral("FName"));
    FName->setGeometry(0, 153, 353, 21);
    {
        QPalette palette = FName->palette();
        palette.setColor(QPalette::Base, QColor(192, 192, 192));
        palette.setColor(QPalette::Text, QColor(0, 0, 255));
        FName->setPalette(palette);
        QFont font = FName->font();
        font.setBold(true);
        FName->setFont(font);
    }

    Panel1 = new QFrame(Pan);
    Panel1->setObjectName(QStringLiteral("Panel1"));

    RadioGroup1 = new QGroupBox(QStringLiteral("Formula"), Panel1);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setGeometry(8, 0, 105, 105);
    auto radio = [this](const char* name, const QString& caption, int y, int width) {
        auto* button = new QRadioButton(caption, RadioGroup1);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(16 - 8, y, width, 17);  // the group's frame starts at x 8
        return button;
    };
    EGravons = radio("EGravons", QStringLiteral("E-Gravons"), 16, 81);
    PGravons = radio("PGravons", QStringLiteral("P-Gravons"), 32, 81);
    SEGravons = radio("SEGravons", QStringLiteral("SE-Gravons"), 48, 81);
    SPGravons = radio("SPGravons", QStringLiteral("SP-Gravons"), 64, 81);
    AcceleratZero = radio("AcceleratZero", QStringLiteral("AcceleratZero"), 80, 89);
    EGravons->setChecked(true);

    Label1 = new QLabel(QStringLiteral("Time:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(PixelFont(font().family(), QFont::SansSerif, 13, true));
    {
        QPalette palette = Label1->palette();
        palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
        Label1->setPalette(palette);
    }
    Label1->move(120, 8);
    Label1->adjustSize();

    LTime = new QLabel(QStringLiteral("0"), Panel1);
    LTime->setObjectName(QStringLiteral("LTime"));
    LTime->setFont(PixelFont(font().family(), QFont::SansSerif, 13, true));
    LTime->setGeometry(168, 8, 70, 16);
    LTime->installEventFilter(this);

    ShowList = new QCheckBox(QStringLiteral("Show Listing"), Panel1);
    ShowList->setObjectName(QStringLiteral("ShowList"));
    ShowList->setGeometry(120, 32, 89, 17);
    ShowList->setChecked(true);

    DtLabel = new QLabel(QStringLiteral("dt ="), Panel1);
    DtLabel->setObjectName(QStringLiteral("DtLabel"));
    DtLabel->move(120, 60);
    DtLabel->adjustSize();

    EditDT = new QLineEdit(QStringLiteral("0"), Panel1);
    EditDT->setObjectName(QStringLiteral("EditDT"));
    EditDT->setGeometry(144, 56, 49, 21);
    EditDT->installEventFilter(this);

    Null00 = new QPushButton(QStringLiteral("0"), Panel1);
    Null00->setObjectName(QStringLiteral("Null00"));
    Null00->setGeometry(200, 54, 25, 25);
    Null00->setFocusPolicy(Qt::NoFocus);
    Null00->setFont(PixelFont(QStringLiteral("Arial"), QFont::SansSerif, 16, true));
    Null00->setToolTip(QStringLiteral("Make null of velocity"));
    connect(Null00, &QPushButton::clicked, this, &TMainForm::Null00Click);

    TrackBar = new QSlider(Qt::Horizontal, Panel1);
    TrackBar->setObjectName(QStringLiteral("TrackBar"));
    TrackBar->setGeometry(114, 81, 119, 33);
    TrackBar->setRange(0, 10);
    TrackBar->setValue(5);
    TrackBar->setTickInterval(1);
    TrackBar->setTickPosition(QSlider::TicksBelow);
    TrackBar->setPageStep(1);
    TrackBar->setToolTip(QStringLiteral("Amplitude"));
    connect(TrackBar, &QSlider::valueChanged, this, &TMainForm::TrackBarChange);

    ShapeLime = new Lamp(Panel1);
    ShapeLime->setObjectName(QStringLiteral("ShapeLime"));
    ShapeLime->setGeometry(150, 113, 19, 21);
    ShapeRed = new Lamp(Panel1);
    ShapeRed->setObjectName(QStringLiteral("ShapeRed"));
    ShapeRed->setGeometry(174, 113, 19, 21);

    Go = new QPushButton(Panel1);
    Go->setObjectName(QStringLiteral("Go"));
    Go->setGeometry(131, 140, 86, 29);
    Go->setEnabled(false);
    connect(Go, &QPushButton::clicked, this, &TMainForm::GoClick);
    SetRunningLook(false);

    // The arrows point the way each button turns or zooms.
    auto speedButton = [this](const char* name, QChar glyph, QRect geometry, int pixelSize) {
        auto* button = new QPushButton(glyph.isNull() ? QString() : QString(glyph), Panel1);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(geometry);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFont(PixelFont(font().family(), QFont::SansSerif, pixelSize));
        return button;
    };
    MivBack = speedButton("MivBack", QChar(0x2197), QRect(12, 107, 37, 22), 19);
    MivTeta = speedButton("MivTeta", QChar(0x21E7), QRect(60, 107, 23, 22), 19);
    MivPsi = speedButton("MivPsi", QChar(0x21D7), QRect(84, 107, 23, 22), 19);
    MivPhi = speedButton("MivPhi", QChar(0x21E6), QRect(36, 131, 23, 22), 16);
    MivStop = speedButton("MivStop", QChar(), QRect(60, 131, 23, 22), 16);
    MivPhi1 = speedButton("MivPhi1", QChar(0x21E8), QRect(84, 131, 23, 22), 16);
    MivForvard = speedButton("MivForvard", QChar(0x2199), QRect(12, 155, 37, 22), 19);
    MivTeta1 = speedButton("MivTeta1", QChar(0x21E9), QRect(60, 155, 23, 22), 19);
    MivPsi1 = speedButton("MivPsi1", QChar(0x21D9), QRect(84, 155, 23, 22), 19);

    auto turn = [this](QPushButton* button, TurnButton which) {
        connect(button, &QPushButton::clicked, this, [this, which] {
            Scene scene = MakeScene();
            Turn(scene, which);
            PresentImage();
        });
    };
    turn(MivTeta, TurnButton::MivTeta);
    turn(MivTeta1, TurnButton::MivTeta1);
    turn(MivPsi, TurnButton::MivPsi);
    turn(MivPsi1, TurnButton::MivPsi1);
    turn(MivPhi, TurnButton::MivPhi);
    turn(MivPhi1, TurnButton::MivPhi1);
    connect(MivStop, &QPushButton::clicked, this, [this] { ViewCommand(&StopSpin); });
    connect(MivBack, &QPushButton::clicked, this, [this] { ViewCommand(&ZoomOut); });
    connect(MivForvard, &QPushButton::clicked, this, [this] { ViewCommand(&ZoomIn); });

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(300);
    connect(Timer, &QTimer::timeout, this, &TMainForm::TimerTimer);
    Timer->start();
}

// Pan sits at the bottom of the client area, Panel1 at its right; the drawing area is above Pan.
void TMainForm::LayOutPanel() {
    const QWidget* client = centralWidget();
    const int width = client->width(), height = client->height();
    Pan->setGeometry(0, height - PanHeight, width, PanHeight);
    Panel1->setGeometry(width - Panel1Width, 0, Panel1Width, PanHeight);
    const int top = std::max(PanTop(), 0);
    Picture->setGeometry(0, 0, width, top);
    const int imageWidth = std::max(OuterWidth(), width);
    if (Image().width() != std::max(imageWidth, 1) || Image().height() != std::max(top, 1)) {
        canvas_.Resize(imageWidth, top);
    }
}

int TMainForm::OuterWidth() const { return frameGeometry().width(); }

int TMainForm::PanTop() const { return Pan->y(); }

DrawingArea TMainForm::Area() const { return DrawingArea{OuterWidth(), PanTop()}; }

Scene TMainForm::MakeScene() { return Scene{Sim, View, canvas_, Area()}; }

void TMainForm::PresentImage() {
    imageDirty_ = false;
    Picture->ShowOwnDrawing();
}

void TMainForm::PresentListing() {
    listingDirty_ = false;
    listing_->Present();
}

void TMainForm::PresentNow() {
    if (imageDirty_) PresentImage();
    if (listingDirty_) PresentListing();
    pictureClock_.restart();
    listingClock_.restart();
}

void TMainForm::DrawMivonsNow() {
    DrawMivons(Sim, View, canvas_, Area());
    PresentImage();
}

void TMainForm::DrawSpiralNow() {
    DrawSpiral(Sim, View, canvas_, Area());
    PresentImage();
}

void TMainForm::RedrawViewNow() {
    RedrawView(Sim, View, canvas_, Area());
    PresentImage();
}

void TMainForm::ViewCommand(void (*command)(Scene&)) {
    Scene scene = MakeScene();
    command(scene);
    PresentImage();
}


LawKind TMainForm::SelectedLaw() const {
    if (PGravons->isChecked()) return LawKind::PGravons;
    if (SEGravons->isChecked()) return LawKind::SEGravons;
    if (SPGravons->isChecked()) return LawKind::SPGravons;
    if (AcceleratZero->isChecked()) return LawKind::AcceleratZero;
    return LawKind::EGravons;
}

// ---------------------------------------------------------------------------------------------
// Start-up

void TMainForm::FormCreate() {
    SetCenter(View, OuterWidth(), PanTop());
    View.Scale = 120;
    View.DTeta = 0;
    View.DPsi = 0;
    View.DPhi = 0;
    Sim.SpiralMode = true;
    Sim.SlotCount = MaxSlots;
    View.FigureKind = 1;
    BuildRotMatrix(View, View.DTeta, View.DPsi, View.DPhi);

    // Reopens what the start file names, or builds a figure. A reported file error goes on as
    // if the file were missing, so that start-up always ends complete.
    bool recordLoaded = false;
    std::string firstLine;
    const FileStatus start = ReadStartFile(startFilePath_, firstLine);
    if (!start.Ok()) {
        if (start.failure == FileStatus::Failure::Open) {
            QDir().mkpath(QFileInfo(QString::fromStdString(startFilePath_)).absolutePath());
            const FileStatus created = WriteFileSafely(startFilePath_, {});
            if (!created.Ok()) prompts_.Error(this, PathText(created.message));
        } else {
            prompts_.Error(this, PathText(start.message));
        }
        BuildFigure(Sim, View.FigureKind);
        Sim.ConfigName = "ZuvidoSpiral";
    } else if ((Sim.StartName = firstLine).empty()) {
        BuildFigure(Sim, View.FigureKind);
        Sim.ConfigName = "ZuvidoSpiral";
    } else {
        Sim.SpiralMode = false;
        Go->setEnabled(true);
        Sim.ConfigName = Sim.StartName;
        FName->setText(PathText(Sim.ConfigName));
        const FileStatus config = ReadConfigFile(Sim, Sim.ConfigName);
        if (!config.Ok()) {
            if (config.failure != FileStatus::Failure::Open) prompts_.Error(this, PathText(config.message));
            BuildFigure(Sim, View.FigureKind);
            FName->setText(QStringLiteral("The easy square"));
        } else {
            LoadFromRecord(Sim);
            recordLoaded = true;
        }
    }

    Sim.ConfigNameHasFile = recordLoaded;
    commentSavedText_ = Comment->toPlainText();
    if (recordLoaded) LoadCommentary();

    View.MoveStep = 5;
    View.ScaleStep = 3;
    View.AngleStep = 0.01L;
    RefreshListing();
    Sim.Stopped = true;
    Sim.Dt = 0.0001L;
    Sim.AnnDistance = 0.01L;
    // The dt box shows the dt in force, so that the box and the run agree from the start.
    EditDT->setText(NumberText(Sim.Dt));
}

// ---------------------------------------------------------------------------------------------
// Paint, resize, timer and view menu

void TMainForm::FormPaint() {
    SetCenter(View, OuterWidth(), PanTop());
    if (Sim.SpiralMode) {
        DrawSpiral(Sim, View, canvas_, Area());
    } else {
        Sim.ConfigName = Sim.StartName;
        DrawMivons(Sim, View, canvas_, Area());
        RefreshListing();
    }
}

void TMainForm::FormResize() {
    LayOutPanel();
    SetCenter(View, OuterWidth(), PanTop());
    const int left = Panel1->x() - 5;
    FName->resize(std::max(left + 3, 0), FName->height());
    Comment->resize(std::max(left + 3, 0), std::max(PageControl->height() - 29, 0));
    PageControl->resize(std::max(left, 0), PageControl->height());
    MivonsTable->resize(std::max(left - 2, 0), MivonsTable->height());
    static_cast<ListingGrid*>(MivonsTable)->SetColumnWidth(std::max((left - 30) / 6, 0));
    RedrawViewNow();
}

void TMainForm::TimerTimer() {
    if (!View.SpinOn) return;
    Scene scene = MakeScene();
    TimerTick(scene);
    PresentImage();
}

void TMainForm::TrackBarChange(int position) { SetStepsFromTrackBar(View, position); }

void TMainForm::ShowSpinClick() { View.SpinOn = ShowSpin->isChecked(); }

void TMainForm::ShowNumbersOfPointsClick() {
    Scene scene = MakeScene();
    SetShowNumbers(scene, ShowNumbersOfPoints->isChecked());
    PresentImage();
}

void TMainForm::MoveToCenterClick() { ViewCommand(&::MoveToCenter); }

// ---------------------------------------------------------------------------------------------
// Listing, dt box, time label, exit

void TMainForm::RefreshListing() {
    listing_->Snapshot(Sim, ListVelocities);
    listingDirty_ = true;
    if (runDepth_ == 0) PresentNow();
}

QString TMainForm::ListingCellText(int col, int row) const { return listing_->CellText(col, row); }

void TMainForm::MivonsTableDblClick() {
    ListVelocities = !ListVelocities;
    RefreshListing();
}

void TMainForm::EditDTExit() {
    if (const std::optional<Extended> value = ReadNumberBox(*EditDT, prompts_, this)) Sim.Dt = *value;
}

void TMainForm::LTimeDblClick() { Sim.ShowTime = !Sim.ShowTime; }

void TMainForm::Exit1Click() { close(); }

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == EditDT || watched == Comment) {
        // Ctrl+arrows belong to the picture's shift commands, not to the cursor.
        if (type == QEvent::ShortcutOverride && IsCtrlArrow(static_cast<QKeyEvent*>(event))) return true;
        if (type == QEvent::FocusOut && LeavesControl(event)) {
            if (watched == EditDT) {
                EditDTExit();
            } else {
                CommentExit();
            }
            return false;
        }
        if (watched == EditDT && type == QEvent::KeyPress) return IsDiscardedNumericKey(static_cast<QKeyEvent*>(event));
        return false;
    }
    if (type == QEvent::MouseButtonDblClick) {
        if (watched == LTime) {
            LTimeDblClick();
            return true;
        }
        MivonsTableDblClick();
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Enter presses Go while it is the default button, Esc while it is the cancel button.
void TMainForm::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && Go->isDefault() && Go->isEnabled()) {
        Go->click();
        return;
    }
    if (key == Qt::Key_Escape && Go->property("cancel").toBool() && Go->isEnabled()) {
        Go->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // A close during a run waits for the run to stop.
    if (runDepth_ > 0) {
        closeRequested_ = true;
        event->ignore();
        return;
    }
    // A note that is in no commentary file yet is offered for saving; if that fails, the window
    // stays open with the note.
    if (!OfferToSaveCommentary()) {
        event->ignore();
        return;
    }
    event->accept();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (sizedToFrame_) return;
    sizedToFrame_ = true;
    // The outer size includes the frame, which is known only once the window is shown.
    const QSize frame = frameGeometry().size() - size();
    if (frame.width() > 0 || frame.height() > 0) {
        resize(OuterWindowWidth - frame.width(), OuterWindowHeight - frame.height());
    }
}

// ---------------------------------------------------------------------------------------------
// Go / Stop and the run

void TMainForm::SetRunningLook(bool running) {
    Go->setText(running ? QStringLiteral("Stop") : QStringLiteral("Go"));
    Go->setIcon(style()->standardIcon(running ? QStyle::SP_DialogCancelButton : QStyle::SP_DialogOkButton));
    Go->setDefault(!running);
    Go->setProperty("cancel", running);
    ShapeRed->SetColor(running ? RedColor : MaroonColor);
    ShapeLime->SetColor(running ? GreenColor : LimeColor);
    // The submenu's items follow it: their shortcuts do not look at the submenu.
    for (QAction* item : {Images, Mivons1, Spiral1}) item->setEnabled(!running);
    Null00->setEnabled(!running);
}

void TMainForm::GoClick() {
    if (!Sim.Stopped) {
        // Arrives through the pump of the run in progress; the run ends after this step.
        SetRunningLook(false);
        Sim.Stopped = true;
        return;
    }
    SetRunningLook(true);
    Sim.Stopped = false;
    Null00->setText(QStringLiteral("0"));
    {
        QPalette palette = Null00->palette();
        palette.setColor(QPalette::ButtonText, MaroonColor);
        Null00->setPalette(palette);
    }

    WindowRunHooks hooks(*this);
    ++runDepth_;
    pictureClock_.start();
    listingClock_.start();
    const std::optional<StepFault> fault = RunLoop(Sim, hooks, Sim.StepCount);
    --runDepth_;
    PresentNow();

    if (fault) {
        SetRunningLook(false);
        prompts_.Error(this, PathText(fault->Message()));
    }
    if (runDepth_ == 0 && closeRequested_) {
        closeRequested_ = false;
        close();
    }
}

void TMainForm::StepDone() {
    if (Sim.ShowTime) LTime->setText(QString::number(Sim.StepCount));
    DrawMivons(Sim, View, canvas_, Area());
    imageDirty_ = true;
    if (ShowList->isChecked()) RefreshListing();
    if (imageDirty_ && pictureClock_.elapsed() >= PictureInterval) {
        PresentImage();
        pictureClock_.restart();
    }
    if (listingDirty_ && listingClock_.elapsed() >= ListingInterval) {
        PresentListing();
        listingClock_.restart();
    }
}

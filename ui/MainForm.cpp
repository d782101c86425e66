#include "ui/MainForm.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLayout>
#include <QTimer>
#include <QUndoStack>

#include "core/Global.h"
#include "core/NumberText.h"
#include "core/RunLoop.h"
#include "figures/Figures.h"
#include "persistence/ConfigFiles.h"
#include "persistence/MivonFileRecord.h"
#include "persistence/OutputTargets.h"
#include "persistence/TimelineFile.h"
#include "ui/EditDlg.h"
#include "ui/FormFonts.h"
#include "ui/KinetariumIcon.h"
#include "ui/ListingModel.h"
#include "ui/NumberBoxes.h"
#include "ui/PathText.h"
#include "ui/Placement.h"
#include "ui/PlotsWindow.h"
#include "ui/Prompts.h"
#include "ui/RunGlyphs.h"
#include "ui/TerminationSignals.h"
#include "ui/TimelineBar.h"
#include "view/Camera.h"
#include "view/ViewState.h"

namespace {

// During a run the picture is shown at most at the display's rate (ms), and the listing, whose
// repaint costs several steps, at most 25 times a second: numbers changing faster are not read.
// The plots follow the picture, as often as the listing: a chart lays out its whole curve again
// for any change it is handed, which at the display's rate would cost a third of the run.
constexpr qint64 PictureInterval = 16;
constexpr qint64 ListingInterval = 40;
constexpr qint64 PlotsInterval = 40;

const QColor LimeColor(0, 255, 0);
const QColor GreenColor(0, 128, 0);
const QColor MaroonColor(128, 0, 0);
const QColor RedColor(255, 0, 0);

bool IsUndoKey(const QKeyEvent* key) {
    return key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
           QKeySequence(key->keyCombination()) == QKeySequence(Qt::CTRL | Qt::Key_Y);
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

// What the window gives a run: the law of the radio buttons, the per-step drawing and listing,
// and the event pump.
class WindowRunHooks : public RunHooks {
public:
    explicit WindowRunHooks(TMainForm& form) : form_(form) {}
    LawKind SelectedLaw() override { return form_.SelectedLaw(); }
    void Annihilated(const SimState& sim, const Annihilations& pairs) override {
        if (form_.history_.AtLast() && sim.StepCount == form_.history_.Last() + 1)
            form_.history_.Annihilated(sim.StepCount, pairs);
    }
    void StepDone(SimState&) override { form_.StepDone(); }
    void PumpEvents(SimState&) override { QCoreApplication::processEvents(); }

private:
    TMainForm& form_;
};

// ---------------------------------------------------------------------------------------------

// During a run, Esc anywhere in the main window or the plots window presses Stop at the first
// press. It is taken before the control that has the focus sees it: a menu bar left in keyboard
// mode by a menu closed with Esc would otherwise swallow it. Open menus are windows of their own
// and keep their Esc.
class EscapePressesStop : public QObject {
public:
    explicit EscapePressesStop(TMainForm& form) : QObject(&form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (!widget) return false;
        const QWidget* window = widget->window();
        if (window != &form_ && (!form_.Plots() || window != form_.Plots())) return false;
        if (!form_.Go->property("cancel").toBool() || !form_.Go->isEnabled()) return false;
        form_.Go->click();
        return true;
    }

private:
    TMainForm& form_;
};

// ---------------------------------------------------------------------------------------------

TMainForm::TMainForm(Prompts& prompts, QString startFilePath, QString namedConfiguration, QWidget* parent)
    : QMainWindow(parent),
      prompts_(prompts),
      startFilePath_(startFilePath.toStdString()),
      namedConfiguration_(PathBytes(namedConfiguration)) {
    setupUi(this);
    ApplyFontPixelSizes(*this);
    // A form's font has no style hint; with it a missing Arial falls back on the platform's sans face.
    QFont zeroFont = Null00->font();
    zeroFont.setStyleHint(QFont::SansSerif);
    Null00->setFont(zeroFont);
    // Only now, with its fonts in place: while its scroll bars are on, a grid that changes font
    // reorders its children as the font spreads, and its top header misses the change.
    MivonsTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MivonsTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The icon is drawn from the program's SVG at build time, a resource a form does not name.
    setWindowIcon(KinetariumIcon());
    // A form names the submenu but not its item in the View menu, which Go's look enables.
    Images = ImagesMenu->menuAction();
    Images->setObjectName(QStringLiteral("Images"));
    // The Manager menu is never shown (a form cannot hide a menu's item); the window takes its
    // items so that their shortcuts work.
    Manager1->menuAction()->setVisible(false);
    addActions(Manager1->actions());
    // These labels take the size of their text in the platform's font.
    Label1->adjustSize();
    DtLabel->adjustSize();
    LTime->adjustSize();
    Picture->Attach(*this);

    escapeFilter_ = new EscapePressesStop(*this);
    // The bar lies below Pan, in room that the window grows by (see LayOutPanel).
    timelineBar_ = new TimelineBar(centralWidget());
    timelineBar_->setObjectName(QStringLiteral("TimelineBar"));
    timelineBar_->SetMoves({TimelineStart1, PreviousAnnihilation1, StepBack1, StepForward1, NextAnnihilation1,
                            TimelineEnd1});
    measureTimer_ = new QTimer(this);
    measureTimer_->setObjectName(QStringLiteral("MeasureTimer"));
    history_.rowAdded = [this](const ObservableRow& row) {
        if (PlotsShown()) plots_->RowAdded(row);
    };
    history_.rowsReplaced = [this] {
        if (PlotsShown()) plots_->RowsReplaced();
    };
    listing_ = new ListingModel(this);
    listing_->SetDecimalSeparator(LocaleDecimalSeparator());
    MivonsTable->setModel(listing_);
    connect(listing_, &QAbstractItemModel::headerDataChanged, MivonsTable, &ListingGrid::RefreshCorner);

    SetUpUndo();

    // A form holds widgets and actions only.
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(300);

    ConnectHandlers();
    SetRunningLook(false);
    Timer->start();

    // The form's size is the outer size, frame included (see showEvent); the timeline bar adds
    // its height, so that the drawing area and the panel keep theirs.
    outerSize_ = size() + QSize(0, TimelineBar::BarHeight);
    CentreOnScreen(*this, outerSize_);
    // Lay the client area out now: start-up needs the top of Pan.
    layout()->activate();
    LayOutPanel();

    FormCreate();
    PresentUndo();
}

// A recording that no close ended is kept as it stands.
TMainForm::~TMainForm() {
    TearDownUndo();
    if (recording_.IsOpen() && recording_.Complete().Ok()) recording_.Commit();
}

void TMainForm::AttachDialogs(QDialog* editDlg, QDialog* aboutBox) {
    EditDlg = editDlg;
    AboutBox = aboutBox;
    // The editor's saves are kept off the trajectory being recorded.
    if (auto* editor = qobject_cast<TEditDlg*>(editDlg)) editor->SetOutputGuard(this);
}

void TMainForm::ConnectHandlers() {
    const std::pair<QAction*, void (TMainForm::*)()> commands[] = {
        {New1, &TMainForm::New1Click},
        {Open1, &TMainForm::Open1Click},
        {Save1, &TMainForm::Save1Click},
        {Saveas1, &TMainForm::Saveas1Click},
        {Exit1, &TMainForm::Exit1Click},
        {Mivons1, &TMainForm::Mivons1Click},
        {Spiral1, &TMainForm::Spiral1Click},
        {ShowSpin, &TMainForm::ShowSpinClick},
        {ShowNumbersOfPoints, &TMainForm::ShowNumbersOfPointsClick},
        {MoveToCenter, &TMainForm::MoveToCenterClick},
        {Arrange1, &TMainForm::Arrange1Click},
        {GenerateFigure1, &TMainForm::GenerateFigure1Click},
        {Plots1, &TMainForm::Plots1Click},
        {Trails1, &TMainForm::Trails1Click},
        {TrailInterval1, &TMainForm::TrailInterval1Click},
        {RecordTrajectory1, &TMainForm::RecordTrajectory1Click},
        {SavePicture1, &TMainForm::SavePicture1Click},
        {SaveTimelineAs1, &TMainForm::SaveTimelineAs1Click},
        {Timeline1, &TMainForm::Timeline1Click},
        {TimelineStart1, &TMainForm::TimelineStart1Click},
        {PreviousAnnihilation1, &TMainForm::PreviousAnnihilation1Click},
        {StepBack1, &TMainForm::StepBack1Click},
        {StepForward1, &TMainForm::StepForward1Click},
        {NextAnnihilation1, &TMainForm::NextAnnihilation1Click},
        {TimelineEnd1, &TMainForm::TimelineEnd1Click},
        {Undo1, &TMainForm::Undo1Click},
        {Redo1, &TMainForm::Redo1Click},
        {UndoHistory1, &TMainForm::UndoHistory1Click},
        {Help1, &TMainForm::Help1Click},
        {RusHelp, &TMainForm::RusHelpClick},
        {PolHelp, &TMainForm::PolHelpClick},
        {About1, &TMainForm::About1Click},
    };
    for (const auto& [action, handler] : commands) connect(action, &QAction::triggered, this, handler);

    const std::pair<QAction*, ShiftDirection> shifts[] = {{Left1, ShiftDirection::Left},
                                                          {Right1, ShiftDirection::Right},
                                                          {Up1, ShiftDirection::Up},
                                                          {Down1, ShiftDirection::Down}};
    for (const auto& [action, direction] : shifts) {
        connect(action, &QAction::triggered, this, [this, direction = direction] {
            Scene scene = MakeScene();
            ShiftPicture(scene, direction);
            PresentImage();
        });
    }

    const std::pair<QPushButton*, TurnButton> turns[] = {
        {MivTeta, TurnButton::MivTeta}, {MivTeta1, TurnButton::MivTeta1}, {MivPsi, TurnButton::MivPsi},
        {MivPsi1, TurnButton::MivPsi1}, {MivPhi, TurnButton::MivPhi}, {MivPhi1, TurnButton::MivPhi1}};
    for (const auto& [button, which] : turns) {
        connect(button, &QPushButton::clicked, this, [this, which = which] {
            Scene scene = MakeScene();
            Turn(scene, which);
            PresentImage();
        });
    }
    connect(MivStop, &QPushButton::clicked, this, [this] { ViewCommand(&StopSpin); });
    connect(MivBack, &QPushButton::clicked, this, [this] { ViewCommand(&ZoomOut); });
    connect(MivForvard, &QPushButton::clicked, this, [this] { ViewCommand(&ZoomIn); });
    connect(Go, &QPushButton::clicked, this, &TMainForm::GoClick);
    connect(InspectCopy, &QPushButton::clicked, this, &TMainForm::InspectCopyClick);
    connect(MivonsTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TMainForm::ListingSelectionChanged);
    connect(Null00, &QPushButton::clicked, this, &TMainForm::Null00Click);
    connect(TrackBar, &QSlider::valueChanged, this, &TMainForm::TrackBarChange);
    connect(Comment, &QPlainTextEdit::textChanged, this, &TMainForm::CommentChange);
    connect(Timer, &QTimer::timeout, this, &TMainForm::TimerTimer);
    for (QRadioButton* law : {EGravons, PGravons, SEGravons, SPGravons, AcceleratZero}) {
        connect(law, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked) LawClick();
        });
    }
    connect(timelineBar_, &TimelineBar::Dragged, this, &TMainForm::DragToStep);
    connect(timelineBar_, &TimelineBar::Chosen, this, &TMainForm::ShowStep);
    connect(measureTimer_, &QTimer::timeout, this, &TMainForm::MeasureObservablesLater);
    connect(undoStack_, &QUndoStack::indexChanged, this, &TMainForm::PresentUndo);
    connect(undoStack_, &QUndoStack::cleanChanged, this, &TMainForm::PresentUndo);

    // Double-clicks anywhere on the listing, the time label's double-click, and the boxes' key
    // filters and focus losses.
    MivonsTable->viewport()->installEventFilter(this);
    MivonsTable->horizontalHeader()->viewport()->installEventFilter(this);
    MivonsTable->verticalHeader()->viewport()->installEventFilter(this);
    if (auto* corner = MivonsTable->findChild<QAbstractButton*>()) corner->installEventFilter(this);
    LTime->installEventFilter(this);
    EditDT->installEventFilter(this);
    Comment->installEventFilter(this);
}

// Pan sits at the bottom of the client area, above the timeline bar when it is shown, and Panel1 at
// its right, each keeping the form's height and width; the drawing area is above Pan.
void TMainForm::LayOutPanel() {
    const QWidget* client = centralWidget();
    const int width = client->width(), height = client->height();
    const int bar = timelineBar_->isHidden() ? 0 : TimelineBar::BarHeight;
    timelineBar_->setGeometry(0, height - bar, width, TimelineBar::BarHeight);
    Pan->setGeometry(0, height - bar - Pan->height(), width, Pan->height());
    Panel1->move(width - Panel1->width(), 0);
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
    PresentInspector();
}

void TMainForm::PresentListing() {
    listingDirty_ = false;
    listing_->Present();
}

// The label takes the size of its text.
void TMainForm::PresentTime() {
    timeDirty_ = false;
    timeAtNextStep_ = false;
    LTime->setText(QString::number(timeCount_));
    LTime->adjustSize();
}

void TMainForm::ShowTimeNow(std::int64_t count) {
    timeCount_ = count;
    PresentTime();
}

void TMainForm::PresentNow() {
    if (imageDirty_) PresentImage();
    if (listingDirty_) PresentListing();
    if (timeDirty_) PresentTime();
    PresentTimeline();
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

    // The program's own folder holds the start file: a first start makes it, whichever road it
    // takes, so that the file commands can record their file there.
    QDir().mkpath(QFileInfo(QString::fromStdString(startFilePath_)).absolutePath());

    // Reopens what the start file names, or builds a figure. A configuration named on the command
    // line stands in for the start file's first line. A reported file error goes on as if the file
    // were missing, so that start-up always ends complete.
    bool recordLoaded = false;
    std::int64_t fileBytes = 0;
    const bool named = !namedConfiguration_.empty();
    // A timeline named on the command line is opened as Open opens it, once start-up is complete;
    // the easy square stays if it cannot be read.
    const bool namedTimeline = named && IsTimelineFile(namedConfiguration_);
    std::string firstLine = namedConfiguration_;
    const FileStatus start = named ? FileStatus{} : ReadStartFile(startFilePath_, firstLine);
    if (namedTimeline) {
        Sim.SpiralMode = false;
        Go->setEnabled(true);
        BuildFigure(Sim, View.FigureKind);
        Sim.StartName = Sim.ConfigName = namedConfiguration_;
        FName->setText(QStringLiteral("The easy square"));
    } else if (!start.Ok()) {
        if (start.failure == FileStatus::Failure::Open) {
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
        const FileStatus config = ReadConfigFile(Sim, Sim.ConfigName, &fileBytes);
        if (!config.Ok()) {
            // The user named this file: whatever keeps it from being shown is said, with its name.
            if (named)
                prompts_.Error(this, QStringLiteral("The configuration '%1' could not be read: %2")
                                         .arg(PathText(Sim.ConfigName), PathText(config.message)));
            else if (config.failure != FileStatus::Failure::Open)
                prompts_.Error(this, PathText(config.message));
            BuildFigure(Sim, View.FigureKind);
            FName->setText(QStringLiteral("The easy square"));
        } else {
            LoadFromRecord(Sim);
            recordLoaded = true;
        }
    }

    Sim.ConfigNameHasFile = recordLoaded;
    Sim.ConfigFileLonger = recordLoaded && fileBytes > std::int64_t(RecordSize);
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
    RestartHistory();
    if (Sim.ConfigFileLonger) TellLongerFile(Sim.ConfigName, fileBytes);
    if (namedTimeline) OpenTimeline(PathText(namedConfiguration_));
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
    MivonsTable->SetColumnWidth(std::max((left - 30) / 6, 0));
    // The inspector's page is laid out as the commentary's, its button at the right.
    const int pageHeight = std::max(PageControl->height() - 29, 0);
    InspectTable->resize(std::max(left + 3, 0), std::max(pageHeight - InspectCopy->height() - 2, 0));
    InspectCopy->move(std::max(left + 3 - InspectCopy->width(), 0), InspectTable->height() + 1);
    InspectHint->move(InspectHint->x(), InspectCopy->y() + (InspectCopy->height() - InspectHint->height()) / 2);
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
    const std::optional<Extended> value = ReadNumberBox(*EditDT, prompts_, this);
    if (!value || std::memcmp(&*value, &Sim.Dt, 10) == 0) return;
    ContinueFromShownStep();
    // Before the typing, the box showed the dt in force.
    ConfigurationSnapshot before = CurrentSnapshot();
    before.dtShown = NumberText(Sim.Dt).toStdString();
    Sim.Dt = *value;
    RecordStateChange();
    // A dt changed during a run belongs to the run's entry.
    if (!Running())
        PushChange(UndoEntry::Kind::Edit, QStringLiteral("dt = %1").arg(NumberText(Sim.Dt)), before,
                   ConfigurationEntry::DtMerge);
}

// The label answers at once: switched on, it shows the very next step's count; switched off, it
// keeps the last count it was given, which may still be waiting for the picture's pace.
void TMainForm::LTimeDblClick() {
    Sim.ShowTime = !Sim.ShowTime;
    timeAtNextStep_ = Sim.ShowTime;
    if (!Sim.ShowTime && timeDirty_) PresentTime();
}

void TMainForm::Exit1Click() { close(); }

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == EditDT || watched == Comment) {
        // Ctrl+arrows belong to the picture's shift commands, not to the cursor.
        if (type == QEvent::ShortcutOverride && IsCtrlArrow(static_cast<QKeyEvent*>(event))) return true;
        // The dt box's key filter lets no control character in, so the undo keys are the window's.
        if (watched == EditDT && type == QEvent::ShortcutOverride && IsUndoKey(static_cast<QKeyEvent*>(event)))
            return true;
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

// Enter presses Go while it is the default button; Esc, while it is the cancel button, is taken
// before any control of the window (see EscapePressesStop). Without a run, Esc lets go of a drag,
// or else of the chosen mivons.
void TMainForm::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !Running() &&
        (drag_ || !selection_.empty())) {
        if (drag_) {
            CancelArrangeDrag();
        } else {
            ClearSelection();
        }
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && Go->isDefault() && Go->isEnabled()) {
        Go->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Unsaved edits and a note that is in no commentary file yet are offered for saving, at once,
    // also during a run; on Cancel, or if the save fails, the window stays open with them. Ending
    // by a signal, there is no one to ask.
    if (!endingBySignal_ && !closeAsked_ && !AskToSaveChanges()) {
        event->ignore();
        return;
    }
    // A close during a run waits for the run to stop.
    if (runDepth_ > 0) {
        closeRequested_ = true;
        closeAsked_ = true;
        event->ignore();
        return;
    }
    if (plots_) plots_->close();
    EndRecording();
    event->accept();
}

void TMainForm::EndBySignal(int) {
    if (endingBySignal_) return;
    endingBySignal_ = true;
    CancelOpenDialogs();
    // A run stops after its step, and its end closes the window (see GoClick).
    if (Running() && !Sim.Stopped) {
        SetRunningLook(false);
        Sim.Stopped = true;
    }
    // Once the cancelled dialogs have returned to their handlers, and so to this event loop.
    QTimer::singleShot(0, this, [this] { close(); });
}

QString TMainForm::OutputClash(const QString& path, OutputKind kind) const {
    struct Held {
        std::string file;
        const char* what;
    };
    std::vector<Held> held;
    if (kind != OutputKind::Configuration) {
        if (Sim.ConfigNameHasFile) {
            held.push_back({Sim.ConfigName, "the open configuration"});
            held.push_back({CommentFileName(Sim.ConfigName), "the commentary of the open configuration"});
        }
        held.push_back({startFilePath_, "the start file"});
    }
    if (kind != OutputKind::Trajectory && Recording()) held.push_back({recordingFile_, "the trajectory being recorded"});
    if (kind != OutputKind::Timeline && !openTimelineFile_.empty())
        held.push_back({openTimelineFile_, "the timeline file shown"});
    const std::string target = PathBytes(path);
    for (const Held& file : held) {
        if (!SameFile(target, file.file)) continue;
        const char* refused = kind == OutputKind::Configuration ? "The configuration was not saved"
                              : kind == OutputKind::Trajectory  ? "No trajectory is recorded"
                              : kind == OutputKind::Table       ? "The table was not exported"
                              : kind == OutputKind::Timeline    ? "The timeline was not saved"
                                                                : "The picture was not saved";
        return QStringLiteral("%1: '%2' is %3").arg(QLatin1String(refused), path, QLatin1String(file.what));
    }
    return {};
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
        resize(outerSize_ - frame);
    }
}

// ---------------------------------------------------------------------------------------------
// Go / Stop and the run

void TMainForm::SetRunningLook(bool running) {
    Go->setText(running ? QStringLiteral("Stop") : QStringLiteral("Go"));
    Go->setIcon(running ? CrossGlyph() : CheckMarkGlyph());
    Go->setDefault(!running);
    Go->setProperty("cancel", running);
    ShapeRed->SetColor(running ? RedColor : MaroonColor);
    ShapeLime->SetColor(running ? GreenColor : LimeColor);
    // The submenu's items follow it: their shortcuts do not look at the submenu.
    for (QAction* item : {Images, Mivons1, Spiral1}) item->setEnabled(!running);
    // Arranging by hand waits for the run to stop.
    Arrange1->setEnabled(!running);
    Null00->setEnabled(!running);
}

void TMainForm::GoClick() {
    if (!Sim.Stopped) {
        // Arrives through the pump of the run in progress; the run ends after this step.
        SetRunningLook(false);
        Sim.Stopped = true;
        return;
    }
    // At an earlier step the run goes on from there.
    ContinueFromShownStep();
    // Arranging by hand ends with a run.
    if (Arrange1->isChecked()) {
        Arrange1->setChecked(false);
        Arrange1Click();
    }
    MatchHistoryToState();
    runStart_ = CurrentSnapshot();
    SetRunningLook(true);
    Sim.Stopped = false;
    Null00->setText(QStringLiteral("0"));
    {
        QPalette palette = Null00->palette();
        palette.setColor(QPalette::ButtonText, MaroonColor);
        Null00->setPalette(palette);
    }

    WindowRunHooks hooks(*this);
    if (runDepth_ == 0) QCoreApplication::instance()->installEventFilter(escapeFilter_);
    ++runDepth_;
    PresentUndo();
    pictureClock_.start();
    listingClock_.start();
    plotsClock_.start();
    history_.RunStarted(Sim, SelectedLaw());
    // The step is spread over the CPUs this process may use; the bits are those of one thread.
    const std::optional<StepFault> fault = RunLoop(Sim, hooks, Sim.StepCount, AutomaticThreadCount());
    --runDepth_;
    if (runDepth_ == 0) QCoreApplication::instance()->removeEventFilter(escapeFilter_);
    if (history_.AtLast() && Sim.StepCount == history_.Last()) {
        if (fault && fault->step == Sim.StepCount + 1) history_.Refused(*fault);
        history_.RunEnded(Sim);
    }
    if (runDepth_ == 0) CloseRunEntry();
    PresentNow();
    PresentUndo();
    if (PlotsShown()) plots_->Refresh();

    if (fault) {
        SetRunningLook(false);
        prompts_.Error(this, PathText(fault->Message()));
    }
    if (runDepth_ == 0 && closeRequested_) {
        closeRequested_ = false;
        close();
        closeAsked_ = false;
        return;
    }
    // A move along the timeline that stopped the run.
    if (runDepth_ == 0 && pendingShow_) {
        const StepNumber step = *pendingShow_;
        pendingShow_.reset();
        pendingShowExact_ ? ShowStep(step) : DragToStep(step);
    }
}

void TMainForm::RefreshPlotsAtPace() {
    if (!PlotsShown() || (plotsClock_.isValid() && plotsClock_.elapsed() < PlotsInterval)) return;
    plots_->Refresh();
    plotsClock_.start();
}

// The time label, like the picture, is shown at the display's pace: a label repainted at every
// step would cost many steps each.
void TMainForm::StepDone() {
    if (Sim.ShowTime) {
        timeCount_ = Sim.StepCount;
        timeDirty_ = true;
    }
    DrawMivons(Sim, View, canvas_, Area());
    ObserveStep();
    imageDirty_ = true;
    if (ShowList->isChecked()) RefreshListing();
    if (pictureClock_.elapsed() >= PictureInterval) {
        PresentImage();
        RefreshPlotsAtPace();
        if (timeDirty_) PresentTime();
        PresentTimeline();
        pictureClock_.restart();
    } else if (timeDirty_ && timeAtNextStep_) {
        PresentTime();
    }
    if (listingDirty_ && listingClock_.elapsed() >= ListingInterval) {
        PresentListing();
        listingClock_.restart();
    }
}

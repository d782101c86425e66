#pragma once

#include <string>

#include <QColor>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QWidget>

#include "core/Extended.h"
#include "core/Laws.h"
#include "ui/CommentaryText.h"
#include "ui/ImageCanvas.h"
#include "view/SceneDrawing.h"
#include "view/ViewCommands.h"

class QAction;
class QCheckBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTableView;
class QTimer;

class ListingModel;
class Prompts;
class TGenerateFigureDlg;

// A round lamp painted in one colour.
class Lamp : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color READ Color WRITE SetColor)
public:
    explicit Lamp(QWidget* parent = nullptr);
    QColor Color() const { return color_; }
    void SetColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

class TMainForm;

// The drawing area: shows the window's image and passes mouse presses and releases on.
class PictureWidget : public QWidget {
    Q_OBJECT
public:
    explicit PictureWidget(TMainForm& form, QWidget* parent);
    // Shows what the program has just drawn, without the paint handler's own drawing.
    void ShowOwnDrawing();
    // Asks for the window's own paint handler to draw anew at the next paint, which comes at once.
    void AskForRepaint();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TMainForm& form_;
    bool ownDrawingPending_ = false;
};

// The main window. Handlers work on the process-wide Sim and View; controls carry their names as
// object names.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    TMainForm(Prompts& prompts, QString startFilePath, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The editor dialog and the about box, created after the main window.
    void AttachDialogs(QDialog* editDlg, QDialog* aboutBox);

    // Listing: records the state for the grid; the grid shows it at once, or during a run at the
    // display's rate and when the run stops.
    void RefreshListing();
    // Text of grid cell (col, row) as the grid shows it; row 0 and column 0 are the fixed headers.
    QString ListingCellText(int col, int row) const;

    // Drawing into the window's image; each shows the result.
    DrawingArea Area() const;
    Scene MakeScene();
    void DrawMivonsNow();
    void DrawSpiralNow();
    void RedrawViewNow();
    const QImage& Image() const { return canvas_.Image(); }
    ImageCanvas& Canvas() { return canvas_; }

    LawKind SelectedLaw() const;
    bool Running() const { return runDepth_ > 0; }

    Prompts& Ask() { return prompts_; }
    const std::string& StartFilePath() const { return startFilePath_; }

    // Handlers of this window.
    void FormCreate();
    void FormPaint();
    void FormResize();
    void GoClick();
    void TimerTimer();
    void MivonsTableDblClick();
    void EditDTExit();
    void LTimeDblClick();
    void Exit1Click();
    void TrackBarChange(int position);
    void ShowSpinClick();
    void ShowNumbersOfPointsClick();
    void MoveToCenterClick();

    // File, figure, help and commentary commands (ui/MainFormCommands.cpp).
    void New1Click();
    void Open1Click();
    void Save1Click();
    void Saveas1Click();
    void Mivons1Click();
    void Spiral1Click();
    void GenerateFigure1Click();
    void Help1Click();
    void RusHelpClick();
    void PolHelpClick();
    void About1Click();
    void Null00Click();
    void CommentChange();
    void CommentExit();

    // Window flags.
    bool ListVelocities = false;
    bool CommentChanged = false;
    QString HelpFileName;
    QDialog* EditDlg = nullptr;
    QDialog* AboutBox = nullptr;

    // Controls.
    QWidget* Pan = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QTableView* MivonsTable = nullptr;
    QPlainTextEdit* Comment = nullptr;
    QLineEdit* FName = nullptr;
    QWidget* Panel1 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QRadioButton* EGravons = nullptr;
    QRadioButton* PGravons = nullptr;
    QRadioButton* SEGravons = nullptr;
    QRadioButton* SPGravons = nullptr;
    QRadioButton* AcceleratZero = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* LTime = nullptr;
    QCheckBox* ShowList = nullptr;
    QLabel* DtLabel = nullptr;
    QLineEdit* EditDT = nullptr;
    QPushButton* Null00 = nullptr;
    QSlider* TrackBar = nullptr;
    Lamp* ShapeLime = nullptr;
    Lamp* ShapeRed = nullptr;
    QPushButton* Go = nullptr;
    QPushButton* MivBack = nullptr;
    QPushButton* MivTeta = nullptr;
    QPushButton* MivPsi = nullptr;
    QPushButton* MivPhi = nullptr;
    QPushButton* MivStop = nullptr;
    QPushButton* MivPhi1 = nullptr;
    QPushButton* MivForvard = nullptr;
    QPushButton* MivTeta1 = nullptr;
    QPushButton* MivPsi1 = nullptr;
    PictureWidget* Picture = nullptr;
    QTimer* Timer = nullptr;

    // Menus and their items.
    QMenu* File1 = nullptr;
    QMenu* View1 = nullptr;
    QMenu* ImagesMenu = nullptr;
    QMenu* Manager1 = nullptr;
    QMenu* Help0 = nullptr;
    QAction* New1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* Saveas1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* Images = nullptr;  // the "Show Images" submenu's own item
    QAction* Mivons1 = nullptr;
    QAction* Spiral1 = nullptr;
    QAction* ShowSpin = nullptr;
    QAction* ShowNumbersOfPoints = nullptr;
    QAction* MoveToCenter = nullptr;
    QAction* GenerateFigure1 = nullptr;
    QAction* Left1 = nullptr;
    QAction* Right1 = nullptr;
    QAction* Up1 = nullptr;
    QAction* Down1 = nullptr;
    QAction* Help1 = nullptr;
    QAction* RusHelp = nullptr;
    QAction* PolHelp = nullptr;
    QAction* About1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class PictureWidget;
    friend class WindowRunHooks;

    void CreateControls();
    void CreateMenus();
    void LayOutPanel();
    void SetRunningLook(bool running);
    void ViewCommand(void (*command)(Scene&));
    void PresentImage();
    void PresentListing();
    void PresentNow();
    void StepDone();
    // Save As's road: ask for a name, write the configuration under it, then the start file.
    void SaveUnderChosenName();
    // The window after a configuration replaced the shown one: mivons, Go, the name, step 0,
    // picture, listing and dt.
    void ShowNewConfiguration();
    // Replaces the memo's text by the commentary beside ConfigName, when there is one.
    void LoadCommentary();
    // Whether the memo's text differs from the text last loaded from, or saved to, a commentary
    // file, or from its text at start-up.
    bool CommentaryUnsaved() const;
    // Writes the memo's text to the commentary beside ConfigName; false, with the error box shown,
    // when it is not written.
    bool SaveCommentary();
    // The question "The text was changed. Save now?"; true for Yes.
    bool AskToSaveCommentary();
    // Asks whether to save a memo that holds unsaved text; false when the answer was Yes and the
    // save failed.
    bool OfferToSaveCommentary();
    int OuterWidth() const;
    int PanTop() const;

    Prompts& prompts_;
    std::string startFilePath_;
    ImageCanvas canvas_;
    ListingModel* listing_ = nullptr;
    TGenerateFigureDlg* generateFigureDlg_ = nullptr;
    int runDepth_ = 0;
    bool closeRequested_ = false;
    bool imageDirty_ = false;
    bool listingDirty_ = false;
    bool sizedToFrame_ = false;
    QElapsedTimer pictureClock_;
    QElapsedTimer listingClock_;
    // The memo's text as it is in its commentary file (or at start-up), that file, and the
    // encoding it came in, which a save keeps where it can.
    QString commentSavedText_;
    std::string commentSavedFile_;
    TextEncoding commentEncoding_ = TextEncoding::Utf8;
};

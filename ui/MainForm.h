#pragma once

#include <cstdint>
#include <string>

#include <QElapsedTimer>
#include <QMainWindow>
#include <QSize>
#include <QString>

#include "core/Extended.h"
#include "core/Laws.h"
#include "ui/CommentaryText.h"
#include "ui/ImageCanvas.h"
#include "ui_MainForm.h"
#include "view/SceneDrawing.h"
#include "view/ViewCommands.h"

class QDialog;
class QTimer;

class EscapePressesStop;
class ListingModel;
class Prompts;
class TGenerateFigureDlg;

// The main window. Handlers work on the process-wide Sim and View. Its controls, menus and their
// actions are those of its form (ui/MainForm.ui), under their names.
class TMainForm : public QMainWindow, public Ui::MainForm {
    Q_OBJECT
public:
    // A configuration named on the command line is opened at start-up in place of the one the
    // start file names; the start file itself is neither read nor written then.
    TMainForm(Prompts& prompts, QString startFilePath, QString namedConfiguration = {}, QWidget* parent = nullptr);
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

    // Beside the form's controls: the "Show Images" submenu's own item, and the timer.
    QAction* Images = nullptr;
    QTimer* Timer = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class PictureWidget;
    friend class WindowRunHooks;

    void ConnectHandlers();
    void LayOutPanel();
    void SetRunningLook(bool running);
    void ViewCommand(void (*command)(Scene&));
    void PresentImage();
    void PresentListing();
    void PresentTime();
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
    // Shows this count in the time label at once, in place of any count waiting to be shown.
    void ShowTimeNow(std::int64_t count);
    int OuterWidth() const;
    int PanTop() const;

    Prompts& prompts_;
    std::string startFilePath_;
    std::string namedConfiguration_;
    ImageCanvas canvas_;
    ListingModel* listing_ = nullptr;
    EscapePressesStop* escapeFilter_ = nullptr;
    TGenerateFigureDlg* generateFigureDlg_ = nullptr;
    int runDepth_ = 0;
    bool closeRequested_ = false;
    bool imageDirty_ = false;
    bool listingDirty_ = false;
    // The count the time label is to show, and whether it waits for the picture's pace or is to
    // be shown at the next step.
    std::int64_t timeCount_ = 0;
    bool timeDirty_ = false;
    bool timeAtNextStep_ = false;
    bool sizedToFrame_ = false;
    QSize outerSize_;
    QElapsedTimer pictureClock_;
    QElapsedTimer listingClock_;
    // The memo's text as it is in its commentary file (or at start-up), that file, and the
    // encoding it came in, which a save keeps where it can.
    QString commentSavedText_;
    std::string commentSavedFile_;
    TextEncoding commentEncoding_ = TextEncoding::Utf8;
};

#include "ui/MainForm.h"

#include <QByteArray>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/Global.h"
#include "figures/FigureGenerator.h"
#include "figures/Figures.h"
#include "persistence/ConfigFiles.h"
#include "persistence/MivonFileRecord.h"
#include "ui/GenerateFigureDlg.h"
#include "ui/HelpViewer.h"
#include "ui/NumberBoxes.h"
#include "ui/PathText.h"
#include "ui/Prompts.h"
#include "view/ViewState.h"

// File, figure, help and commentary commands of the main window.

namespace {


// Shows a failed file operation in the error box; true when it went well.
bool Reported(Prompts& prompts, QWidget* parent, const FileStatus& status) {
    if (status.Ok()) return true;
    prompts.Error(parent, QString::fromStdString(status.message));
    return false;
}

// A commentary file's text with its line breaks made uniform, as the memo holds lines.
QString CommentaryText(const std::string& bytes) {
    QString text = QString::fromLocal8Bit(QByteArray::fromStdString(bytes));
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    return text;
}

}  // namespace

void TMainForm::New1Click() {
    if (!EditDlg) return;
    // Whatever the editor stored stays in the state; only OK brings the window up to date.
    if (prompts_.ShowModal(*EditDlg) != QDialog::Accepted) return;
    figureUnsaved_ = false;
    ShowNewConfiguration();
}

void TMainForm::ShowNewConfiguration() {
    Sim.SpiralMode = false;
    Go->setEnabled(true);
    Null00->setEnabled(true);
    FName->setText(PathText(Sim.ConfigName));
    Sim.StepCount = 0;
    LTime->setText("0");
    DrawMivonsNow();
    RefreshListing();
    EditDT->setText(NumberText(Sim.Dt));
}

void TMainForm::Open1Click() {
    const QString path = prompts_.OpenFileName(this);
    if (path.isEmpty()) return;
    Sim.SpiralMode = false;
    Go->setEnabled(true);
    Null00->setEnabled(true);
    Sim.ConfigName = PathBytes(path);
    figureUnsaved_ = false;
    FName->setText(path);
    if (!Reported(prompts_, this, ReadConfigFile(Sim, Sim.ConfigName))) return;
    // The record is loaded only once the start file names it.
    if (!Reported(prompts_, this, WriteStartFile(Sim, startFilePath_))) return;
    LoadFromRecord(Sim);
    Sim.StepCount = 0;
    LTime->setText("0");
    DrawMivonsNow();
    RefreshListing();
    EditDT->setText(NumberText(Sim.Dt));

    LoadCommentary();
}

void TMainForm::LoadCommentary() {
    // A configuration without commentary keeps the memo's text, silently.
    std::string content;
    if (!ReadTextFile(CommentFileName(Sim.ConfigName), content).Ok()) return;
    const QString text = CommentaryText(content);
    // Only a different text counts as a change of the memo.
    if (text != Comment->toPlainText()) Comment->setPlainText(text);
}

void TMainForm::Save1Click() {
    if (Sim.SpiralMode) return;
    if (figureUnsaved_) {
        SaveUnderChosenName();
        return;
    }
    Reported(prompts_, this, WriteConfigFile(Sim, Sim.ConfigName));
}

void TMainForm::Saveas1Click() {
    if (Sim.SpiralMode) return;
    SaveUnderChosenName();
}

void TMainForm::SaveUnderChosenName() {
    const QString path = prompts_.SaveFileName(this);
    if (path.isEmpty()) return;
    Sim.ConfigName = PathBytes(path);
    figureUnsaved_ = false;
    FName->setText(path);
    if (!Reported(prompts_, this, WriteConfigFile(Sim, Sim.ConfigName))) return;
    Reported(prompts_, this, WriteStartFile(Sim, startFilePath_));
}

void TMainForm::Mivons1Click() {
    figureUnsaved_ = false;
    Sim.SpiralMode = false;
    Go->setEnabled(true);
    Null00->setEnabled(true);
    std::string firstLine;
    const FileStatus start = ReadStartFile(startFilePath_, firstLine);
    if (start.failure == FileStatus::Failure::Open) {
        prompts_.Information(this, "Information", "The start File not found.");
        return;
    }
    if (!Reported(prompts_, this, start)) return;
    Sim.StartName = firstLine;
    if (Sim.StartName.empty()) {
        BuildFigure(Sim, View.FigureKind);
        Sim.ConfigName = "This is a stabil structur of mivons";
        RefreshListing();
        FName->setText(PathText(Sim.ConfigName));
        DrawMivonsNow();
        return;
    }
    Sim.ConfigName = Sim.StartName;
    FName->setText(PathText(Sim.ConfigName));
    const FileStatus read = ReadConfigFile(Sim, Sim.ConfigName);
    // A configuration that cannot be opened gives way to the easy square, without a word.
    if (read.failure == FileStatus::Failure::Open) {
        BuildFigure(Sim, View.FigureKind);
        return;
    }
    if (!Reported(prompts_, this, read)) return;
    LoadFromRecord(Sim);
    DrawMivonsNow();
    RefreshListing();
}

void TMainForm::Spiral1Click() {
    Sim.SpiralMode = true;
    BuildFigure(Sim, View.FigureKind);
    Go->setEnabled(false);
    Null00->setEnabled(false);
    DrawSpiralNow();
}

// Slots 1..N become the chosen figure, the other slots are emptied. The memo and the start file
// stay as they are; nothing is written until the user saves.
void TMainForm::GenerateFigure1Click() {
    if (!generateFigureDlg_) generateFigureDlg_ = new TGenerateFigureDlg(prompts_, this);
    if (prompts_.ShowModal(*generateFigureDlg_) != QDialog::Accepted) return;
    const FigureOptions& figure = generateFigureDlg_->Chosen();
    if (const auto problem = GenerateFigure(Sim, figure)) {
        prompts_.Error(this, QString::fromStdString(*problem));
        return;
    }
    Sim.ConfigName = FigureTitle(figure);
    figureUnsaved_ = true;
    ShowNewConfiguration();
}

// The English help has never existed; F1 stays silent.
void TMainForm::Help1Click() {}

void TMainForm::RusHelpClick() {
    HelpFileName = "Tvelmoru.hlp";
    ShowHelpContents(this, HelpFileName);
}

void TMainForm::PolHelpClick() {
    HelpFileName = "Tvelmopl.hlp";
    ShowHelpContents(this, HelpFileName);
}

void TMainForm::About1Click() {
    if (AboutBox) prompts_.ShowModal(*AboutBox);
}

void TMainForm::Null00Click() {
    if (Sim.SpiralMode || !Sim.Stopped || Running()) return;
    const int count = SlotsInUse(Sim);
    for (int i = 1; i <= count; ++i) {
        Sim.V[i] = Sim.U[i] = Sim.W[i] = 0;
        Sim.VNew[i] = Sim.UNew[i] = Sim.WNew[i] = 0;
    }
    Null00->setText("Yes Null");
    QPalette maroon = Null00->palette();
    maroon.setColor(QPalette::ButtonText, QColor(128, 0, 0));
    Null00->setPalette(maroon);
    RefreshListing();
    SaveUnderChosenName();
}

void TMainForm::CommentChange() { CommentChanged = true; }

void TMainForm::CommentExit() {
    if (!CommentChanged) return;
    CommentChanged = false;
    if (!prompts_.Confirm(this, "Confirm", "The text was changed. Save now?")) return;
    QString text = Comment->toPlainText();
    text.replace('\n', "\r\n");
    // The old commentary is replaced only once the new one is completely written.
    Reported(prompts_, this, WriteFileSafely(CommentFileName(Sim.ConfigName), text.toLocal8Bit().toStdString()));
}

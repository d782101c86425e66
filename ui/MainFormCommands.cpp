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
#include "ui/CommentaryText.h"
#include "ui/GenerateFigureDlg.h"
#include "ui/HelpViewer.h"
#include "ui/NumberBoxes.h"
#include "ui/PathText.h"
#include "ui/Prompts.h"
#include "view/ViewState.h"

// File, figure, help and commentary commands of the main window.

void TMainForm::New1Click() {
    if (!EditDlg) return;
    // Whatever the editor stored stays in the state; only OK brings the window up to date.
    if (prompts_.ShowModal(*EditDlg) != QDialog::Accepted) return;
    ShowNewConfiguration();
}

void TMainForm::ShowNewConfiguration() {
    Sim.SpiralMode = false;
    Go->setEnabled(true);
    Null00->setEnabled(true);
    FName->setText(PathText(Sim.ConfigName));
    ConfigurationReplaced();
    DrawMivonsNow();
    RefreshListing();
    EditDT->setText(NumberText(Sim.Dt));
}

void TMainForm::Open1Click() {
    const QString path = prompts_.OpenFileName(this);
    if (path.isEmpty()) return;
    // A note in the memo belongs to the configuration shown so far and is saved under its name.
    if (!OfferToSaveCommentary()) return;
    Sim.SpiralMode = false;
    Go->setEnabled(true);
    Null00->setEnabled(true);
    // The mivons are to be shown now, also when the file cannot be read.
    Picture->AskForRepaint();
    const std::string previousName = Sim.ConfigName;
    const bool previousHasFile = Sim.ConfigNameHasFile;
    const QString previousShown = FName->text();
    Sim.ConfigName = PathBytes(path);
    FName->setText(path);
    if (!Reported(prompts_, this, ReadConfigFile(Sim, Sim.ConfigName))) {
        // The configuration shown is still the old one: Save must not aim at the file that failed.
        Sim.ConfigName = previousName;
        Sim.ConfigNameHasFile = previousHasFile;
        FName->setText(previousShown);
        return;
    }
    Sim.ConfigNameHasFile = false;
    // The record is loaded only once the start file names it.
    if (!Reported(prompts_, this, WriteStartFile(Sim, startFilePath_))) return;
    LoadFromRecord(Sim);
    Sim.ConfigNameHasFile = true;
    ConfigurationReplaced();
    DrawMivonsNow();
    RefreshListing();
    EditDT->setText(NumberText(Sim.Dt));

    LoadCommentary();
}

void TMainForm::LoadCommentary() {
    // A configuration without commentary keeps the memo's text, silently.
    const std::string file = CommentFileName(Sim.ConfigName);
    std::string content;
    if (!ReadTextFile(file, content).Ok()) return;
    const DecodedCommentary decoded = DecodeCommentary(QByteArray::fromStdString(content));
    // Only a different text counts as a change of the memo.
    if (decoded.text != Comment->toPlainText()) Comment->setPlainText(decoded.text);
    commentSavedText_ = Comment->toPlainText();
    commentSavedFile_ = file;
    commentEncoding_ = decoded.encoding;
}

bool TMainForm::CommentaryUnsaved() const { return Comment->toPlainText() != commentSavedText_; }

bool TMainForm::SaveCommentary() {
    const std::string file = CommentFileName(Sim.ConfigName);
    const QString text = Comment->toPlainText();
    // A memo that was never changed is never rewritten: its file keeps its bytes.
    if (file == commentSavedFile_ && text == commentSavedText_) return true;
    // A configuration named like "cfg.txt" is its own commentary file.
    if (file == Sim.ConfigName) {
        prompts_.Error(this, QStringLiteral("The commentary was not saved: its file '%1' is the configuration "
                                            "file itself")
                                 .arg(PathText(file)));
        return false;
    }
    const EncodedCommentary encoded = EncodeCommentary(text, commentEncoding_);
    // The old commentary is replaced only once the new one is completely written.
    if (!Reported(prompts_, this, WriteFileSafely(file, encoded.bytes.toStdString()))) return false;
    commentSavedText_ = text;
    commentSavedFile_ = file;
    commentEncoding_ = encoded.encoding;
    return true;
}

bool TMainForm::AskToSaveCommentary() {
    return prompts_.Confirm(this, "Confirm", "The text was changed. Save now?");
}

bool TMainForm::OfferToSaveCommentary() {
    if (!CommentaryUnsaved()) return true;
    if (!AskToSaveCommentary()) return true;
    if (!SaveCommentary()) return false;
    CommentChanged = false;
    return true;
}

void TMainForm::Save1Click() {
    if (Sim.SpiralMode) return;
    // A figure's title, or a file that could not be read, has no configuration behind it to replace.
    if (!Sim.ConfigNameHasFile) {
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
    FName->setText(path);
    Sim.ConfigNameHasFile = Reported(prompts_, this, WriteConfigFile(Sim, Sim.ConfigName));
    if (!Sim.ConfigNameHasFile) return;
    Reported(prompts_, this, WriteStartFile(Sim, startFilePath_));
}

void TMainForm::Mivons1Click() {
    ShowStartConfiguration();
    RestartObservations();
}

void TMainForm::ShowStartConfiguration() {
    Sim.SpiralMode = false;
    Go->setEnabled(true);
    Null00->setEnabled(true);
    // The mivons are to be shown now, also on the ways out that draw nothing themselves.
    Picture->AskForRepaint();
    std::string firstLine;
    const FileStatus start = ReadStartFile(startFilePath_, firstLine);
    if (start.failure == FileStatus::Failure::Open) {
        prompts_.Information(this, "Information", "The start File not found.");
        return;
    }
    if (!Reported(prompts_, this, start)) return;
    Sim.StartName = firstLine;
    Sim.ConfigNameHasFile = false;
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
    Sim.ConfigNameHasFile = true;
    DrawMivonsNow();
    RefreshListing();
}

void TMainForm::Spiral1Click() {
    Sim.SpiralMode = true;
    BuildFigure(Sim, View.FigureKind);
    Go->setEnabled(false);
    Null00->setEnabled(false);
    DrawSpiralNow();
    RestartObservations();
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
    Sim.ConfigNameHasFile = false;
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
    if (!AskToSaveCommentary()) return;
    // An unwritten change keeps its claim: the question comes again when the memo is next left.
    if (!SaveCommentary()) CommentChanged = true;
}

#include "ui/MainForm.h"

#include <QByteArray>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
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
#include "persistence/TimelineFile.h"
#include "ui/CommentaryText.h"
#include "ui/EditDlg.h"
#include "ui/GenerateFigureDlg.h"
#include "ui/HelpViewer.h"
#include "ui/NumberBoxes.h"
#include "ui/OutputGuard.h"
#include "ui/PathText.h"
#include "ui/Prompts.h"
#include "view/ViewState.h"

// File, figure, help and commentary commands of the main window.

void TMainForm::New1Click() {
    if (!EditDlg) return;
    // The editor's OK names the configuration anew: unsaved edits, and a note, are offered under
    // the name they were made for.
    if (!AskToSaveChanges()) return;
    CloseRunEntry();
    const ConfigurationSnapshot before = CurrentSnapshot();
    const MemoState memoBefore = CurrentMemo();
    auto* editor = qobject_cast<TEditDlg*>(EditDlg);
    const int result = prompts_.ShowModal(*EditDlg);
    if (result != QDialog::Accepted) {
        // What the editor recorded is a change of the step shown, from which the run goes on.
        if (!SameState(*before.state, TakeCheckpoint(Sim, SelectedLaw(), CheckpointKind::Change))) {
            ContinueFromShownStep();
            RecordStateChange();
            PushChange(UndoEntry::Kind::Edit, QStringLiteral("Edit Mivons"), before);
        }
        if (Running()) runStart_ = CurrentSnapshot();
    }
    // Whatever the editor recorded is in memory, and the listing shows it however the editor closed.
    RefreshListing();
    if (result != QDialog::Accepted) return;
    // The editor's OK names the file it wrote; an OK that wrote nothing leaves the name as it was.
    if (Sim.ConfigNameHasFile) FName->setText(PathText(Sim.ConfigName));
    ShowNewConfiguration();
    PushReplacement(QStringLiteral("New"), before, memoBefore);
    if (editor && editor->Wrote()) MarkSaved();
}

void TMainForm::ShowNewConfiguration() {
    Sim.SpiralMode = false;
    Go->setEnabled(true);
    Null00->setEnabled(true);
    ConfigurationReplaced();
    DrawMivonsNow();
    RefreshListing();
    EditDT->setText(NumberText(Sim.Dt));
}

void TMainForm::NameConfigurationFile(const std::string& path, bool longerThanRecord) {
    Sim.ConfigName = path;
    Sim.ConfigNameHasFile = true;
    Sim.ConfigFileLonger = longerThanRecord;
    FName->setText(PathText(path));
}

void TMainForm::NameFigure(const std::string& configName, const QString& shown) {
    Sim.ConfigName = configName;
    Sim.ConfigNameHasFile = false;
    Sim.ConfigFileLonger = false;
    FName->setText(shown);
}

void TMainForm::TellLongerFile(const std::string& path, std::int64_t fileBytes) {
    if (fileBytes <= std::int64_t(RecordSize)) return;
    prompts_.Information(this, "Information",
                         QStringLiteral("Only the first %1 of %2 bytes of '%3' were read. Save asks for a file "
                                        "name, so that this file is not cut to what was read.")
                             .arg(RecordSize)
                             .arg(fileBytes)
                             .arg(PathText(path)));
}

void TMainForm::Open1Click() {
    // Unsaved edits, and a note in the memo, belong to the configuration shown so far and are
    // offered under its name.
    if (!AskToSaveChanges()) return;
    const QString path = prompts_.OpenFileName(this);
    if (path.isEmpty()) return;
    CloseRunEntry();
    const ConfigurationSnapshot before = CurrentSnapshot();
    const MemoState memoBefore = CurrentMemo();
    const bool read = IsTimelineFile(PathBytes(path)) ? OpenTimeline(path) : OpenConfiguration(path);
    const ConfigurationSnapshot after = CurrentSnapshot();
    if (read) {
        PushReplacement(QStringLiteral("Open %1").arg(QFileInfo(path).fileName()), before, memoBefore);
        MarkSaved();
    } else if (!SameSnapshot(before, after)) {
        PushChange(UndoEntry::Kind::Edit, QStringLiteral("Open %1").arg(QFileInfo(path).fileName()), before);
    }
    if (Running()) runStart_ = CurrentSnapshot();
}

bool TMainForm::OpenConfiguration(const QString& path) {
    Sim.SpiralMode = false;
    Go->setEnabled(true);
    Null00->setEnabled(true);
    // The mivons are to be shown now, also when the file cannot be read.
    Picture->AskForRepaint();
    const std::string file = PathBytes(path);
    std::int64_t fileBytes = 0;
    // A file that cannot be read leaves the configuration shown, its name and Save's target.
    if (!Reported(prompts_, this, ReadConfigFile(Sim, file, &fileBytes))) return false;
    LoadFromRecord(Sim);
    NameConfigurationFile(file, fileBytes > std::int64_t(RecordSize));
    ConfigurationReplaced();
    DrawMivonsNow();
    RefreshListing();
    EditDT->setText(NumberText(Sim.Dt));
    LoadCommentary();
    // The configuration is open whether or not the start file can name it for the next start.
    if (const FileStatus start = WriteStartFile(Sim, startFilePath_); !start.Ok())
        ReportStartFileNotUpdated(prompts_, this, startFilePath_, start);
    TellLongerFile(file, fileBytes);
    return true;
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
    // A figure has no file to put its commentary beside: it is saved with the configuration, under
    // the name that Save As gives them.
    if (!Sim.ConfigNameHasFile) return SaveUnderChosenName() && !CommentaryUnsaved();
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
    return GoOnAfterAsking(prompts_, this, QStringLiteral("The text was changed. Save now?"), [this] {
        if (!SaveCommentary()) return false;
        CommentChanged = false;
        return true;
    });
}

void TMainForm::Save1Click() {
    if (Sim.SpiralMode) return;
    SaveConfiguration();
}

bool TMainForm::SaveConfiguration() {
    // A figure's title, or a file that could not be read, has no configuration behind it to
    // replace; a file longer than one record is not cut to it. Both ask for a name, and so does
    // the mivon table behind the spiral image.
    if (Sim.SpiralMode || !Sim.ConfigNameHasFile || Sim.ConfigFileLonger) return SaveUnderChosenName();
    if (!OutputAllowed(this, prompts_, this, PathText(Sim.ConfigName), OutputKind::Configuration)) return false;
    if (!Reported(prompts_, this, WriteConfigFile(Sim, Sim.ConfigName))) return false;
    MarkSaved();
    return true;
}

void TMainForm::Saveas1Click() {
    if (Sim.SpiralMode) return;
    SaveUnderChosenName();
}

bool TMainForm::SaveUnderChosenName() {
    const QString path = prompts_.SaveFileName(this);
    if (path.isEmpty()) return false;
    if (!OutputAllowed(this, prompts_, this, path, OutputKind::Configuration)) return false;
    const std::string file = PathBytes(path);
    // A configuration that cannot be written leaves the name and Save's target as they were.
    if (!Reported(prompts_, this, WriteConfigFile(Sim, file))) return false;
    NameConfigurationFile(file);
    MarkSaved();
    // An edited commentary goes with the configuration under its new name.
    if (CommentaryUnsaved()) CommentChanged = !SaveCommentary();
    if (const FileStatus start = WriteStartFile(Sim, startFilePath_); !start.Ok())
        ReportStartFileNotUpdated(prompts_, this, startFilePath_, start);
    return true;
}

void TMainForm::Mivons1Click() {
    // Mivons names the configuration anew: a note goes under the name it was written for.
    if (!OfferToSaveCommentary()) return;
    const ConfigurationSnapshot before = CurrentSnapshot();
    const bool read = ShowStartConfiguration();
    // The configuration shown begins a history of its own, counted from step 0.
    ConfigurationReplaced();
    const bool square = !read && Sim.ConfigName != before.configName && !Sim.ConfigNameHasFile;
    PushChange(UndoEntry::Kind::Edit, square ? QStringLiteral("Easy Square") : QStringLiteral("Mivons"), before);
    if (read) MarkSaved();
}

bool TMainForm::ShowStartConfiguration() {
    Sim.SpiralMode = false;
    Go->setEnabled(true);
    Null00->setEnabled(true);
    // The mivons are to be shown now, also on the ways out that draw nothing themselves.
    Picture->AskForRepaint();
    std::string firstLine;
    const FileStatus start = ReadStartFile(startFilePath_, firstLine);
    if (start.failure == FileStatus::Failure::Open) {
        prompts_.Information(this, "Information", "The start File not found.");
        return false;
    }
    if (!Reported(prompts_, this, start)) return false;
    Sim.StartName = firstLine;
    if (Sim.StartName.empty()) {
        BuildFigure(Sim, View.FigureKind);
        NameFigure("This is a stabil structur of mivons", QStringLiteral("This is a stabil structur of mivons"));
        RefreshListing();
        DrawMivonsNow();
        return false;
    }
    std::int64_t fileBytes = 0;
    const FileStatus read = ReadConfigFile(Sim, Sim.StartName, &fileBytes);
    // A configuration that cannot be opened gives way to the easy square, without a word, as at
    // start-up.
    if (read.failure == FileStatus::Failure::Open) {
        BuildFigure(Sim, View.FigureKind);
        NameFigure(Sim.StartName, QStringLiteral("The easy square"));
        return false;
    }
    // One that cannot be read leaves the configuration shown and its name.
    if (!Reported(prompts_, this, read)) return false;
    LoadFromRecord(Sim);
    NameConfigurationFile(Sim.StartName, fileBytes > std::int64_t(RecordSize));
    DrawMivonsNow();
    RefreshListing();
    TellLongerFile(Sim.StartName, fileBytes);
    return true;
}

void TMainForm::Spiral1Click() {
    const ConfigurationSnapshot before = CurrentSnapshot();
    Sim.SpiralMode = true;
    BuildFigure(Sim, View.FigureKind);
    Go->setEnabled(false);
    Null00->setEnabled(false);
    DrawSpiralNow();
    RestartHistory();
    PushChange(UndoEntry::Kind::Edit, QStringLiteral("Spiral"), before);
}

// Slots 1..N become the chosen figure, the other slots are emptied. The memo and the start file
// stay as they are; nothing is written until the user saves.
void TMainForm::GenerateFigure1Click() {
    // The figure gets a title of its own: a note goes under the name it was written for.
    if (!OfferToSaveCommentary()) return;
    if (!generateFigureDlg_) generateFigureDlg_ = new TGenerateFigureDlg(prompts_, this);
    if (prompts_.ShowModal(*generateFigureDlg_) != QDialog::Accepted) return;
    CloseRunEntry();
    const ConfigurationSnapshot before = CurrentSnapshot();
    const FigureOptions& figure = generateFigureDlg_->Chosen();
    if (const auto problem = GenerateFigure(Sim, figure)) {
        prompts_.Error(this, QString::fromStdString(*problem));
        return;
    }
    NameFigure(FigureTitle(figure), PathText(FigureTitle(figure)));
    ShowNewConfiguration();
    PushChange(UndoEntry::Kind::Edit, QStringLiteral("Generate Figure"), before);
    if (Running()) runStart_ = CurrentSnapshot();
}

void TMainForm::Help1Click() {
    HelpFileName = "Tvelmoen.hlp";
    ShowHelpContents(this, HelpFileName);
}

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
    ContinueFromShownStep();
    const ConfigurationSnapshot before = CurrentSnapshot();
    const int count = SlotsInUse(Sim);
    for (int i = 1; i <= count; ++i) {
        Sim.V[i] = Sim.U[i] = Sim.W[i] = 0;
        Sim.VNew[i] = Sim.UNew[i] = Sim.WNew[i] = 0;
    }
    Null00->setText("Yes Null");
    QPalette maroon = Null00->palette();
    maroon.setColor(QPalette::ButtonText, QColor(128, 0, 0));
    Null00->setPalette(maroon);
    RecordStateChange();
    PushChange(UndoEntry::Kind::Edit, QStringLiteral("Zero Velocities"), before);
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

/*
 * Implements the program's prompts with Qt dialogs, plus helpers that turn an answer or a file
 * status into whether a command goes on. Each QtPrompts method first checks questionsEnded_. Once
 * questions have ended, it returns the cancel-like answer without showing anything, and Error
 * prints to the standard error instead. The three file dialogs share AskFileName, which remembers
 * one last folder for each default suffix in lastFolders_. The two three-button questions share
 * AskThreeWays.
 */
#include "ui/Prompts.h"

#include <cstdio>

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

#include "persistence/ConfigFiles.h"
#include "ui/PathText.h"

namespace {

const FileType MivonsFiles{{}, QStringLiteral("Mivons files (*.miv)"), QStringLiteral("miv")};
// Open reads timelines too; configurations stay the filter it shows first.
const FileType MivonsFilesAndTimelines{{}, MivonsFiles.filter + QStringLiteral(";;") + TimelineFileFilter(),
                                       MivonsFiles.suffix};

}  // namespace

// A save dialog accepts a name that does not exist yet; an open dialog accepts only an existing
// file. Qt adds the default suffix to a save name that has none.
QString QtPrompts::AskFileName(QWidget* parent, bool save, const FileType& type) {
    if (questionsEnded_) return {};
    QFileDialog dialog(parent, type.title);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(type.suffix);
    dialog.setNameFilter(type.filter);
    // A folder looked into but left with Cancel is not remembered, nor one of another kind: a kind
    // not yet chosen from starts in the working folder.
    QString& folder = lastFolders_[type.suffix];
    // The remembered folder is used only while it is still a directory, so a folder deleted since
    // then falls back to the working folder.
    dialog.setDirectory(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::currentPath());
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return {};
    // Only an accepted, nonempty choice updates the entry through the reference. For a new suffix,
    // operator[] has already inserted an empty entry, which reads as no folder.
    folder = QFileInfo(files.first()).absolutePath();
    return files.first();
}

QString QtPrompts::OpenFileName(QWidget* parent) { return AskFileName(parent, false, MivonsFilesAndTimelines); }

QString QtPrompts::SaveFileName(QWidget* parent) { return AskFileName(parent, true, MivonsFiles); }

QString QtPrompts::ExportFileName(QWidget* parent, const FileType& type) { return AskFileName(parent, true, type); }

std::optional<int> QtPrompts::AskCount(QWidget* parent, const QString& title, const QString& label, int value,
                                       int minimum, int maximum) {
    if (questionsEnded_) return std::nullopt;
    bool ok = false;
    // getInt keeps the answer within minimum..maximum in steps of 1, and clears ok when the dialog
    // is cancelled.
    const int count = QInputDialog::getInt(parent, title, label, value, minimum, maximum, 1, &ok);
    if (!ok) return std::nullopt;
    return count;
}

void QtPrompts::Error(QWidget* parent, const QString& message) {
    if (questionsEnded_) {
        // With no one to answer, the message still reaches the standard error, prefixed with the
        // program name and ending in a full stop.
        std::fprintf(stderr, "kinetarium: %s\n", qPrintable(WithFullStop(message)));
        return;
    }
    QMessageBox::critical(parent, QStringLiteral("The Kinetarium"), WithFullStop(message));
}

bool QtPrompts::Confirm(QWidget* parent, const QString& title, const QString& question) {
    if (questionsEnded_) return false;
    return QMessageBox::question(parent, title, question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

Prompts::Answer QtPrompts::AskYesNoCancel(QWidget* parent, const QString& title, const QString& question) {
    return AskThreeWays(parent, title, question, QMessageBox::Yes, QMessageBox::No);
}

Prompts::Answer QtPrompts::AskSaveChanges(QWidget* parent, const QString& title, const QString& question) {
    return AskThreeWays(parent, title, question, QMessageBox::Save, QMessageBox::Discard);
}

// A question whose buttons are `yes` (the default), `no` and Cancel.
Prompts::Answer QtPrompts::AskThreeWays(QWidget* parent, const QString& title, const QString& question, int yes,
                                        int no) {
    if (questionsEnded_) return Answer::Cancel;
    const auto buttons = QMessageBox::StandardButtons(yes | no | QMessageBox::Cancel);
    // yes is the default button, so Enter picks Save in AskSaveChanges.
    const int answer = QMessageBox::question(parent, title, question, buttons, QMessageBox::StandardButton(yes));
    // Any result other than yes or no, including closing the box, counts as Cancel; with
    // Save/Discard, Discard gives No.
    return answer == yes ? Answer::Yes : answer == no ? Answer::No : Answer::Cancel;
}

void QtPrompts::Information(QWidget* parent, const QString& title, const QString& message) {
    if (questionsEnded_) return;
    QMessageBox::information(parent, title, message, QMessageBox::Ok);
}

// A dialog that is asked for after questions have ended is counted as rejected without being
// opened.
int QtPrompts::ShowModal(QDialog& dialog) { return questionsEnded_ ? int(QDialog::Rejected) : dialog.exec(); }

QString TimelineFileFilter() { return QStringLiteral("Kinetarium timelines (*.mivt)"); }

QString WithFullStop(const QString& message) {
    // For example, "Disk full" becomes "Disk full.", while "Done." is left as it is.
    return message.endsWith(QLatin1Char('.')) ? message : message + QLatin1Char('.');
}

bool GoOnAfterAsking(Prompts& prompts, QWidget* parent, const QString& question, const std::function<bool()>& doIt) {
    return GoOnAfter(prompts.AskYesNoCancel(parent, QStringLiteral("Confirm"), question), doIt);
}

bool GoOnAfter(Prompts::Answer answer, const std::function<bool()>& doIt) {
    switch (answer) {
    case Prompts::Answer::Cancel:
        return false;
    case Prompts::Answer::No:
        return true;
    // Yes goes on only if doIt returns true, so a doIt that returns false stops the command just
    // as Cancel would.
    case Prompts::Answer::Yes:
        break;
    }
    return doIt();
}

bool Reported(Prompts& prompts, QWidget* parent, const FileStatus& status) {
    if (status.Ok()) return true;
    // The status's message is shown as it stands, and Error adds the full stop.
    prompts.Error(parent, QString::fromStdString(status.message));
    return false;
}

void ReportStartFileNotUpdated(Prompts& prompts, QWidget* parent, const std::string& startFile,
                               const FileStatus& status) {
    // The file name goes through PathText, and the reason is the status's own message.
    prompts.Error(parent, QStringLiteral("The start file '%1' could not be updated (%2): the next start will not "
                                         "reopen this configuration")
                              .arg(PathText(startFile), QString::fromStdString(status.message)));
}

#include "ui/Prompts.h"

#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include "persistence/ConfigFiles.h"

namespace {

const FileType MivonsFiles{{}, QStringLiteral("Mivons files (*.miv)"), QStringLiteral("miv")};

QString AskFileName(QWidget* parent, QFileDialog::AcceptMode mode, const FileType& type) {
    QFileDialog dialog(parent, type.title);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(type.suffix);
    dialog.setNameFilter(type.filter);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

}  // namespace

QString QtPrompts::OpenFileName(QWidget* parent) { return AskFileName(parent, QFileDialog::AcceptOpen, MivonsFiles); }

QString QtPrompts::SaveFileName(QWidget* parent) { return AskFileName(parent, QFileDialog::AcceptSave, MivonsFiles); }

QString QtPrompts::ExportFileName(QWidget* parent, const FileType& type) {
    return AskFileName(parent, QFileDialog::AcceptSave, type);
}

std::optional<int> QtPrompts::AskCount(QWidget* parent, const QString& title, const QString& label, int value,
                                       int minimum, int maximum) {
    bool ok = false;
    const int count = QInputDialog::getInt(parent, title, label, value, minimum, maximum, 1, &ok);
    if (!ok) return std::nullopt;
    return count;
}

void QtPrompts::Error(QWidget* parent, const QString& message) {
    QMessageBox::critical(parent, QStringLiteral("The Kinetarium"), WithFullStop(message));
}

bool QtPrompts::Confirm(QWidget* parent, const QString& title, const QString& question) {
    return QMessageBox::question(parent, title, question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtPrompts::Information(QWidget* parent, const QString& title, const QString& message) {
    QMessageBox::information(parent, title, message, QMessageBox::Ok);
}

int QtPrompts::ShowModal(QDialog& dialog) { return dialog.exec(); }

QString WithFullStop(const QString& message) {
    return message.endsWith(QLatin1Char('.')) ? message : message + QLatin1Char('.');
}

bool Reported(Prompts& prompts, QWidget* parent, const FileStatus& status) {
    if (status.Ok()) return true;
    prompts.Error(parent, QString::fromStdString(status.message));
    return false;
}

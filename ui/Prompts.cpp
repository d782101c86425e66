#include "ui/Prompts.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace {

QString AskFileName(QWidget* parent, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("miv"));
    dialog.setNameFilter(QStringLiteral("Mivons files (*.miv)"));
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

}  // namespace

QString QtPrompts::OpenFileName(QWidget* parent) { return AskFileName(parent, QFileDialog::AcceptOpen); }

QString QtPrompts::SaveFileName(QWidget* parent) { return AskFileName(parent, QFileDialog::AcceptSave); }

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

#pragma once

#include <functional>
#include <optional>

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include "ui/Prompts.h"

// Prompts whose answers the test scripts beforehand and whose questions it records afterwards.
// A file dialog with no scripted answer is cancelled, and so is a number asked for; a question
// with no scripted answer is answered No; ShowModal without a script rejects the dialog. beforeAnswer, when set, runs as each
// file dialog, error, question or information box is about to answer: what the window system
// does to the windows beneath while a prompt is shown (repaints when it closes over them).
class ScriptedDialogPrompts : public Prompts {
public:
    QStringList openAnswers;
    QStringList saveAnswers;
    QList<bool> confirmAnswers;
    // Answers to Yes/No/Cancel questions; without one, the next confirmAnswers entry is taken as
    // Yes or No. Both kinds are recorded in confirmations.
    QList<Answer> answers;
    QStringList exportAnswers;
    QList<std::optional<int>> countAnswers;
    std::function<int(QDialog&)> modalScript;
    std::function<void()> beforeAnswer;

    int openAsked = 0;
    int saveAsked = 0;
    QStringList exportsAsked;   // the filters of the export dialogs
    QStringList countsAsked;    // "title|label|value"
    QStringList errors;         // messages as the error box got them
    QStringList confirmations;  // "title|question"
    QStringList informations;   // "title|message"
    QList<QDialog*> modalShown;

    QString OpenFileName(QWidget*) override {
        Answering();
        ++openAsked;
        return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
    }
    QString SaveFileName(QWidget*) override {
        Answering();
        ++saveAsked;
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }
    QString ExportFileName(QWidget*, const FileType& type) override {
        Answering();
        exportsAsked << type.filter;
        return exportAnswers.isEmpty() ? QString() : exportAnswers.takeFirst();
    }
    std::optional<int> AskCount(QWidget*, const QString& title, const QString& label, int value, int, int) override {
        Answering();
        countsAsked << title + "|" + label + "|" + QString::number(value);
        return countAnswers.isEmpty() ? std::nullopt : countAnswers.takeFirst();
    }
    void Error(QWidget*, const QString& message) override {
        Answering();
        errors << message;
    }
    bool Confirm(QWidget*, const QString& title, const QString& question) override {
        Answering();
        confirmations << title + "|" + question;
        return confirmAnswers.isEmpty() ? false : confirmAnswers.takeFirst();
    }
    Answer AskYesNoCancel(QWidget*, const QString& title, const QString& question) override {
        Answering();
        confirmations << title + "|" + question;
        if (!answers.isEmpty()) return answers.takeFirst();
        return !confirmAnswers.isEmpty() && confirmAnswers.takeFirst() ? Answer::Yes : Answer::No;
    }
    void Information(QWidget*, const QString& title, const QString& message) override {
        Answering();
        informations << title + "|" + message;
    }
    int ShowModal(QDialog& dialog) override {
        modalShown << &dialog;
        return modalScript ? modalScript(dialog) : int(QDialog::Rejected);
    }

private:
    void Answering() {
        if (beforeAnswer) beforeAnswer();
    }
};

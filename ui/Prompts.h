#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QString>

class QDialog;
class QWidget;
struct FileStatus;

// What a file dialog for a file the program writes offers: its title, filter and default extension.
struct FileType {
    QString title;
    QString filter;
    QString suffix;
};

// Every modal prompt of the program goes through this interface, so that tests can script the
// answers instead of blocking on a dialog.
class Prompts {
public:
    virtual ~Prompts() = default;
    // A file name chosen in a file-open or file-save dialog (default extension "miv", filter
    // "Mivons files (*.miv)", and for Open a second one for timelines); empty when the user cancels.
    virtual QString OpenFileName(QWidget* parent) = 0;
    virtual QString SaveFileName(QWidget* parent) = 0;
    // A file-save dialog for a file of the given type; empty when the user cancels.
    virtual QString ExportFileName(QWidget* parent, const FileType& type) = 0;
    // A whole number between minimum and maximum, offered with value; none when the user cancels.
    virtual std::optional<int> AskCount(QWidget* parent, const QString& title, const QString& label, int value,
                                        int minimum, int maximum) = 0;
    // The error box: title "The Kinetarium", stop icon, the message followed by a full stop.
    virtual void Error(QWidget* parent, const QString& message) = 0;
    // A Yes/No question with a question icon; true for Yes.
    virtual bool Confirm(QWidget* parent, const QString& title, const QString& question) = 0;
    // A question with Yes, No and Cancel, with a question icon; closing it is Cancel.
    enum class Answer { Yes, No, Cancel };
    virtual Answer AskYesNoCancel(QWidget* parent, const QString& title, const QString& question) = 0;
    // The question before unsaved work is let go, with the buttons Save (Yes), Discard (No) and
    // Cancel; closing it is Cancel. Without a box of its own, it is a Yes/No/Cancel question.
    virtual Answer AskSaveChanges(QWidget* parent, const QString& title, const QString& question) {
        return AskYesNoCancel(parent, title, question);
    }
    // An information box with a single OK button.
    virtual void Information(QWidget* parent, const QString& title, const QString& message) = 0;
    // Shows a dialog modally (the editor, the about box); returns its result code.
    virtual int ShowModal(QDialog& dialog) = 0;
};

// The real dialogs. Each kind of file (configurations, trajectories, tables, pictures) has its
// file dialogs open in the folder of the last one of its kind that was accepted.
class QtPrompts : public Prompts {
public:
    // From now on there is no one to answer: no prompt is shown, every question is answered as
    // cancelled (No where there is no Cancel), and error messages go to the standard error.
    void EndQuestions() { questionsEnded_ = true; }
    bool QuestionsEnded() const { return questionsEnded_; }

    QString OpenFileName(QWidget* parent) override;
    QString SaveFileName(QWidget* parent) override;
    QString ExportFileName(QWidget* parent, const FileType& type) override;
    std::optional<int> AskCount(QWidget* parent, const QString& title, const QString& label, int value, int minimum,
                                int maximum) override;
    void Error(QWidget* parent, const QString& message) override;
    bool Confirm(QWidget* parent, const QString& title, const QString& question) override;
    Answer AskYesNoCancel(QWidget* parent, const QString& title, const QString& question) override;
    Answer AskSaveChanges(QWidget* parent, const QString& title, const QString& question) override;
    void Information(QWidget* parent, const QString& title, const QString& message) override;
    int ShowModal(QDialog& dialog) override;

private:
    QString AskFileName(QWidget* parent, bool save, const FileType& type);
    Answer AskThreeWays(QWidget* parent, const QString& title, const QString& question, int yes, int no);

    bool questionsEnded_ = false;
    // The folder of the last accepted file dialog of each kind, by default extension.
    std::map<QString, QString> lastFolders_;
};

// The file-type filter of timeline files.
QString TimelineFileFilter();

// The error box adds a full stop to a message that does not already end in one.
QString WithFullStop(const QString& message);

// Asks, in a box titled "Confirm", whether to do something first before a command goes on: No
// goes on, Cancel stops, and Yes goes on when doIt says that it was done.
bool GoOnAfterAsking(Prompts& prompts, QWidget* parent, const QString& question, const std::function<bool()>& doIt);
// The same road after any such question's answer (Save, Discard, Cancel being Yes, No, Cancel).
bool GoOnAfter(Prompts::Answer answer, const std::function<bool()>& doIt);

// Shows a failed file operation in the error box; true when it went well.
bool Reported(Prompts& prompts, QWidget* parent, const FileStatus& status);

// After a configuration was read or written, the start file could not be made to name it: one
// error box says so, with the start file's name and the reason.
void ReportStartFileNotUpdated(Prompts& prompts, QWidget* parent, const std::string& startFile,
                               const FileStatus& status);

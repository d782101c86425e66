#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QTextBrowser;

// The program's own help window. A help file keeps its old name ("Tvelmoru.hlp"); the page shown is
// the .html of the same base name, looked for beside the program and in its installed help folder.
// It is not modal: the program goes on while it is open.
class HelpViewer : public QDialog {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);

    // Shows the contents page of the help file, or says in the window that it was not found.
    void ShowContents(const QString& helpFile);
    // The page shown by the last ShowContents; empty when none was found.
    QString ShownPage() const { return shownPage_; }

    // Where help pages are looked for, in order.
    static QStringList HelpFolders();
    // The page of a help file name, or empty when no folder holds it.
    static QString FindHelpPage(const QString& helpFile);

    QTextBrowser* Browser;

private:
    QString shownPage_;
};

// Shows the contents of the help file in the owner's help window, which is created the first time
// and reused afterwards. Returns that window; the caller does not wait for it.
HelpViewer* ShowHelpContents(QWidget* owner, const QString& helpFile);

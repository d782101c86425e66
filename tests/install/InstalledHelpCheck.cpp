// Copied beside an installed kinetarium and run from there: the main window's English, Russian and
// Polish help commands must show the pages installed with the program, in share/kinetarium/help of
// the same tree, whatever the DESTDIR.

#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextBrowser>

#include "ScriptedDialogPrompts.h"
#include "ui/HelpViewer.h"
#include "ui/MainForm.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The help folder is found from the program's own folder, one level up and then into
    // share/kinetarium/help, so the expected path follows the installed tree wherever it lies.
    const QString installedFolder = QDir::cleanPath(QApplication::applicationDirPath() + "/../share/kinetarium/help");
    // A fresh temporary folder holds the start file the form is given; if it cannot be made the
    // program exits with 2, which tells a setup failure apart from a failed check, reported as 1.
    QTemporaryDir startFolder;
    if (!startFolder.isValid()) return 2;
    ScriptedDialogPrompts prompts;
    TMainForm form(prompts, startFolder.filePath("Start.048"));

    int failures = 0;
    // Runs one help command, then looks for a HelpViewer among the form's direct children. A
    // missing viewer, a different page path, or under 1000 characters of shown text counts as one
    // failure; otherwise the page is printed.
    const auto check = [&](void (TMainForm::*command)(), const QString& page) {
        (form.*command)();
        const auto* viewer = form.findChild<HelpViewer*>(QString(), Qt::FindDirectChildrenOnly);
        const QString expected = installedFolder + "/" + page;
        if (!viewer || viewer->ShownPage() != expected) {
            std::fprintf(stderr, "help page %s: shown '%s', expected '%s'\n", qPrintable(page),
                         viewer ? qPrintable(viewer->ShownPage()) : "no help window", qPrintable(expected));
            ++failures;
        } else if (viewer->Browser->toPlainText().size() < 1000) {
            std::fprintf(stderr, "help page %s: the window shows only '%s'\n", qPrintable(page),
                         qPrintable(viewer->Browser->toPlainText()));
            ++failures;
        } else {
            std::printf("shown: %s\n", qPrintable(viewer->ShownPage()));
        }
    };
    check(&TMainForm::Help1Click, "Tvelmoen.html");
    check(&TMainForm::RusHelpClick, "Tvelmoru.html");
    check(&TMainForm::PolHelpClick, "Tvelmopl.html");
    // Any error box raised through the scripted prompts during the three commands counts as one
    // more failure.
    if (!prompts.errors.isEmpty()) {
        std::fprintf(stderr, "error boxes: %s\n", qPrintable(prompts.errors.join(" | ")));
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}

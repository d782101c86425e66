#include <QApplication>
#include <QStandardPaths>

#include "ui/AboutBox.h"
#include "ui/EditDlg.h"
#include "ui/MainForm.h"
#include "ui/Prompts.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("The Kinetarium"));

    QtPrompts prompts;
    // The start file lives in the program's own folder of the user's configuration directory.
    const QString startFile =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/Start.048");
    TMainForm mainForm(prompts, startFile);
    TEditDlg editDlg(prompts, startFile, &mainForm);
    TAboutBox aboutBox(&mainForm);
    mainForm.AttachDialogs(&editDlg, &aboutBox);
    mainForm.show();
    return QApplication::exec();
}

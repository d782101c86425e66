#include "ui/HelpViewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "BuildInfo.h"

HelpViewer::HelpViewer(QWidget* parent) : QDialog(parent) {
    setObjectName("HelpViewer");
    setModal(false);
    setWindowTitle("The Kinetarium Help");
    resize(680, 560);
    Browser = new QTextBrowser(this);
    Browser->setObjectName("Browser");
    Browser->setOpenExternalLinks(false);
    Browser->setOpenLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Browser);
}

QStringList HelpViewer::HelpFolders() {
    // Beside the program in its build folder; then the installed folder, first as seen from the
    // program itself (an install under DESTDIR or a moved tree), then where it was installed;
    // then the help folders of the user's and the system's data folders.
    const QString programFolder = QCoreApplication::applicationDirPath();
    QStringList folders{programFolder + "/help", programFolder,
                        QDir::cleanPath(programFolder + "/" + KinetariumHelpFolderFromProgram),
                        QString::fromUtf8(KinetariumHelpFolder)};
    for (const QString& dataFolder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << dataFolder + "/kinetarium/help";
    folders.removeDuplicates();
    return folders;
}

QString HelpViewer::FindHelpPage(const QString& helpFile) {
    // Only the base name counts: a help file name never leads the viewer to another folder.
    const QString baseName = QFileInfo(helpFile).completeBaseName();
    if (baseName.isEmpty()) return {};
    for (const QString& folder : HelpFolders()) {
        const QFileInfo page(QDir(folder).filePath(baseName + ".html"));
        if (page.isFile() && page.isReadable()) return page.absoluteFilePath();
    }
    return {};
}

void HelpViewer::ShowContents(const QString& helpFile) {
    const QString baseName = QFileInfo(helpFile).completeBaseName();
    setWindowTitle("The Kinetarium Help - " + baseName);
    shownPage_ = FindHelpPage(helpFile);
    Browser->clearHistory();
    if (shownPage_.isEmpty()) {
        QString folders;
        for (const QString& folder : HelpFolders()) folders += "<li>" + folder.toHtmlEscaped() + "</li>";
        Browser->setHtml("<h3>Help file not found</h3><p>The help file <b>" + (baseName + ".html").toHtmlEscaped() +
                         "</b> was not found.</p><p>Looked in:</p><ul>" + folders + "</ul>");
        return;
    }
    Browser->setSearchPaths({QFileInfo(shownPage_).absolutePath()});
    Browser->setSource(QUrl::fromLocalFile(shownPage_));
}

HelpViewer* ShowHelpContents(QWidget* owner, const QString& helpFile) {
    auto* viewer = owner ? owner->findChild<HelpViewer*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!viewer) viewer = new HelpViewer(owner);
    viewer->ShowContents(helpFile);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return viewer;
}

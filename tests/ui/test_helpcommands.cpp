// The Help menu of the main window: the English, Russian and Polish help files, the about box.

#include <memory>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include "ScriptedDialogPrompts.h"
#include "core/Global.h"
#include "ui/AboutBox.h"
#include "ui/EditDlg.h"
#include "ui/HelpViewer.h"
#include "ui/MainForm.h"
#include "view/ViewState.h"

class TestHelpCommands : public QObject {
    Q_OBJECT

    QTemporaryDir dataHome_;
    QString helpFolder_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ScriptedDialogPrompts> prompts_;
    std::unique_ptr<TMainForm> form_;
    std::unique_ptr<TEditDlg> editDlg_;
    std::unique_ptr<TAboutBox> aboutBox_;

    void WritePage(const QString& name) {
        QFile page(helpFolder_ + "/" + name);
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><body><p>Page " + name.toUtf8() + "</p></body></html>");
    }
    QList<HelpViewer*> Viewers() const {
        return form_->findChildren<HelpViewer*>(QString(), Qt::FindDirectChildrenOnly);
    }

private slots:
    void initTestCase() {
        // Pages are looked up in the installed data folder, here under a data home of the test.
        QVERIFY(dataHome_.isValid());
        qputenv("XDG_DATA_HOME", dataHome_.path().toLocal8Bit());
        qputenv("XDG_DATA_DIRS", dataHome_.path().toLocal8Bit());  // no pages of an installed program
        helpFolder_ = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/kinetarium/help";
        QVERIFY(helpFolder_.startsWith(dataHome_.path()));
        QVERIFY(QDir().mkpath(helpFolder_));
    }

    void init() {
        for (const QString& name : QDir(helpFolder_).entryList(QDir::Files)) QFile::remove(helpFolder_ + "/" + name);
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        Sim = SimState{};
        View = ViewState{};
        prompts_ = std::make_unique<ScriptedDialogPrompts>();
        form_ = std::make_unique<TMainForm>(*prompts_, dir_->filePath("Start.048"));
        editDlg_ = std::make_unique<TEditDlg>(*prompts_, dir_->filePath("Start.048"));
        aboutBox_ = std::make_unique<TAboutBox>();
        form_->AttachDialogs(editDlg_.get(), aboutBox_.get());
        prompts_->errors.clear();
    }

    void cleanup() {
        aboutBox_.reset();
        editDlg_.reset();
        form_.reset();
        prompts_.reset();
        dir_.reset();
    }

    // Russian, then Polish, then English: one help window that follows the last choice, which is
    // kept.
    void helpFilesSwitch() {
        WritePage("Tvelmoru.html");
        WritePage("Tvelmopl.html");
        WritePage("Tvelmoen.html");
        form_->RusHelpClick();
        QCOMPARE(form_->HelpFileName, QString("Tvelmoru.hlp"));
        QCOMPARE(Viewers().size(), 1);
        HelpViewer* viewer = Viewers().first();
        QVERIFY(viewer->isVisible());
        QVERIFY(!viewer->isModal());
        QVERIFY(viewer->Browser->toPlainText().contains("Page Tvelmoru.html"));

        form_->PolHelpClick();
        QCOMPARE(form_->HelpFileName, QString("Tvelmopl.hlp"));
        QCOMPARE(Viewers().size(), 1);
        QCOMPARE(viewer->ShownPage(), QFileInfo(helpFolder_ + "/Tvelmopl.html").absoluteFilePath());
        QVERIFY(viewer->Browser->toPlainText().contains("Page Tvelmopl.html"));

        form_->Help1Click();
        QCOMPARE(form_->HelpFileName, QString("Tvelmoen.hlp"));
        QCOMPARE(Viewers().size(), 1);
        QCOMPARE(viewer->ShownPage(), QFileInfo(helpFolder_ + "/Tvelmoen.html").absoluteFilePath());
        QVERIFY(viewer->Browser->toPlainText().contains("Page Tvelmoen.html"));
        QVERIFY(prompts_->errors.isEmpty() && prompts_->informations.isEmpty());
    }

    // A missing page is the help window's business: it says so; the program shows no box.
    void missingPageReportedInViewer() {
        WritePage("Tvelmoru.html");
        form_->PolHelpClick();
        QCOMPARE(form_->HelpFileName, QString("Tvelmopl.hlp"));
        QCOMPARE(Viewers().size(), 1);
        const QString text = Viewers().first()->Browser->toPlainText();
        QVERIFY2(text.contains("Tvelmopl.html") && text.contains("was not found"), qPrintable(text));
        QVERIFY(prompts_->errors.isEmpty() && prompts_->informations.isEmpty());
        QVERIFY(prompts_->modalShown.isEmpty());
    }

    // F1 shows the English page, from the menu item and from the key alike.
    void englishHelpShowsTheEnglishPage() {
        WritePage("Tvelmoen.html");
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        QTest::keyClick(form_.get(), Qt::Key_F1);
        QCOMPARE(form_->HelpFileName, QString("Tvelmoen.hlp"));
        QCOMPARE(Viewers().size(), 1);
        QVERIFY(Viewers().first()->isVisible());
        QVERIFY(Viewers().first()->Browser->toPlainText().contains("Page Tvelmoen.html"));
        QVERIFY(prompts_->errors.isEmpty() && prompts_->modalShown.isEmpty());
    }

    // The page the program installs is an English help of its own, with the same sections as the
    // Russian and Polish ones, each in its place.
    void theEnglishPageHasTheSectionsOfTheOthers() {
        const QString source = QStringLiteral(KINETARIUM_SOURCE_HELP);
        const auto anchors = [&](const QString& page) {
            QFile file(source + "/" + page);
            if (!file.open(QIODevice::ReadOnly)) return QStringList{};
            QStringList names;
            const QRegularExpression anchor(QStringLiteral("<a name=\"([a-z]+)\">"));
            for (auto match = anchor.globalMatch(QString::fromUtf8(file.readAll())); match.hasNext();)
                names << match.next().captured(1);
            return names;
        };
        const QStringList english = anchors("Tvelmoen.html");
        QVERIFY(english.size() >= 10);
        QCOMPARE(english, anchors("Tvelmoru.html"));
        QCOMPARE(english, anchors("Tvelmopl.html"));
    }

    // The about box opens modally each time, also while a run is going on.
    void aboutShowsTheBoxModally() {
        for (int round = 0; round < 3; ++round) {
            Sim.Stopped = round != 1;
            form_->About1Click();
        }
        QCOMPARE(prompts_->modalShown.size(), 3);
        for (QDialog* shown : prompts_->modalShown) QCOMPARE(shown, aboutBox_.get());
    }
};

QTEST_MAIN(TestHelpCommands)
#include "test_helpcommands.moc"

// The real prompts: file dialogs that open where the last one of their kind was accepted, and
// prompts that no longer ask once the program ends by a signal.

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "ui/Prompts.h"

namespace {

// Acts on the next file dialog once it is open.
void OnNextFileDialog(std::function<void(QFileDialog&)> act) {
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) qFatal("no file dialog is open");
        act(*dialog);
    });
}

const FileType Pictures{QStringLiteral("Save Picture"), QStringLiteral("PNG pictures (*.png)"), QStringLiteral("png")};
const FileType Trajectories{QStringLiteral("Record Trajectory"), QStringLiteral("Extended XYZ trajectories (*.xyz)"),
                            QStringLiteral("xyz")};

}  // namespace

class TestPrompts : public QObject {
    Q_OBJECT

private slots:
    // Each kind of file (configurations for Open and Save alike, trajectories, pictures) opens in
    // the folder of the last dialog of its kind that was accepted; a cancelled one is forgotten.
    void fileDialogsRememberTheLastAcceptedFolderOfTheirKind() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        for (const char* folder : {"configs", "elsewhere", "pictures"}) QVERIFY(QDir(root.path()).mkdir(folder));
        const QString configs = root.filePath("configs"), elsewhere = root.filePath("elsewhere"),
                      pictures = root.filePath("pictures");
        QDir::setCurrent(root.path());
        QtPrompts prompts;
        QString opened;
        const auto acceptIn = [&](const QString& folder, const QString& name) {
            OnNextFileDialog([&opened, folder, name](QFileDialog& dialog) {
                opened = dialog.directory().absolutePath();
                dialog.setDirectory(folder);
                dialog.selectFile(QDir(folder).filePath(name));
                static_cast<QDialog&>(dialog).accept();  // as the dialog's own button does
            });
        };
        const auto cancelIn = [&](const QString& folder) {
            OnNextFileDialog([&opened, folder](QFileDialog& dialog) {
                opened = dialog.directory().absolutePath();
                dialog.setDirectory(folder);
                dialog.reject();
            });
        };

        acceptIn(configs, "first.miv");
        QCOMPARE(prompts.SaveFileName(nullptr), QDir(configs).filePath("first.miv"));
        QCOMPARE(opened, root.path());

        cancelIn(elsewhere);
        QVERIFY(prompts.OpenFileName(nullptr).isEmpty());
        QCOMPARE(opened, configs);

        acceptIn(pictures, "view.png");
        QCOMPARE(prompts.ExportFileName(nullptr, Pictures), QDir(pictures).filePath("view.png"));
        QCOMPARE(opened, root.path());

        cancelIn(elsewhere);
        QVERIFY(prompts.SaveFileName(nullptr).isEmpty());
        QCOMPARE(opened, configs);

        cancelIn(elsewhere);
        QVERIFY(prompts.ExportFileName(nullptr, Pictures).isEmpty());
        QCOMPARE(opened, pictures);

        cancelIn(elsewhere);
        QVERIFY(prompts.ExportFileName(nullptr, Trajectories).isEmpty());
        QCOMPARE(opened, root.path());
    }

    // Open lists timelines beside configurations, configurations first; Save writes configurations
    // only.
    void openOffersTimelinesAndSaveConfigurationsOnly() {
        QtPrompts prompts;
        QStringList filters;
        QString selected;
        const auto look = [&] {
            OnNextFileDialog([&](QFileDialog& dialog) {
                filters = dialog.nameFilters();
                selected = dialog.selectedNameFilter();
                dialog.reject();
            });
        };
        look();
        QVERIFY(prompts.OpenFileName(nullptr).isEmpty());
        QCOMPARE(filters, QStringList({"Mivons files (*.miv)", "Kinetarium timelines (*.mivt)"}));
        QCOMPARE(selected, QStringLiteral("Mivons files (*.miv)"));
        look();
        QVERIFY(prompts.SaveFileName(nullptr).isEmpty());
        QCOMPARE(filters, QStringList({"Mivons files (*.miv)"}));
    }

    // Once the program ends by a signal there is no one to answer: nothing is shown, and every
    // prompt answers as cancelled.
    void endedPromptsAnswerWithoutAsking() {
        QtPrompts prompts;
        prompts.EndQuestions();
        bool shown = false;
        QTimer watch;
        watch.setInterval(50);
        connect(&watch, &QTimer::timeout, &watch, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                shown = true;
                modal->close();
            }
        });
        watch.start();
        QDialog dialog;
        QVERIFY(prompts.OpenFileName(nullptr).isEmpty());
        QVERIFY(prompts.SaveFileName(nullptr).isEmpty());
        QVERIFY(prompts.ExportFileName(nullptr, Pictures).isEmpty());
        QVERIFY(!prompts.AskCount(nullptr, "Count", "How many?", 5, 1, 10));
        QVERIFY(!prompts.Confirm(nullptr, "Confirm", "Really?"));
        QCOMPARE(prompts.AskYesNoCancel(nullptr, "Confirm", "Save?"), Prompts::Answer::Cancel);
        prompts.Information(nullptr, "Information", "Said");
        prompts.Error(nullptr, "Reported on the standard error");
        QCOMPARE(prompts.ShowModal(dialog), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        QVERIFY(!shown);
    }
};

QTEST_MAIN(TestPrompts)
#include "test_prompts.moc"

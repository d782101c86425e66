// The about box, the help window's search for pages, and the help pages shipped with the program.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include "ui/AboutBox.h"
#include "ui/HelpViewer.h"

namespace {

// Counts distinct pixel values over the whole image. A blank or single-colour picture gives 1 and
// an empty pixmap gives 0. aboutBoxLayout demands at least 4, which a flat filled square or a
// two-tone placeholder cannot reach.
int ColourCount(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// An unreadable file gives an empty string, so the checks that follow fail on content instead of
// stopping the run.
QString ReadUtf8(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace

class TestAboutBox : public QObject {
    Q_OBJECT

    QTemporaryDir dataHome_;
    // The help folder under the test's own data home. It is made once in initTestCase and emptied
    // at the start of each viewer row.
    QString helpFolder_;

private slots:
    void initTestCase() {
        // The installed data folder is looked up under a data home of the test's own.
        QVERIFY(dataHome_.isValid());
        // Both variables must be set before the first writableLocation call. If the platform
        // ignores them, the startsWith check below fails the whole case before anything is written
        // outside the temporary folder.
        qputenv("XDG_DATA_HOME", dataHome_.path().toLocal8Bit());
        qputenv("XDG_DATA_DIRS", dataHome_.path().toLocal8Bit());  // no pages of an installed program
        helpFolder_ = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/kinetarium/help";
        QVERIFY(helpFolder_.startsWith(dataHome_.path()));
        QVERIFY(QDir().mkpath(helpFolder_));
    }

    void aboutBoxLayout() {
        TAboutBox box;
        QCOMPARE(box.windowTitle(), QString("About"));
        // Equal minimum and maximum sizes hold the box at 343 x 222, so it cannot be resized.
        QCOMPARE(box.size(), QSize(343, 222));
        QCOMPARE(box.minimumSize(), box.maximumSize());
        QCOMPARE(box.ProductName->text(), QString("The Kinetarium"));
        QCOMPARE(box.ProductName->font().pixelSize(), 24);
        QCOMPARE(box.ProductName->palette().color(QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(box.ProductName->parentWidget(), box.Panel1);
        QCOMPARE(box.Version->text(), QString("Version 1.1"));
        QVERIFY(box.OKButton->isDefault());
        QCOMPARE(box.OKButton->text(), QString("OK"));
        // Both pictures are real drawings, not blank boxes.
        for (QLabel* picture : {box.Image1, box.ProgramIcon}) {
            QCOMPARE(picture->size(), QSize(33, 33));
            QVERIFY(ColourCount(picture->pixmap()) >= 4);
        }
    }

    // The box can be opened and closed again and again, by the button and by Enter.
    void aboutBoxClosesWithOk() {
        TAboutBox box;
        // Rounds 0 and 2 close by a mouse click and round 1 by Return with focus on OK, so each
        // way is tried on a box shown again after a close.
        for (int round = 0; round < 3; ++round) {
            box.show();
            QVERIFY(box.isVisible());
            if (round == 1) {
                box.OKButton->setFocus();
                QTest::keyClick(&box, Qt::Key_Return);
            } else {
                QTest::mouseClick(box.OKButton, Qt::LeftButton);
            }
            QVERIFY(!box.isVisible());
            QCOMPARE(box.result(), int(QDialog::Accepted));
        }
    }

    // helpFile is the name asked for and present is the one file written. A match needs the asked
    // name's complete base name plus .html, so neither an .hlp file on disk nor a page of the
    // other language counts.
    void viewerFindsPageByBaseName_data() {
        QTest::addColumn<QString>("helpFile");
        QTest::addColumn<QString>("present");  // file put into the data folder
        QTest::addColumn<bool>("found");
        QTest::newRow("Russian") << "Tvelmoru.hlp" << "Tvelmoru.html" << true;
        QTest::newRow("Polish") << "Tvelmopl.hlp" << "Tvelmopl.html" << true;
        QTest::newRow("missing") << "Tvelmoru.hlp" << "Tvelmopl.html" << false;
        QTest::newRow("the old format is not shown") << "Tvelmoru.hlp" << "Tvelmoru.hlp" << false;
        QTest::newRow("folders in the name are ignored") << "../help/../../Tvelmopl.hlp" << "Tvelmopl.html" << true;
    }
    void viewerFindsPageByBaseName() {
        QFETCH(QString, helpFile);
        QFETCH(QString, present);
        QFETCH(bool, found);
        // Removing every file first keeps a page left by an earlier row from satisfying a later
        // one, as in the missing row.
        for (const QString& name : QDir(helpFolder_).entryList(QDir::Files)) QFile::remove(helpFolder_ + "/" + name);
        QFile page(helpFolder_ + "/" + present);
        QVERIFY(page.open(QIODevice::WriteOnly));
        // The marker carries the file's name, so the browser text shows which file was loaded.
        page.write("<html><body><h1>Marker " + present.toUtf8() + "</h1></body></html>");
        page.close();

        HelpViewer viewer;
        viewer.ShowContents(helpFile);
        QVERIFY(!viewer.isModal());
        const QString text = viewer.Browser->toPlainText();
        if (found) {
            QCOMPARE(viewer.ShownPage(), QFileInfo(page).absoluteFilePath());
            QVERIFY2(text.contains("Marker " + present), qPrintable(text));
        } else {
            QVERIFY(viewer.ShownPage().isEmpty());
            QVERIFY2(text.contains("was not found"), qPrintable(text));
            // The message names the page sought, built from the complete base name: Tvelmoru.hlp
            // gives Tvelmoru.html.
            QVERIFY(text.contains(QFileInfo(helpFile).completeBaseName() + ".html"));
        }
    }

    // The pages shipped with the program: real HTML in their language, with the laws' constants.
    void shippedPages_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("word");  // a word only a page in that language has
        QTest::newRow("Russian") << "Tvelmoru.html" << "ru" << QString::fromUtf8("Мивон");
        QTest::newRow("Polish") << "Tvelmopl.html" << "pl" << QString::fromUtf8("Plik");
    }
    void shippedPages() {
        QFETCH(QString, name);
        QFETCH(QString, language);
        QFETCH(QString, word);
        // QFINDTESTDATA returns an empty path when the file is found nowhere it searches, hence
        // the check that names the page.
        const QString path = QFINDTESTDATA("../../help/" + name);
        QVERIFY2(!path.isEmpty(), qPrintable(name));
        const QString html = ReadUtf8(path);
        QVERIFY(html.contains("lang=\"" + language + "\""));
        QVERIFY(html.contains("charset=\"utf-8\"", Qt::CaseInsensitive));
        QVERIFY(html.contains(word, Qt::CaseInsensitive));
        for (const char* needed : {"1.924", "2.25", "Start.048", ".miv", ".txt", "Ctrl+F1", "F5",
                                   "exp(-B/x)", "x^(B/x)"})
            QVERIFY2(html.contains(QString::fromUtf8(needed)), needed);
        // The viewer shows the page (a parse that swallowed the text would leave it empty).
        QTextBrowser browser;
        browser.setHtml(html);
        QVERIFY(browser.toPlainText().size() > 3000);
    }
};

// Registers this file's tests under test_aboutbox, the name main expects as its first argument.
QTEST_MAIN(TestAboutBox)
#include "test_aboutbox.moc"

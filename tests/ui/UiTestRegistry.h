#pragma once

// The window tests are one executable. Each test file still ends in QTEST_MAIN(TestClass), which
// here registers the file's tests under the file's name instead of defining main; the
// executable's main (UiTestsMain.cpp) runs the file its first argument names. The compiler reads
// this header ahead of every file (-include), so it comes before any file's own #include <QtTest>.

#include <QtTest/QtTest>
#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtCore/QVariant>
#include <QtGui/QAction>
#include <QtGui/QColor>
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QWidget>

using UiTestRun = int (*)(int argc, char* argv[]);

// Registers the tests of the file at `path` (its __FILE__) under the file's name; returns true.
bool RegisterUiTest(const char* path, UiTestRun run);

// What Qt's own QTEST_MAIN does in main, in a function of the file's own.
#undef QTEST_MAIN
#define QTEST_MAIN(TestObject)                                                    \
    namespace {                                                                   \
    int RunUiTest##TestObject(int argc, char* argv[]) {                           \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();        \
        QTEST_MAIN_SETUP()                                                        \
        TestObject tc;                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                \
        return QTest::qExec(&tc, argc, argv);                                     \
    }                                                                             \
    const bool uiTestRegistered##TestObject = RegisterUiTest(__FILE__, RunUiTest##TestObject); \
    }

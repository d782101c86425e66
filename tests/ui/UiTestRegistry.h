#pragma once

// The window tests are one executable. Each test file still ends in QTEST_MAIN(TestClass), which
// here registers the file's tests under the file's name instead of defining main; the
// executable's main (UiTestsMain.cpp) runs the file its first argument names. This header is the
// executable's precompiled header, so it comes before any file's own #include <QtTest>.

#include <QtTest/QtTest>
#include <QtWidgets/QtWidgets>

using UiTestRun = int (*)(int argc, char* argv[]);

// Registers the tests of the file at `path` (its __FILE__) under the file's name; returns true.
bool RegisterUiTest(const char* path, UiTestRun run);

// What Qt's own QTEST_MAIN does in main, in a function of the file's own.
#undef QTEST_MAIN
#define QTEST_MAIN(TestObject)                                                    \
    namespace {                                                                   \
    int RunUiTest(int argc, char* argv[]) {                                       \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();        \
        QTEST_MAIN_SETUP()                                                        \
        TestObject tc;                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                \
        return QTest::qExec(&tc, argc, argv);                                     \
    }                                                                             \
    const bool uiTestRegistered = RegisterUiTest(__FILE__, RunUiTest);            \
    }

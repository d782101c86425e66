#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "BuildInfo.h"
#include "ui/AboutBox.h"
#include "ui/EditDlg.h"
#include "ui/KinetariumIcon.h"
#include "ui/MainForm.h"
#include "ui/Prompts.h"
#include "ui/TerminationSignals.h"

namespace {

// Exit codes of the program.
constexpr int ExitOk = 0;
constexpr int ExitUsage = 2;
// Ended by signal N: 128 + N, as the shell reports a program killed by it.
constexpr int ExitSignalBase = 128;

// Read by help2man for the manual page: its headings become the page's sections.
std::string HelpText() {
    return std::string(
               "Usage: kinetarium [FILE.miv]\n"
               "  or:  kinetarium --help | --version\n"
               "Experiment with a toy model of up to 48 interacting point particles, the mivons,\n"
               "in a rotatable three-dimensional view. The batch tool kinetarium-cli runs\n"
               "configurations without a window.\n"
               "\n"
               "Without FILE.miv the program reopens the configuration that its start file names,\n"
               "or shows the spiral image when there is none. With FILE.miv it starts with that\n"
               "configuration as if the start file named it; the start file itself is left as it\n"
               "is until a file command (Open, or a save under a new name) records another one.\n"
               "A FILE.miv that is missing, a folder or too short is said in an error box, and the\n"
               "program starts with the easy square.\n"
               "A timeline file (NAME.mivt) in place of FILE.miv opens as File > Open opens it,\n"
               "at its last step with the whole run to go back along.\n"
               "\n"
               "Options:\n"
               "  -h, --help     print this help and exit\n"
               "      --version  print the version and exit\n"
               "\n"
               "The standard Qt options, such as -platform NAME or -style NAME, are accepted too.\n"
               "\n"
               "Files:\n"
               "  ~/.config/The Kinetarium/Start.048\n"
               "                      the start file: the path of the configuration to reopen\n"
               "  NAME.miv            a configuration: one record of 3912 bytes (see kinetarium-cli(1))\n"
               "  NAME.txt            the commentary of the configuration NAME.miv, beside it\n"
               "  NAME.mivt           a timeline: a run kept so that any step of it is restored\n"
               "                      exactly (File > Save Timeline As, kinetarium-cli run --archive)\n"
               "  ") +
           KinetariumHelpFolder +
           "\n"
           "                      the help pages\n"
           "\n"
           "Exit status:\n"
           "  0    the window was closed\n"
           "  2    wrong use: an unknown option, an empty file name, or more than one file named\n"
           "  129  ended by SIGHUP (a logout, its terminal closed)\n"
           "  130  ended by SIGINT (Ctrl+C in its terminal)\n"
           "  143  ended by SIGTERM (a shutdown, kill); after each of these signals the program\n"
           "       ends as closing the window does, without questions: a recording is finished\n"
           "       under its name, unsaved edits and commentary are let go\n";
}

const char* const UsageHint = "usage: kinetarium [FILE.miv] (kinetarium --help for details)";

// Qt's own options, which QApplication takes out of the arguments, written with one dash or two:
// those followed by a value (also as -NAME=VALUE) and those that stand alone.
constexpr const char* QtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry", "qwindowicon", "icon",
    "qwindowtitle", "title", "session", "display", "name", "visual", "style", "stylesheet", "qmljsdebugger"};
constexpr const char* QtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// The name of an option without its dashes and without "=VALUE"; whether a value came with it.
std::string OptionName(const char* argument, bool& hasValue) {
    std::string name = argument + (argument[1] == '-' ? 2 : 1);
    const auto equals = name.find('=');
    hasValue = equals != std::string::npos;
    return hasValue ? name.substr(0, equals) : name;
}

// --help and --version are answered before anything of Qt starts, so that they need no display.
// Returns the exit code, or -1 when the program is to start.
int AnswerInformationOptions(int argc, char* argv[]) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(HelpText().c_str(), stdout);
            return ExitOk;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("kinetarium (The Kinetarium) %s\n", KinetariumVersion);
            return ExitOk;
        }
    }
    return -1;
}

// Reads the file named on the command line before anything of Qt starts: a wrong use ends with
// its usage even where there is no display. Qt's own options are left to QApplication.
// Returns the exit code, or -1 when the program is to start with fileArgument (empty: none).
int ReadCommandLine(int argc, char* argv[], std::string& fileArgument) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (!optionsEnded && std::strcmp(argument, "--") == 0) {
            optionsEnded = true;
        } else if (!optionsEnded && argument[0] == '-') {
            bool hasValue = false;
            const std::string name = OptionName(argument, hasValue);
            const auto named = [&name](const char* option) { return name == option; };
            if (std::any_of(std::begin(QtOptionsWithValue), std::end(QtOptionsWithValue), named)) {
                if (!hasValue) ++i;
            } else if (hasValue || std::none_of(std::begin(QtFlags), std::end(QtFlags), named)) {
                std::fprintf(stderr, "kinetarium: unknown option '%s'\n%s\n", argument, UsageHint);
                return ExitUsage;
            }
        } else if (argument[0] == '\0') {
            std::fprintf(stderr, "kinetarium: the file name is empty\n%s\n", UsageHint);
            return ExitUsage;
        } else if (!fileArgument.empty()) {
            std::fprintf(stderr, "kinetarium: only one configuration file can be named\n%s\n", UsageHint);
            return ExitUsage;
        } else {
            fileArgument = argument;
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (const int answered = AnswerInformationOptions(argc, argv); answered >= 0) return answered;
    std::string fileArgument;
    if (const int wrongUse = ReadCommandLine(argc, argv, fileArgument); wrongUse >= 0) return wrongUse;

    QApplication app(argc, argv);  // takes Qt's own options out of argv
    QApplication::setApplicationName(QStringLiteral("The Kinetarium"));
    QApplication::setDesktopFileName(QString::fromUtf8(KinetariumAppId));
    QApplication::setWindowIcon(KinetariumIcon());

    // Absolute, as the file dialogs give it: the name may go into the start file later.
    const QString namedConfiguration =
        fileArgument.empty() ? QString() : QFileInfo(QFile::decodeName(fileArgument.c_str())).absoluteFilePath();

    QtPrompts prompts;
    // A termination signal ends the program as closing the window does, with no one left to ask.
    TerminationSignals terminationSignals;
    TMainForm* ending = nullptr;
    QObject::connect(&terminationSignals, &TerminationSignals::Arrived, [&](int signal) {
        prompts.EndQuestions();
        CancelOpenDialogs();
        if (ending) ending->EndBySignal(signal);
    });
    // The start file lives in the program's own folder of the user's configuration directory.
    const QString startFile =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/Start.048");
    TMainForm mainForm(prompts, startFile, namedConfiguration);
    TEditDlg editDlg(prompts, startFile, &mainForm);
    TAboutBox aboutBox(&mainForm);
    mainForm.AttachDialogs(&editDlg, &aboutBox);
    // A signal during start-up (while an error box was open) ends it before the window shows.
    if (terminationSignals.Received() != 0) return ExitSignalBase + terminationSignals.Received();
    ending = &mainForm;
    mainForm.show();
    const int status = QApplication::exec();
    return terminationSignals.Received() != 0 ? ExitSignalBase + terminationSignals.Received() : status;
}

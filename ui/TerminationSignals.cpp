#include "ui/TerminationSignals.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>

namespace {

constexpr int Caught[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe from the handler to the event loop; both ends non-blocking, so that a handler never
// waits and a full pipe only loses signals that would change nothing.
int pipeEnds[2] = {-1, -1};
struct sigaction previous[std::size(Caught)];

extern "C" void WriteSignalToPipe(int signal) {
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &number, 1);
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::ReadPipe);
    struct sigaction action {};
    action.sa_handler = WriteSignalToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(Caught); ++i) sigaction(Caught[i], &action, &previous[i]);
}

TerminationSignals::~TerminationSignals() {
    if (!notifier_) return;
    for (std::size_t i = 0; i < std::size(Caught); ++i) sigaction(Caught[i], &previous[i], nullptr);
    delete notifier_;
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void TerminationSignals::ReadPipe() {
    unsigned char number = 0;
    while (read(pipeEnds[0], &number, 1) == 1) {
        if (received_ != 0) continue;
        received_ = number;
        emit Arrived(received_);
    }
}

void CancelOpenDialogs() {
    // Each one closed uncovers the one it was opened from; a bound keeps a dialog that refuses to
    // close from holding the loop.
    for (int open = 0; open < 100; ++open) {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        } else if (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            else modal->close();
        } else {
            return;
        }
    }
}

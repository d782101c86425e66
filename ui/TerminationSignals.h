#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGHUP and SIGINT (a shutdown, a logout, kill, Ctrl+C in the terminal), delivered to
// the event loop as a Qt signal. The handler only writes the signal's number into a pipe whose
// reading end a socket notifier watches: no Qt call runs inside the handler. One instance at a time.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Catches the three signals from now on.
    explicit TerminationSignals(QObject* parent = nullptr);
    // The signals are handled as they were before.
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The first signal that arrived, 0 while none has.
    int Received() const { return received_; }

signals:
    // Once, for the first signal; the program is ending then, and later ones change nothing.
    void Arrived(int signal);

private:
    void ReadPipe();

    QSocketNotifier* notifier_ = nullptr;
    int received_ = 0;
};

// Closes every open menu and modal dialog of the program as if cancelled: the handlers that opened
// them go on as after a Cancel.
void CancelOpenDialogs();

// SIGTERM, SIGHUP and SIGINT as a request to quit: a logout, a shutdown or a
// closed terminal ends the program the orderly way, with everything saved.
// The handler only writes the signal's number into a pipe; the event loop
// reads it and calls back there, where anything may be done.
#pragma once

#include <functional>

#include <QObject>

class QSocketNotifier;

class quit_signals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; on_signal runs in the event loop with the
    // signal's number, once for each signal that came.
    explicit quit_signals(std::function<void(int)> on_signal, QObject* parent = nullptr);
    ~quit_signals() override;
    bool installed() const { return notifier != nullptr; }

private:
    std::function<void(int)> on_signal;
    QSocketNotifier* notifier = nullptr;

    void read_signals();
};

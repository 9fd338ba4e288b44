#include "frontend/platform/quit_signals.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace {

constexpr int handled[] = {SIGTERM, SIGHUP, SIGINT};
// [0] is written by the handler, [1] read by the event loop.
int pipe_ends[2] = {-1, -1};

void on_signal_number(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a request to quit.
    [[maybe_unused]] ssize_t n = ::write(pipe_ends[0], &byte, 1);
    errno = saved;
}

} // namespace

quit_signals::quit_signals(std::function<void(int)> f, QObject* parent)
    : QObject(parent), on_signal(std::move(f)) {
    if (pipe_ends[0] >= 0) return; // one set of handlers per program
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipe_ends) != 0) {
        pipe_ends[0] = pipe_ends[1] = -1;
        return;
    }
    notifier = new QSocketNotifier(pipe_ends[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &quit_signals::read_signals);
    struct sigaction action = {};
    action.sa_handler = on_signal_number;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : handled) sigaction(number, &action, nullptr);
}

quit_signals::~quit_signals() {
    if (!notifier) return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : handled) sigaction(number, &action, nullptr);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    pipe_ends[0] = pipe_ends[1] = -1;
}

void quit_signals::read_signals() {
    unsigned char byte;
    while (::read(pipe_ends[1], &byte, 1) == 1) on_signal(byte);
}

// Termination signals turned into a quit in the event loop through a socket pair.
#include "app/quit_on_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvaron {

namespace {

constexpr int quitSignals[] = {SIGTERM, SIGHUP, SIGINT};

// A signal handler reaches nothing but globals: the socket's writing end and whether a quit has begun.
volatile std::sig_atomic_t writeEnd = -1;
volatile std::sig_atomic_t quitting = 0;
struct sigaction previous[std::size(quitSignals)];

// Async-signal-safe only: write, sigaction and raise.
void onSignal(int signal) {
    if (quitting || writeEnd < 0) {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(signal, &fallback, nullptr);
        ::raise(signal);
        return;
    }
    quitting = 1;
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(writeEnd, &byte, 1);
    errno = saved;
}

} // namespace

QuitOnSignals::QuitOnSignals(std::function<void()> quit, QObject* parent)
    : QObject(parent), quit_(std::move(quit)) {
    // Non-blocking, so that the handler can never wait on a full socket.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sockets_) != 0) return;
    notifier_ = new QSocketNotifier(sockets_[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitOnSignals::receive);
    quitting = 0;
    writeEnd = sockets_[0];
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Calls interrupted on other threads (the export's writes) go on as if nothing happened.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(quitSignals); ++i) ::sigaction(quitSignals[i], &action, &previous[i]);
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &QuitOnSignals::markQuitting);
}

QuitOnSignals::~QuitOnSignals() {
    if (sockets_[0] < 0) return;
    for (size_t i = 0; i < std::size(quitSignals); ++i) ::sigaction(quitSignals[i], &previous[i], nullptr);
    writeEnd = -1;
    ::close(sockets_[0]);
    ::close(sockets_[1]);
}

void QuitOnSignals::markQuitting() {
    quitting = 1;
}

void QuitOnSignals::receive() {
    char bytes[16];
    while (::read(sockets_[1], bytes, sizeof bytes) > 0) {
    }
    if (quit_) quit_();
}

} // namespace kelvaron

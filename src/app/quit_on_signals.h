// QuitOnSignals: SIGTERM (a desktop logout or a shutdown), SIGHUP (the terminal went away) and SIGINT
// (Ctrl+C) quit the program the way its own quit command does, so that the pending save is written
// and a running export is cancelled without leaving a file. The handler only writes one byte to a
// socket; the work happens in the event loop. A second signal while quitting ends the process at once.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace kelvaron {

// One per process, made on the main thread once the application object exists; it lives as long as
// the event loop runs. Destroying it restores the previous handlers.
class QuitOnSignals : public QObject {
    Q_OBJECT
public:
    // `quit` runs in the event loop at the first of the signals.
    explicit QuitOnSignals(std::function<void()> quit, QObject* parent = nullptr);
    ~QuitOnSignals() override;

    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

    // From now on a signal ends the process at once: the program is quitting already.
    static void markQuitting();

private:
    void receive();

    std::function<void()> quit_;
    int sockets_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace kelvaron

#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace zk {

// SIGTERM and SIGHUP (the end of the user's session) run `onSignal` on the
// user-interface thread, so that the program ends the normal way (settings
// saved, connection closed) instead of being cut off. The handler only writes
// a byte to a pipe; the event loop does the rest. One instance at a time; the
// signals get their default action back when it is destroyed.
class CloseOnSignals : public QObject {
    Q_OBJECT

public:
    explicit CloseOnSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~CloseOnSignals() override;
    CloseOnSignals(const CloseOnSignals&) = delete;
    CloseOnSignals& operator=(const CloseOnSignals&) = delete;

private:
    void Drain();

    std::function<void()> onSignal_;
    int readFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace zk

/*
 * Turns SIGTERM and SIGHUP into a Qt callback through a self-pipe: the signal handler writes one
 * byte, a QSocketNotifier on the read end wakes the event loop, and Drain calls onSignal there. If
 * the pipe cannot be created, no handler is installed.
 */
#include "ui/qt/CloseOnSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace zk {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

volatile sig_atomic_t writeFd = -1;

extern "C" void WriteSignalByte(int /*signal*/) {
    // errno is restored because write inside a signal handler may change it under the interrupted
    // code.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(writeFd, &byte, 1);
    errno = saved;
}

void SetHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) sigaction(signal, &action, nullptr);
}

}  // namespace

CloseOnSignals::CloseOnSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;  // the signals keep their default action
    readFd_ = fds[0];
    writeFd = fds[1];
    notifier_ = new QSocketNotifier(readFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });
    SetHandler(WriteSignalByte);
}

CloseOnSignals::~CloseOnSignals() {
    if (readFd_ < 0) return;
    SetHandler(SIG_DFL);
    close(writeFd);
    writeFd = -1;
    delete notifier_;
    close(readFd_);
}

void CloseOnSignals::Drain() {
    char bytes[64];
    bool received = false;
    while (read(readFd_, bytes, sizeof bytes) > 0) received = true;
    if (received && onSignal_) onSignal_();
}

}  // namespace zk

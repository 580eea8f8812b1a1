#pragma once

#include <chrono>
#include <string>

#include "cli/Zkctl.h"
#include "service/ModuleScan.h"
#include "service/ModuleSnapshot.h"

namespace zk::cli {

// Progress of a search, backup or restore on a terminal (standard error, one
// line redrawn at most ten times a second and wiped at the end), and the stop
// that Ctrl-C asks for.
class TerminalProgress : public TransferObserver, public ScanObserver {
public:
    TerminalProgress(const StopFlag& stop, bool shown) : stop_(stop), shown_(shown) {}
    ~TerminalProgress() override;
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void Progress(std::size_t done, std::size_t total) override { Draw(done, total, ""); }
    void Progress(std::size_t done, std::size_t total, std::chrono::milliseconds left) override;
    bool KeepGoing() override { return stop_ == 0; }

private:
    void Draw(std::size_t done, std::size_t total, const std::string& tail);

    const StopFlag& stop_;
    bool shown_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace zk::cli

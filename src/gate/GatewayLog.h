#pragma once

#include <mutex>
#include <ostream>
#include <string>

namespace zk::gate {

// The gateway's log: one line per event on standard error, which the
// service manager keeps. Under systemd (JOURNAL_STREAM set) each line carries
// its priority as "<N>", otherwise a word. Safe from any thread.
class GatewayLog {
public:
    enum class Level { Error = 3, Warning = 4, Notice = 5, Info = 6 };

    explicit GatewayLog(std::ostream& out);

    void Write(Level level, const std::string& text);
    void Error(const std::string& text) { Write(Level::Error, text); }
    void Warning(const std::string& text) { Write(Level::Warning, text); }
    void Notice(const std::string& text) { Write(Level::Notice, text); }
    void Info(const std::string& text) { Write(Level::Info, text); }

private:
    std::mutex lock_;
    std::ostream& out_;
    bool journal_;
};

}  // namespace zk::gate

#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "comm/BusLine.h"
#include "gate/CommandHandler.h"
#include "gate/GatewayConfig.h"
#include "gate/GatewayLog.h"
#include "gate/MessageBuffer.h"
#include "gate/MessageFormat.h"
#include "gate/SerialLineLock.h"
#include "protocol/CommandSet.h"

namespace zk::gate {

// Where a poller's messages go.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void Publish(Message message) = 0;
};

// One bus on a thread of its own: opens the line, identifies each module
// (and reads its ranges, and the outputs' power-on states where outputs may
// be commanded) once per connection, then polls each value group at its
// period and publishes every reading or its failure. A module that does not
// answer its identification, or fails OfflineAfter polls in a row, is
// published offline and identified again after a pause that doubles up to
// RetryMax. Commands for the bus run between two polls.
class BusPoller {
public:
    static constexpr std::size_t kValueTopicCount = kAnalogInputCount + 4;

    using CommandDone = std::function<void(const CommandReply&)>;

    BusPoller(const GatewayConfig& gateway, const BusConfig& bus, MessageSink& sink,
              GatewayLog& log);
    ~BusPoller();
    BusPoller(const BusPoller&) = delete;
    BusPoller& operator=(const BusPoller&) = delete;

    // Locks the bus's serial line. Taken: another gateway polls that line
    // (`detail` says which). A line whose device is missing is locked when
    // it is opened.
    SerialLineLock::Result Lock(std::string& detail);
    void Start();
    // Ends after the exchange under way. With a reason, each module is
    // published offline with it.
    void Stop(const std::string& releaseReason = {});

    // Runs the command between two polls; `done` gets its reply on the bus's thread.
    void Submit(const Command& command, CommandDone done);

    const std::string& Id() const { return bus_.Id; }
    std::uint64_t ExchangeCount() const { return line_.ExchangeCount(); }

private:
    struct Module {
        ModuleConfig Config;
        bool Online = false;
        bool OfflinePublished = false;
        std::string LastFailure;  // logged once until it changes
        Clock::time_point RetryAt{};
        std::chrono::milliseconds RetryPause{};
        unsigned Failures = 0;
        std::array<std::uint8_t, kAnalogInputCount> Ranges{};
        std::array<Clock::time_point, kValueGroupCount> Due{};
        ModuleIdentityText Identity;
        std::uint32_t Outputs = 0;  // as known: power-on states, then as written
        std::uint32_t Commandable = 0;
        // Per value topic (AIN0-11, DIN, status, CNT0, CNT1): when a reading
        // was last published and its code.
        std::array<Clock::time_point, kValueTopicCount> Published{};
        std::array<int, kValueTopicCount> PublishedCode{};
    };
    struct Pending {
        zk::gate::Command Command;
        CommandDone Done;
    };

    void Run();
    bool OpenLine();
    void Connect(Module& module);
    void Poll(Module& module, ValueGroup group);
    // A failed exchange: the group's values get the failure; too many in a row
    // and the module goes offline.
    void Failed(Module& module, const Outcome& outcome);
    void GoOffline(Module& module, const Outcome& outcome, const std::string& what);
    void RunCommands();
    void PublishModule(const Module& module, const std::string& leaf, std::string payload,
                       Clock::time_point sampled, bool retained = false);
    // Whether a reading of value topic `value` goes out now (PublishEvery).
    bool PublishDue(Module& module, ValueGroup group, std::size_t value, std::uint8_t code,
                    Clock::time_point now);
    Outcome Success() const;
    std::string Name(const Module& module) const;
    bool Sleep(Clock::time_point until);

    const GatewayConfig gateway_;
    const BusConfig bus_;
    const Topics topics_;
    MessageSink& sink_;
    GatewayLog& log_;
    BusLine line_;
    SerialLineLock lock_;
    std::vector<Module> modules_;
    std::string successText_;
    Clock::time_point lineRetryAt_{};
    std::chrono::milliseconds linePause_{};
    std::string lineFailure_;
    bool lineUsed_ = false;  // a module was asked since the line was opened

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::deque<Pending> pending_;
};

}  // namespace zk::gate

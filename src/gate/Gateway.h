#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gate/BusPoller.h"
#include "gate/GatewayConfig.h"
#include "gate/GatewayLog.h"
#include "gate/MessageBuffer.h"
#include "gate/MqttPublisher.h"

namespace zk::gate {

// The whole gateway: a poller per bus, the broker connection, the buffer
// between them and the command handler.
class Gateway : public MessageSink {
public:
    enum class StartResult { Started, LineTaken };
    // Told of every message queued, on the queuing thread: its number and
    // when its reply arrived.
    using QueuedObserver = std::function<void(std::uint64_t seq, Clock::time_point sampled)>;

    explicit Gateway(GatewayLog& log);
    ~Gateway() override;
    Gateway(const Gateway&) = delete;
    Gateway& operator=(const Gateway&) = delete;

    void SetQueuedObserver(QueuedObserver observer) { observer_ = std::move(observer); }

    // LineTaken: a serial line of the configuration is polled by another
    // gateway (logged); nothing runs then.
    StartResult Start(const GatewayConfig& config);
    // Takes a new configuration: the buses start anew, the broker connection
    // only when its settings, the id or the topic prefix changed; what waits
    // for the broker is kept. Modules no longer configured are published
    // offline. False (logged) when a serial line of it is taken: the buses
    // that could start run.
    bool Reload(const GatewayConfig& config);
    // Publishes the modules and the gateway offline and sends what waits for
    // up to `drain`.
    void Stop(std::chrono::milliseconds drain = std::chrono::seconds(3));

    // The broker ended the session because another gateway connected with
    // the same id: the gateway has to stop.
    bool IdTaken() const { return idTaken_.load(); }
    // Exchanges made on each bus, in the configuration's order.
    std::vector<std::uint64_t> ExchangeCounts() const;
    const MessageBuffer& Buffer() const { return buffer_; }
    bool BrokerConnected() const;

    void Publish(Message message) override;

private:
    void StartPublisher();
    // Pollers for the buses whose lines are free (the others logged); false
    // when any was taken. Not started yet.
    bool MakeBuses(const GatewayConfig& config, std::vector<std::unique_ptr<BusPoller>>& buses);
    void OnCommand(const std::string& topic, const std::string& payload);

    GatewayLog& log_;
    MessageBuffer buffer_{10000};
    QueuedObserver observer_;
    std::unique_ptr<MqttPublisher> publisher_;
    mutable std::mutex lock_;  // config_ and buses_ for the command handler
    GatewayConfig config_;
    std::vector<std::unique_ptr<BusPoller>> buses_;
    std::atomic<bool> idTaken_{false};
    bool stopped_ = true;
};

}  // namespace zk::gate

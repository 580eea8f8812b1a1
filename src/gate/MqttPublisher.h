#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "gate/GatewayConfig.h"
#include "gate/GatewayLog.h"
#include "gate/MessageBuffer.h"
#include "gate/MessageFormat.h"

struct mosquitto;
struct mosquitto_message;
typedef struct mqtt5__property mosquitto_property;

namespace zk::gate {

// The gateway's connection to the broker (libmosquitto), on a thread of its
// own: sends what waits in the buffer, in order and with QoS 1, keeps
// whatever the broker has not confirmed until it has, and reconnects with a
// growing pause when the broker goes away, then goes on where it stopped. Its
// own online state is retained, with the broker's last will for "offline".
// Command messages go to the handler given to Start, on this thread. It
// watches its own online topic: a newer run of a gateway with the same id
// online there makes it give way (Fatal), and another's last will there
// gets its own state published again.
class MqttPublisher {
public:
    using CommandHandler =
        std::function<void(const std::string& topic, const std::string& payload)>;
    // Another gateway with the same id is online.
    using Fatal = std::function<void(const std::string& reason)>;

    MqttPublisher(const GatewayConfig& config, MessageBuffer& buffer, GatewayLog& log);
    ~MqttPublisher();
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    void Start(CommandHandler commands, Fatal fatal);
    // New messages wait in the buffer.
    void Wake();
    // Publishes the gateway offline, sends what waits for up to `drain`,
    // disconnects and ends the thread.
    void Stop(std::chrono::milliseconds drain);

    bool Connected() const { return connected_.load(); }
    std::uint64_t Confirmed() const { return confirmed_.load(); }

private:
    struct InFlight {
        int Mid;
        bool Confirmed;
        zk::gate::Message Message;
    };

    void Run();
    // One connection, from connect to its loss or the stop; false when it
    // never came up.
    bool Session();
    void Configure(struct mosquitto* mosq);
    void SendWaiting();
    void PublishState(const std::string& topic, const std::string& payload);
    // Leaves the session cleanly, so that the last will stays back.
    void Goodbye();
    void ConnectionLost();
    void WaitBeforeRetry(std::chrono::milliseconds pause);
    bool Stopping() const { return stop_.load(); }

    static void OnConnect(struct mosquitto*, void* self, int rc, int flags,
                          const mosquitto_property*);
    static void OnDisconnect(struct mosquitto*, void* self, int rc, const mosquitto_property*);
    static void OnPublish(struct mosquitto*, void* self, int mid, int reason,
                          const mosquitto_property*);
    static void OnMessage(struct mosquitto*, void* self, const struct mosquitto_message* message,
                          const mosquitto_property*);

    const GatewayConfig config_;
    const Topics topics_;
    MessageBuffer& buffer_;
    GatewayLog& log_;
    CommandHandler commands_;
    Fatal fatal_;

    std::thread thread_;
    int wakeFd_ = -1;
    std::atomic<bool> sleeping_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> draining_{false};
    std::chrono::steady_clock::time_point drainUntil_{};

    // The connection's thread only.
    struct mosquitto* mosq_ = nullptr;
    bool up_ = false;       // CONNACK with success
    bool lost_ = false;     // the session ended
    bool yielded_ = false;  // a newer run with this id is online
    int goodbyeMid_ = -1;   // the last message before the goodbye
    bool goodbyeAcked_ = false;
    int refused_ = 0;          // the broker's refusal of the last attempt
    std::string lastFailure_;  // logged once until it changes
    std::deque<InFlight> inFlight_;
    std::uint64_t droppedPublished_ = ~std::uint64_t{0};
    std::chrono::steady_clock::time_point droppedAt_{};
    std::atomic<bool> connected_{false};
    std::atomic<std::uint64_t> confirmed_{0};
};

}  // namespace zk::gate

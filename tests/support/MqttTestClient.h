/*
 * Lets gateway tests publish commands and keep every MQTT message a libmosquitto client receives.
 * The constructor starts libmosquitto's network thread and an asynchronous connect. OnConnect and
 * OnMessage run on that thread, update connections_, filters_ and messages_ under lock_, and then
 * wake waiters through changed_. The test thread reads those fields under the same lock, either as
 * copies or inside WaitUntil. Filters passed to Subscribe are sent again on every later
 * connection, so a reconnect after a broker restart needs no further calls from the test.
 */
#pragma once

// A subscriber (and command sender) for the gateway tests: a libmosquitto
// client on its own thread that keeps every message it receives. With a
// persistent session the broker keeps its messages while it is away, also
// across a broker restart; it reconnects by itself.

#include <mosquitto.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zktest {

// One message as it arrived: the topic, the raw payload bytes, the retain flag, and the
// steady-clock time at which the network thread stored it.
struct Received {
    std::string Topic;
    std::string Payload;
    bool Retained = false;
    std::chrono::steady_clock::time_point At;

    // Parses without exceptions; a payload that is not JSON yields a discarded value, which
    // WaitFor skips.
    nlohmann::json Json() const { return nlohmann::json::parse(Payload, nullptr, false); }
};

class MqttTestClient {
public:
    // With `caFile`, over TLS, with the client certificate when given.
    MqttTestClient(std::uint16_t port, const std::string& user, const std::string& password,
                   const std::string& clientId, bool persistent = false,
                   const std::string& caFile = {}, const std::string& certFile = {},
                   const std::string& keyFile = {}) {
        mosquitto_lib_init();
        // The clean-session flag is the inverse of `persistent`, so a persistent client asks the
        // broker to keep its subscriptions and queued QoS 1 messages under this client id while it
        // is away.
        mosq_ = mosquitto_new(clientId.c_str(), !persistent, this);
        mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        mosquitto_username_pw_set(mosq_, user.c_str(), password.c_str());
        if (!caFile.empty())
            mosquitto_tls_set(mosq_, caFile.c_str(), nullptr,
                              certFile.empty() ? nullptr : certFile.c_str(),
                              keyFile.empty() ? nullptr : keyFile.c_str(), nullptr);
        // Retries every second with no backoff, so the client comes back soon after a restarted
        // broker starts accepting connections.
        mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
        mosquitto_connect_callback_set(mosq_, &OnConnect);
        mosquitto_message_callback_set(mosq_, &OnMessage);
        mosquitto_loop_start(mosq_);
        // The 30 is the keepalive in seconds; the call returns at once, and the loop thread
        // completes the connection.
        mosquitto_connect_async(mosq_, "127.0.0.1", port, 30);
    }
    ~MqttTestClient() {
        mosquitto_disconnect(mosq_);
        mosquitto_loop_stop(mosq_, false);
        mosquitto_destroy(mosq_);
    }
    MqttTestClient(const MqttTestClient&) = delete;
    MqttTestClient& operator=(const MqttTestClient&) = delete;

    // Subscribed at every connection from now on; waits for the first.
    bool Subscribe(const std::string& filter,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        {
            std::lock_guard guard(lock_);
            filters_.push_back(filter);
        }
        // The filter is stored first, so a connection that arrives while this call waits already
        // subscribes to it through OnConnect.
        if (!WaitUntil([this] { return connections_ > 0; }, timeout)) return false;
        // QoS 1 matches the level OnConnect uses, so a persistent session can queue these
        // messages.
        mosquitto_subscribe(mosq_, nullptr, filter.c_str(), 1);
        return true;
    }
    bool Connected(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        return WaitUntil([this] { return connections_ > 0; }, timeout);
    }
    int Connections() {
        std::lock_guard guard(lock_);
        return connections_;
    }

    // QoS 1 and not retained; the message id is not tracked, so the call does not wait for
    // delivery.
    void Publish(const std::string& topic, const std::string& payload) {
        mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                          payload.data(), 1, false);
    }

    std::vector<Received> Messages() {
        std::lock_guard guard(lock_);
        return messages_;
    }
    // Compares topics exactly, with no wildcard matching; it works on a copy, so it may move out
    // of it.
    std::vector<Received> On(const std::string& topic) {
        std::vector<Received> on;
        for (Received& m : Messages())
            if (m.Topic == topic) on.push_back(std::move(m));
        return on;
    }

    // Waits until a message on `topic` satisfies `wanted`; it, or nothing.
    std::optional<Received> WaitFor(const std::string& topic,
                                    const std::function<bool(const nlohmann::json&)>& wanted,
                                    std::chrono::milliseconds timeout, std::size_t from = 0) {
        std::optional<Received> found;
        WaitUntil(
            [&] {
                // Runs with lock_ held, because wait_for calls the predicate under the lock, and
                // it checks once before any wait. A message stored before the call therefore
                // counts, and `from` skips earlier ones; for example, pass a Count() taken before
                // a command.
                for (std::size_t i = from; i < messages_.size(); ++i)
                    if (messages_[i].Topic == topic) {
                        const auto json = messages_[i].Json();
                        if (!json.is_discarded() && wanted(json)) {
                            // Copies the match while still under the lock, because messages_ may
                            // grow and reallocate once the lock is released.
                            found = messages_[i];
                            return true;
                        }
                    }
                return false;
            },
            timeout);
        return found;
    }
    std::size_t Count() {
        std::lock_guard guard(lock_);
        return messages_.size();
    }

private:
    // Returns false on time-out; the predicate is checked first and again after each notify from
    // the callbacks.
    template <typename Predicate>
    bool WaitUntil(Predicate predicate, std::chrono::milliseconds timeout) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, timeout, predicate);
    }

    static void OnConnect(struct mosquitto* mosq, void* self, int rc) {
        auto& c = *static_cast<MqttTestClient*>(self);
        // A refused connection (non-zero rc) neither counts nor resubscribes.
        if (rc != 0) return;
        std::vector<std::string> filters;
        {
            std::lock_guard guard(c.lock_);
            ++c.connections_;
            // Subscribes from a copy outside the lock, so a Subscribe call waiting on lock_ does
            // not block the network thread.
            filters = c.filters_;
        }
        for (const std::string& filter : filters)
            mosquitto_subscribe(mosq, nullptr, filter.c_str(), 1);
        c.changed_.notify_all();
    }
    static void OnMessage(struct mosquitto*, void* self, const struct mosquitto_message* message) {
        auto& c = *static_cast<MqttTestClient*>(self);
        Received received;
        received.Topic = message->topic;
        received.Payload.assign(static_cast<const char*>(message->payload),
                                static_cast<std::size_t>(message->payloadlen));
        received.Retained = message->retain;
        received.At = std::chrono::steady_clock::now();
        {
            std::lock_guard guard(c.lock_);
            c.messages_.push_back(std::move(received));
        }
        c.changed_.notify_all();
    }

    struct mosquitto* mosq_ = nullptr;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> filters_;
    std::vector<Received> messages_;
    // Counts only successful connections; a value above one shows the client has reconnected.
    int connections_ = 0;
};

}  // namespace zktest

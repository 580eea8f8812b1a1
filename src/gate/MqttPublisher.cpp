/*
 * Runs one background thread that keeps a session with the broker open, reconnecting with
 * exponential backoff. Each session creates a client, connects asynchronously and polls its socket
 * together with an eventfd that Wake and Stop use to interrupt the wait. Messages are taken from
 * the MessageBuffer in batches while fewer than kWindow await confirmation; on loss the
 * unconfirmed ones go back to the buffer's front. The library calls the callbacks from inside its
 * loop functions on this same thread, so the flags they set (up_, lost_, refused_, yielded_) are
 * read by Session right after each loop step. The retained online state, the last will and a
 * subscription to that topic let a newer run with the same id make this one give way.
 */
#include "gate/MqttPublisher.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>

namespace zk::gate {
namespace {

using namespace std::chrono_literals;

// Messages handed to the library and not yet confirmed by the broker.
constexpr std::size_t kWindow = 1000;
// The most messages taken from the buffer at a time; fewer when the window has less room.
constexpr std::size_t kBatch = 256;
// Only the wait for the broker's answer to the login is limited by this; once up, a session lasts
// until lost or stopped.
constexpr auto kConnectTimeout = 10s;
// The poll timeout when nothing can be sent, which also bounds how late keepalive and timeouts are
// handled.
constexpr auto kTick = 250ms;
// Limits how often the dropped count is republished.
constexpr auto kDroppedEvery = 1s;

// The library must be initialised once per process, however many publishers exist.
void InitLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// MOSQ_ERR_ERRNO means the cause is in errno, which is why Session clears errno before connecting.
std::string ErrorText(int rc) {
    if (rc == MOSQ_ERR_ERRNO) return std::strerror(errno);
    return mosquitto_strerror(rc);
}

// Why the broker refused a connection, in the protocol's own terms.
std::string RefusalText(int rc, MqttVersion version) {
    if (version == MqttVersion::V5) return mosquitto_reason_string(rc);
    return mosquitto_connack_string(rc);
}

// MQTT 5 reason codes and 3.1.1 CONNACK codes differ, so each version has its own two codes for a
// refused login.
bool BadCredentials(int rc, MqttVersion version) {
    if (version == MqttVersion::V5)
        return rc == MQTT_RC_BAD_USERNAME_OR_PASSWORD || rc == MQTT_RC_NOT_AUTHORIZED;
    return rc == CONNACK_REFUSED_BAD_USERNAME_PASSWORD || rc == CONNACK_REFUSED_NOT_AUTHORIZED;
}

// This run of the gateway, the same for every connection.
const GatewayInstance& ThisInstance() {
    // Built on the first call and kept for the process, so every session and its last will name
    // the same run: "host/pid/" plus eight hex digits, and the start time. The buffer is
    // zero-filled and the size passed to gethostname leaves its last byte, so the name stays
    // terminated.
    static const GatewayInstance instance = [] {
        char host[256] = "";
        gethostname(host, sizeof host - 1);
        std::random_device random;
        char token[512];
        std::snprintf(token, sizeof token, "%s/%d/%08x", host, static_cast<int>(getpid()),
                      static_cast<unsigned>(random()));
        return GatewayInstance{token, UtcTimeText(WallClock::now())};
    }();
    return instance;
}

// With TCP_CORK on, the many small publishes of a batch are sent as full segments; turning it off
// sends the rest. Without a socket nothing is done.
void SetCork(struct mosquitto* mosq, bool on) {
    const int fd = mosquitto_socket(mosq);
    const int value = on ? 1 : 0;
    if (fd >= 0) setsockopt(fd, IPPROTO_TCP, TCP_CORK, &value, sizeof value);
}

}  // namespace

MqttPublisher::MqttPublisher(const GatewayConfig& config, MessageBuffer& buffer, GatewayLog& log)
    : config_(config), topics_(config.TopicPrefix, config.Id), buffer_(buffer), log_(log) {
    InitLibrary();
    // Non-blocking, so the read loops that empty it stop when its counter is zero.
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

MqttPublisher::~MqttPublisher() {
    // No draining: whatever is still queued stays in the buffer.
    Stop(0ms);
    if (wakeFd_ >= 0) close(wakeFd_);
}

void MqttPublisher::Start(CommandHandler commands, Fatal fatal) {
    commands_ = std::move(commands);
    fatal_ = std::move(fatal);
    // Callbacks are stored before the thread starts, and Run wraps fatal_ before the first
    // session.
    thread_ = std::thread([this] { Run(); });
}

void MqttPublisher::Wake() {
    // Writes only when the thread has marked itself sleeping; the exchange clears the mark, so a
    // burst of wakes costs one write until the thread sleeps again.
    if (sleeping_.exchange(false)) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(wakeFd_, &one, sizeof one);
    }
}

// Returns at once if never started or already stopped. The drain settings are written before
// stop_, so the loop that sees the stop also sees them; sleeping_ is forced so that the Wake below
// always writes.
void MqttPublisher::Stop(std::chrono::milliseconds drain) {
    if (!thread_.joinable()) return;
    drainUntil_ = std::chrono::steady_clock::now() + drain;
    draining_ = drain.count() > 0;
    stop_ = true;
    sleeping_ = true;
    Wake();
    thread_.join();
}

void MqttPublisher::WaitBeforeRetry(std::chrono::milliseconds pause) {
    const auto until = std::chrono::steady_clock::now() + pause;
    while (!Stopping()) {
        // Rounded up so that a remainder under a millisecond does not count as zero before the
        // deadline.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        sleeping_ = true;
        pollfd wake{wakeFd_, POLLIN, 0};
        // Waits in slices of at most a second on the eventfd alone, so Stop ends a long backoff at
        // once.
        poll(&wake, 1, static_cast<int>(std::min<long>(left.count(), 1000)));
        std::uint64_t count;
        while (read(wakeFd_, &count, sizeof count) > 0) {
        }
    }
}

void MqttPublisher::Run() {
    auto pause = config_.Broker.RetryMin;
    bool fatal = false;
    // Wraps the caller's callback so that any fatal report also ends the retry loop. The captured
    // local lives for the whole of Run, and the callbacks run only inside Session, which Run
    // calls.
    fatal_ = [this, inner = std::move(fatal_), &fatal](const std::string& reason) {
        fatal = true;
        if (inner) inner(reason);
    };
    while (!Stopping() && !fatal) {
        // A session that came up resets the backoff; for example, with RetryMin 1 s and RetryMax
        // 30 s the pauses run 1, 2, 4, 8, 16, 30, 30 s while the broker stays away.
        if (Session()) pause = config_.Broker.RetryMin;
        if (Stopping() || fatal) break;
        WaitBeforeRetry(pause);
        pause = std::min(pause * 2, config_.Broker.RetryMax);
    }
}

void MqttPublisher::Configure(struct mosquitto* mosq) {
    const BrokerConfig& b = config_.Broker;
    mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION,
                         b.Version == MqttVersion::V5 ? MQTT_PROTOCOL_V5 : MQTT_PROTOCOL_V311);
    mosquitto_int_option(mosq, MOSQ_OPT_TCP_NODELAY, 1);
    // Zero lifts the library's own limit, so that kWindow alone bounds the unconfirmed messages.
    mosquitto_max_inflight_messages_set(mosq, 0);
    const std::string will = GatewayWillPayload(ThisInstance());
    // A retained QoS 1 last will naming this run is published by the broker on the online topic if
    // the connection ends without a goodbye.
    mosquitto_will_set(mosq, topics_.Gateway("online").c_str(), static_cast<int>(will.size()),
                       will.data(), 1, true);
    if (!b.User.empty())
        mosquitto_username_pw_set(mosq, b.User.c_str(),
                                  b.Password.empty() ? nullptr : b.Password.c_str());
    if (!b.CaFile.empty()) {
        const int rc = mosquitto_tls_set(mosq, b.CaFile.c_str(), nullptr,
                                         b.CertFile.empty() ? nullptr : b.CertFile.c_str(),
                                         b.KeyFile.empty() ? nullptr : b.KeyFile.c_str(), nullptr);
        // A TLS setup failure is only logged; the connection attempt still follows and fails or
        // succeeds on its own.
        if (rc != MOSQ_ERR_SUCCESS) log_.Error("nastavení TLS selhalo: " + ErrorText(rc));
    }
    mosquitto_connect_v5_callback_set(mosq, &MqttPublisher::OnConnect);
    mosquitto_disconnect_v5_callback_set(mosq, &MqttPublisher::OnDisconnect);
    mosquitto_publish_v5_callback_set(mosq, &MqttPublisher::OnPublish);
    mosquitto_message_v5_callback_set(mosq, &MqttPublisher::OnMessage);
    // Only the acknowledgement of the goodbye's last unsubscription counts; see Goodbye.
    mosquitto_unsubscribe_callback_set(mosq, [](struct mosquitto*, void* self, int mid) {
        auto& p = *static_cast<MqttPublisher*>(self);
        if (mid == p.goodbyeMid_) p.goodbyeAcked_ = true;
    });
}

// Returns whether the connection came up, which decides whether Run resets the backoff. Each
// session has a fresh client with a clean session under the id "zkgate-" plus the gateway id.
bool MqttPublisher::Session() {
    const std::string clientId = "zkgate-" + config_.Id;
    const std::string broker = config_.Broker.Host + ":" + std::to_string(config_.Broker.Port);
    mosq_ = mosquitto_new(clientId.c_str(), true, this);
    if (mosq_ == nullptr) {
        log_.Error("klienta MQTT nelze vytvořit");
        return false;
    }
    Configure(mosq_);
    up_ = false;
    lost_ = false;
    refused_ = 0;
    bool cameUp = false;
    errno = 0;
    const int rc = mosquitto_connect_async(mosq_, config_.Broker.Host.c_str(),
                                           static_cast<int>(config_.Broker.Port),
                                           static_cast<int>(config_.Broker.KeepaliveSeconds));
    std::string failure;
    if (rc != MOSQ_ERR_SUCCESS) {
        failure = "broker " + broker + " není dostupný: " + ErrorText(rc);
        lost_ = true;
    }
    const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
    while (!lost_) {
        // While stopping, the session ends at once unless it is up, draining and still has
        // messages, and then only until the drain deadline.
        if (Stopping()) {
            const bool drained = buffer_.Size() == 0 && inFlight_.empty();
            if (!up_ || !draining_ || drained || std::chrono::steady_clock::now() > drainUntil_)
                break;
        }
        // The deadline applies only until the broker accepts the login.
        if (!up_ && std::chrono::steady_clock::now() > deadline) {
            failure = "broker " + broker + " neodpověděl na přihlášení včas";
            break;
        }
        const int fd = mosquitto_socket(mosq_);
        pollfd fds[2] = {
            {fd, static_cast<short>(POLLIN | (mosquitto_want_write(mosq_) ? POLLOUT : 0)), 0},
            {wakeFd_, POLLIN, 0}};
        sleeping_ = true;
        // Poll returns at once while messages wait and the window has room, so sending is not held
        // up by kTick; otherwise it waits up to kTick or until a wake.
        const bool ready = up_ && buffer_.Size() > 0 && inFlight_.size() < kWindow;
        poll(fds, 2, ready ? 0 : static_cast<int>(kTick.count()));
        sleeping_ = false;
        if (fds[1].revents != 0) {
            std::uint64_t count;
            while (read(wakeFd_, &count, sizeof count) > 0) {
            }
        }
        int result = MOSQ_ERR_SUCCESS;
        // POLLHUP and POLLERR also go to loop_read, so that the library notices a closed socket
        // and reports an error.
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            result = mosquitto_loop_read(mosq_, 1);
        if (result == MOSQ_ERR_SUCCESS && (fds[0].revents & POLLOUT) != 0)
            result = mosquitto_loop_write(mosq_, 1);
        // Handles keepalive pings and the library's own timeouts.
        if (result == MOSQ_ERR_SUCCESS) result = mosquitto_loop_misc(mosq_);
        // Only the first failure of a session is described; later errors keep that text.
        if (result != MOSQ_ERR_SUCCESS && !lost_) {
            lost_ = true;
            if (failure.empty())
                failure = up_ ? "spojení s brokerem " + broker + " ztraceno: " + ErrorText(result)
                              : "broker " + broker + " není dostupný: " + ErrorText(result);
        }
        // Set by OnConnect from the login answer. The message names the user and the password file
        // but never the password.
        if (refused_ != 0) {
            failure = "broker " + broker +
                      " odmítl přihlášení: " + RefusalText(refused_, config_.Broker.Version);
            if (BadCredentials(refused_, config_.Broker.Version))
                failure += config_.Broker.User.empty()
                               ? " (přihlašovací jméno není nastaveno)"
                               : " (uživatel \"" + config_.Broker.User + "\", heslo ze souboru " +
                                     config_.Broker.PasswordFile + ")";
            break;
        }
        if (up_ && !cameUp) {
            cameUp = true;
            // Cleared so that a repeat of an earlier failure after a good connection is logged
            // again.
            lastFailure_.clear();
            log_.Notice("spojení s brokerem " + broker + " navázáno; čeká zpráv: " +
                        std::to_string(buffer_.Size() + inFlight_.size()));
        }
        // Sends only while connected, so nothing is handed to a client that has lost its
        // connection.
        if (up_ && !lost_) SendWaiting();
    }

    // A goodbye is said when giving way, or at a stop while still connected. A connection that
    // came up and ended without any described cause gets a generic text.
    if (up_ && (yielded_ || (!lost_ && Stopping()))) {
        Goodbye();
    } else if (cameUp && failure.empty() && !Stopping() && !yielded_) {
        failure = "spojení s brokerem " + broker + " ztraceno";
    }
    // A failure identical to the previous one is not logged again, so retries against a broker
    // that stays away log once.
    if (!failure.empty() && failure != lastFailure_) {
        log_.Warning(failure + (cameUp ? "; zprávy se ukládají do vyrovnávací paměti" : ""));
        lastFailure_ = failure;
    }
    connected_ = false;
    // Unconfirmed messages go back to the buffer before the client that sent them is destroyed.
    ConnectionLost();
    mosquitto_destroy(mosq_);
    mosq_ = nullptr;
    return cameUp;
}

void MqttPublisher::Goodbye() {
    // The library closes the socket as soon as the goodbye is written; with
    // anything unread in it the close becomes a reset, which may make the
    // broker drop the goodbye and send the last will. So nothing may be on
    // its way here: no subscription left, and the last message confirmed.
    goodbyeMid_ = -1;
    // The last unsubscription's number is the one awaited, since its acknowledgement follows the
    // earlier one's. When an offline state is published, that message's number replaces it.
    goodbyeAcked_ = false;
    int mid = 0;
    mosquitto_unsubscribe(mosq_, &mid, topics_.Gateway("online").c_str());
    if (config_.Commands.Enabled)
        mosquitto_unsubscribe(mosq_, &mid, topics_.CommandFilter().c_str());
    goodbyeMid_ = mid;
    // Giving way, nothing more is said under this id; else the stop.
    if (!yielded_) {
        const std::string payload = GatewayOfflinePayload(WallClock::now());
        mosquitto_publish(mosq_, &goodbyeMid_, topics_.Gateway("online").c_str(),
                          static_cast<int>(payload.size()), payload.data(), 1, true);
    }
    // The wait for the acknowledgement is limited to one second, in 50 ms polls; a socket error
    // ends the goodbye without a disconnect.
    const auto until = std::chrono::steady_clock::now() + 1s;
    while (!goodbyeAcked_ && std::chrono::steady_clock::now() < until) {
        const int fd = mosquitto_socket(mosq_);
        if (fd < 0) break;
        pollfd socket{fd, static_cast<short>(POLLIN | (mosquitto_want_write(mosq_) ? POLLOUT : 0)),
                      0};
        poll(&socket, 1, 50);
        int rc = MOSQ_ERR_SUCCESS;
        if ((socket.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            rc = mosquitto_loop_read(mosq_, 1);
        if (rc == MOSQ_ERR_SUCCESS && (socket.revents & POLLOUT) != 0)
            rc = mosquitto_loop_write(mosq_, 1);
        if (rc != MOSQ_ERR_SUCCESS) return;
    }
    // Then up to 20 writes 5 ms apart, about 100 ms, push the disconnect out before the caller
    // destroys the client.
    mosquitto_disconnect(mosq_);
    for (int i = 0; i < 20 && mosquitto_want_write(mosq_); ++i) {
        if (mosquitto_loop_write(mosq_, 1) != MOSQ_ERR_SUCCESS) break;
        std::this_thread::sleep_for(5ms);
    }
}

void MqttPublisher::PublishState(const std::string& topic, const std::string& payload) {
    // QoS 1 and retained, but not tracked in inFlight_: such a state is neither counted in the
    // window nor returned on loss.
    mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                      payload.data(), 1, true);
}

void MqttPublisher::SendWaiting() {
    const auto now = std::chrono::steady_clock::now();
    const std::uint64_t dropped = buffer_.Dropped();
    // Publishes at most once per kDroppedEvery and only when the count has changed. OnConnect
    // resets both fields, so the first call after a connection publishes the current count.
    if (dropped != droppedPublished_ && now - droppedAt_ >= kDroppedEvery) {
        PublishState(topics_.Gateway("dropped"), DroppedPayload(dropped, WallClock::now()));
        droppedPublished_ = dropped;
        droppedAt_ = now;
    }
    while (inFlight_.size() < kWindow && !lost_) {
        // The batch fills only the free part of the window; for example, with 900 in flight this
        // takes at most 100.
        std::vector<Message> batch = buffer_.Take(std::min(kBatch, kWindow - inFlight_.size()));
        if (batch.empty()) return;
        if (batch.size() > 1) SetCork(mosq_, true);
        for (std::size_t i = 0; i < batch.size(); ++i) {
            Message& m = batch[i];
            int mid = 0;
            const int rc =
                mosquitto_publish(mosq_, &mid, m.Topic.c_str(), static_cast<int>(m.Payload.size()),
                                  m.Payload.data(), 1, m.Retained);
            if (rc == MOSQ_ERR_SUCCESS) {
                inFlight_.push_back({mid, false, std::move(m)});
            } else if (rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_CONN_LOST || rc == MOSQ_ERR_NOMEM) {
                buffer_.Return(std::vector<Message>(
                    std::make_move_iterator(batch.begin() + static_cast<long>(i)),
                    std::make_move_iterator(batch.end())));
                lost_ = rc != MOSQ_ERR_NOMEM;
                break;
            } else {
                // Any other refusal by the library drops this message after logging it; it is not
                // returned to the buffer.
                log_.Error("zprávu pro " + m.Topic + " nelze odeslat: " + ErrorText(rc));
            }
        }
        if (batch.size() > 1) SetCork(mosq_, false);
    }
}

void MqttPublisher::ConnectionLost() {
    std::vector<Message> unconfirmed;
    // Confirmed entries still held behind an unconfirmed one are discarded. A message the broker
    // received but whose confirmation never arrived is therefore sent again later.
    for (InFlight& f : inFlight_)
        if (!f.Confirmed) unconfirmed.push_back(std::move(f.Message));
    inFlight_.clear();
    if (!unconfirmed.empty()) buffer_.Return(std::move(unconfirmed));
}

void MqttPublisher::OnConnect(struct mosquitto* mosq, void* self, int rc, int,
                              const mosquitto_property*) {
    auto& p = *static_cast<MqttPublisher*>(self);
    // A non-zero code is the broker's refusal of the login; Session reads it after the loop step
    // and ends the session.
    if (rc != 0) {
        p.refused_ = rc;
        return;
    }
    p.up_ = true;
    p.connected_ = true;
    // Subscribed first: the state retained there comes before this run's own.
    mosquitto_subscribe(mosq, nullptr, p.topics_.Gateway("online").c_str(), 1);
    if (p.config_.Commands.Enabled)
        mosquitto_subscribe(mosq, nullptr, p.topics_.CommandFilter().c_str(), 1);
    p.PublishState(p.topics_.Gateway("online"),
                   GatewayOnlinePayload(ThisInstance(), WallClock::now()));
    // All ones cannot equal a real dropped count, so the next SendWaiting publishes the count, and
    // the zero time lets it do so at once.
    p.droppedPublished_ = ~std::uint64_t{0};
    p.droppedAt_ = {};
}

void MqttPublisher::OnDisconnect(struct mosquitto*, void* self, int rc, const mosquitto_property*) {
    auto& p = *static_cast<MqttPublisher*>(self);
    (void)rc;
    // Session sees this after the loop step and ends the session.
    p.lost_ = true;
    p.connected_ = false;
}

void MqttPublisher::OnPublish(struct mosquitto*, void* self, int mid, int reason,
                              const mosquitto_property*) {
    auto& p = *static_cast<MqttPublisher*>(self);
    // The goodbye's offline state is published through PublishState and so is not in inFlight_;
    // its number is checked here separately.
    if (mid == p.goodbyeMid_) p.goodbyeAcked_ = true;
    // Confirmations can arrive out of order, so each entry is marked and only the confirmed run at
    // the front is removed, keeping the window in send order.
    for (InFlight& f : p.inFlight_) {
        if (f.Mid != mid || f.Confirmed) continue;
        f.Confirmed = true;
        // Reason codes of 0x80 and above are refusals; the message still counts as confirmed and
        // is not sent again.
        if (reason >= 0x80)
            p.log_.Warning("broker nepřijal zprávu pro " + f.Message.Topic + ": " +
                           mosquitto_reason_string(reason));
        break;
    }
    while (!p.inFlight_.empty() && p.inFlight_.front().Confirmed) {
        p.inFlight_.pop_front();
        ++p.confirmed_;
    }
}

void MqttPublisher::OnMessage(struct mosquitto*, void* self,
                              const struct mosquitto_message* message, const mosquitto_property*) {
    auto& p = *static_cast<MqttPublisher*>(self);
    // After giving way, nothing further is acted on, commands included.
    if (message->topic == nullptr || p.yielded_) return;
    const std::string payload(static_cast<const char*>(message->payload),
                              static_cast<std::size_t>(std::max(0, message->payloadlen)));
    if (message->topic == p.topics_.Gateway("online")) {
        // A newer run with this id online, or cut off (by this one taking
        // the id back), makes this one give way. Any other offline state
        // there while this one is connected is an older session's last will.
        const auto other = InstanceOf(payload);
        // Another run's instance that started later, or with a higher token at the same start,
        // makes this run stop publishing, end the session and report a fatal error, which also
        // ends Run's retry loop.
        if (other && other->Token != ThisInstance().Token && other->NewerThan(ThisInstance())) {
            p.yielded_ = true;
            p.lost_ = true;
            if (p.fatal_)
                p.fatal_("k brokeru je připojena jiná brána s id \"" + p.config_.Id + "\" (" +
                         other->Token + ", spuštěna " + other->Started +
                         "); id brány musí být jedinečné, tato brána končí");
            return;
        }
        const nlohmann::json json = nlohmann::json::parse(payload, nullptr, false);
        // An explicit offline state there while running and connected is answered by publishing
        // this run's online state again. A payload without "online" counts as online and is left
        // alone.
        if (json.is_object() && json.value("online", true) == false && !p.Stopping())
            p.PublishState(p.topics_.Gateway("online"),
                           GatewayOnlinePayload(ThisInstance(), WallClock::now()));
        return;
    }
    // Everything else arrives through the command subscription and is passed on with its topic.
    if (p.commands_) p.commands_(message->topic, payload);
}

}  // namespace zk::gate

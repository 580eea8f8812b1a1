/*
 * Runs one bus poller per configured bus and one MQTT publisher, joined by a message buffer:
 * pollers and command replies call Publish, which queues the message, tells the observer and wakes
 * the publisher. Start refuses to run anything if any serial line is locked by another gateway.
 * Reload stops the old pollers, publishes dropped modules offline, replaces the publisher only
 * when SameBroker says the session differs, then builds new pollers. lock_ keeps config_ and
 * buses_ consistent for the command callback while Reload swaps them.
 */
#include "gate/Gateway.h"

#include <set>

#include "gate/CommandHandler.h"

namespace zk::gate {
namespace {

// Equal only when the id, the topic prefix, the command switch and every compared broker setting
// match. Buffer size, buses, the allow-list and Home Assistant settings are not compared, so a
// reload changing only those keeps the broker session.
bool SameBroker(const GatewayConfig& a, const GatewayConfig& b) {
    const BrokerConfig& x = a.Broker;
    const BrokerConfig& y = b.Broker;
    return a.Id == b.Id && a.TopicPrefix == b.TopicPrefix &&
           a.Commands.Enabled == b.Commands.Enabled && x.Host == y.Host && x.Port == y.Port &&
           x.Version == y.Version && x.KeepaliveSeconds == y.KeepaliveSeconds && x.User == y.User &&
           x.Password == y.Password && x.CaFile == y.CaFile && x.CertFile == y.CertFile &&
           x.KeyFile == y.KeyFile && x.RetryMin == y.RetryMin && x.RetryMax == y.RetryMax;
}

// Duplicate pairs collapse. Example: old {("a",1),("a",2)} against new {("a",1)} leaves ("a",2),
// which Reload publishes offline.
std::set<std::pair<std::string, unsigned>> ModulesOf(const GatewayConfig& config) {
    std::set<std::pair<std::string, unsigned>> modules;
    for (const BusConfig& bus : config.Buses)
        for (const ModuleConfig& module : bus.Modules) modules.emplace(bus.Id, module.Address);
    return modules;
}

}  // namespace

Gateway::Gateway(GatewayLog& log) : log_(log) {}

Gateway::~Gateway() { Stop(std::chrono::milliseconds(0)); }

void Gateway::Publish(Message message) {
    // Read before the move, since the buffer takes ownership of the message.
    const auto sampled = message.Sampled;
    const std::uint64_t seq = buffer_.Push(std::move(message));
    if (observer_) observer_(seq, sampled);
    // With no publisher yet, the message simply waits in the buffer.
    if (publisher_) publisher_->Wake();
}

void Gateway::StartPublisher() {
    // The publisher is built from the member config_, so Start and Reload assign config_ before
    // calling this.
    publisher_ = std::make_unique<MqttPublisher>(config_, buffer_, log_);
    publisher_->Start(
        [this](const std::string& topic, const std::string& payload) { OnCommand(topic, payload); },
        [this](const std::string& reason) {
            // Set from the publisher's callback; Stop reads it to publish nothing more under this
            // id.
            log_.Error(reason);
            idTaken_ = true;
        });
}

bool Gateway::MakeBuses(const GatewayConfig& config,
                        std::vector<std::unique_ptr<BusPoller>>& buses) {
    bool all = true;
    for (const BusConfig& bus : config.Buses) {
        auto poller = std::make_unique<BusPoller>(config, bus, *this, log_);
        std::string detail;
        // Only Taken skips a bus; the remaining buses are still built, so one busy line does not
        // block the rest.
        if (poller->Lock(detail) == SerialLineLock::Result::Taken) {
            log_.Error("sběrnici \"" + bus.Id + "\" nelze spustit: " + detail +
                       " používá jiná brána");
            all = false;
            continue;
        }
        buses.push_back(std::move(poller));
    }
    return all;
}

Gateway::StartResult Gateway::Start(const GatewayConfig& config) {
    config_ = config;
    buffer_.SetCapacity(config.BufferSize);
    std::vector<std::unique_ptr<BusPoller>> buses;
    // Returns with stopped_ still true and no publisher, so a later Stop does nothing; pollers
    // made so far are destroyed with the local vector.
    if (!MakeBuses(config, buses)) return StartResult::LineTaken;
    stopped_ = false;
    // Publisher first, so the pollers' first Publish calls can wake it.
    StartPublisher();
    for (auto& bus : buses) bus->Start();
    {
        std::lock_guard guard(lock_);
        buses_ = std::move(buses);
    }
    log_.Notice("brána \"" + config.Id + "\" běží: sběrnic " + std::to_string(config.Buses.size()) +
                ", broker " + config.Broker.Host + ":" + std::to_string(config.Broker.Port));
    return StartResult::Started;
}

bool Gateway::Reload(const GatewayConfig& config) {
    std::vector<std::unique_ptr<BusPoller>> old;
    {
        std::lock_guard guard(lock_);
        // Moved out under the lock and stopped outside it, so OnCommand finds either the old set
        // or an empty one, never pollers being stopped.
        old = std::move(buses_);
        buses_.clear();
    }
    for (auto& bus : old) bus->Stop();
    old.clear();

    const auto kept = ModulesOf(config);
    // Built from the old config_, because the dropped modules were published under the old prefix
    // and id.
    const Topics topics(config_.TopicPrefix, config_.Id);
    for (const auto& [bus, address] : ModulesOf(config_))
        if (!kept.contains({bus, address})) {
            Message message;
            message.Topic = topics.Module(bus, static_cast<std::uint8_t>(address), "online");
            message.Payload = ModuleReleasedPayload("modul není v konfiguraci", WallClock::now());
            message.Retained = true;
            Publish(std::move(message));
        }

    // The pollers that publish through it start after it.
    const bool newBroker = !SameBroker(config_, config);
    if (newBroker && publisher_) {
        publisher_->Stop(std::chrono::seconds(2));
        publisher_.reset();
    }
    {
        std::lock_guard guard(lock_);
        // Under the lock because OnCommand reads config_ concurrently.
        config_ = config;
    }
    buffer_.SetCapacity(config.BufferSize);
    if (newBroker) StartPublisher();
    std::vector<std::unique_ptr<BusPoller>> buses;
    const bool all = MakeBuses(config, buses);
    for (auto& bus : buses) bus->Start();
    {
        std::lock_guard guard(lock_);
        buses_ = std::move(buses);
    }
    log_.Notice("konfigurace načtena znovu: sběrnic " + std::to_string(config.Buses.size()));
    return all;
}

void Gateway::Stop(std::chrono::milliseconds drain) {
    // Guards against a second call, e.g. from the destructor after an explicit Stop.
    if (stopped_) return;
    stopped_ = true;
    std::vector<std::unique_ptr<BusPoller>> buses;
    {
        std::lock_guard guard(lock_);
        buses = std::move(buses_);
        buses_.clear();
    }
    // After the session was taken over nothing more goes out under this id.
    const std::string reason = IdTaken() ? std::string() : "brána ukončena";
    // Pollers stop before the publisher so their offline messages are queued while it can still
    // send them.
    for (auto& bus : buses) bus->Stop(reason);
    if (publisher_) publisher_->Stop(IdTaken() ? std::chrono::milliseconds(0) : drain);
    publisher_.reset();
    log_.Notice("brána \"" + config_.Id +
                "\" ukončena; neodeslaných zpráv: " + std::to_string(buffer_.Size()) +
                ", zahozených: " + std::to_string(buffer_.Dropped()));
}

std::vector<std::uint64_t> Gateway::ExchangeCounts() const {
    // buses_ may be swapped by Reload, so it is read under the lock.
    std::lock_guard guard(lock_);
    std::vector<std::uint64_t> counts;
    for (const auto& bus : buses_) counts.push_back(bus->ExchangeCount());
    return counts;
}

bool Gateway::BrokerConnected() const { return publisher_ && publisher_->Connected(); }

void Gateway::OnCommand(const std::string& topic, const std::string& payload) {
    // The lock is held through the lookup and Submit, so Reload cannot stop the chosen poller in
    // between.
    std::lock_guard guard(lock_);
    const Topics topics(config_.TopicPrefix, config_.Id);
    CommandCheck check = CheckCommand(config_, topics, topic, payload);
    const std::string label =
        "příkaz" + (check.Id.empty() ? "" : " \"" + check.Id + "\"") + " na " + topic;
    // Replies are published only when the command named a reply topic; otherwise outcomes are just
    // logged.
    const auto reply = [this, replyTopic = check.ReplyTopic](const CommandReply& r) {
        if (replyTopic.empty()) return;
        Message message;
        message.Topic = replyTopic;
        message.Payload = CommandReplyPayload(r);
        Publish(std::move(message));
    };
    if (!check.Accepted) {
        log_.Warning(label + " odmítnut: " + check.Reason);
        CommandReply refused;
        refused.Id = check.Id;
        refused.Outcome = CommandOutcome::Refused;
        refused.Text = check.Reason;
        refused.Time = WallClock::now();
        reply(refused);
        return;
    }
    BusPoller* bus = nullptr;
    for (const auto& b : buses_)
        if (b->Id() == check.Checked.Bus) bus = b.get();
    if (bus == nullptr) {
        CommandReply failed;
        failed.Id = check.Id;
        failed.What = check.Checked.Text();
        failed.Outcome = CommandOutcome::Failed;
        failed.Text = "sběrnice \"" + check.Checked.Bus + "\" neběží";
        failed.Time = WallClock::now();
        log_.Warning(label + " (" + failed.What + "): " + failed.Text);
        reply(failed);
        return;
    }
    log_.Info(label + " přijat: " + check.Checked.Text());
    // label and reply are captured by value so the callback stays valid after OnCommand returns.
    bus->Submit(check.Checked, [this, label, reply](const CommandReply& r) {
        const std::string text =
            label + " (" + r.What + "): " + std::string(OutcomeName(r.Outcome)) + " – " + r.Text;
        if (r.Outcome == CommandOutcome::Done) {
            log_.Notice(text);
        } else {
            log_.Warning(text);
        }
        reply(r);
    });
}

}  // namespace zk::gate

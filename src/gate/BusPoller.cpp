/*
 * Runs one bus of a gateway on its own thread. Start launches Run, which opens the serial line
 * with growing pauses and answers queued commands. Run then repeatedly picks the earliest due
 * task, either polling an enabled value group of an online module or identifying an offline one,
 * and sleeps until it is due. Submit and Stop reach the thread only through mutex_, stop_,
 * pending_ and the wake_ condition. Module state is touched by the polling thread, and by Stop
 * after the join. Results go out through MessageSink, and notes through GatewayLog.
 */
#include "gate/BusPoller.h"

#include <algorithm>
#include <functional>

#include "comm/ModuleIdentity.h"
#include "config/ConfigTransfer.h"
#include "gate/CommandExecution.h"
#include "gate/HomeAssistantDiscovery.h"
#include "protocol/ConfigMap.h"
#include "protocol/RangeCode.h"
#include "service/ModuleIo.h"

namespace zk::gate {
namespace {

// 2000 ms gives "2 s"; 1500 ms gives "1500 ms".
std::string PauseText(std::chrono::milliseconds pause) {
    if (pause.count() % 1000 == 0) return std::to_string(pause.count() / 1000) + " s";
    return std::to_string(pause.count()) + " ms";
}

Outcome FailureOf(const ServiceResult& result) {
    return {result.Status, result.Text, WallClock::now()};
}

}  // namespace

// A module's Commandable mask is the OR of the Outputs of every allow entry for this bus and
// address; it stays 0 when commands are disabled.
BusPoller::BusPoller(const GatewayConfig& gateway, const BusConfig& bus, MessageSink& sink,
                     GatewayLog& log)
    : gateway_(gateway),
      bus_(bus),
      topics_(gateway.TopicPrefix, gateway.Id),
      sink_(sink),
      log_(log) {
    for (const ModuleConfig& config : bus_.Modules) {
        Module module;
        module.Config = config;
        module.RetryPause = bus_.RetryMin;
        if (gateway_.Commands.Enabled)
            for (const AllowEntry& entry : gateway_.Commands.Allow)
                if (entry.Bus == bus_.Id && entry.Address == config.Address)
                    module.Commandable |= entry.Outputs;
        modules_.push_back(std::move(module));
    }
    linePause_ = bus_.RetryMin;
}

// Stop joins the thread before the members it uses are destroyed.
BusPoller::~BusPoller() { Stop(); }

SerialLineLock::Result BusPoller::Lock(std::string& detail) {
    return lock_.Acquire(bus_.Interface, detail);
}

void BusPoller::Start() {
    thread_ = std::thread([this] { Run(); });
}

// stop_ is set under the mutex so Sleep's predicate sees it, and the join comes before closing the
// line so the thread is done with it. With a reason, every module gets a retained released payload
// and is marked offline.
void BusPoller::Stop(const std::string& releaseReason) {
    {
        std::lock_guard guard(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    line_.Close();
    lock_.Release();
    if (releaseReason.empty()) return;
    for (Module& module : modules_) {
        PublishModule(module, "online", ModuleReleasedPayload(releaseReason, WallClock::now()),
                      Clock::now(), true);
        module.Online = false;
    }
}

// Commands can be queued here from any thread; RunCommands executes them on the polling thread,
// which also calls `done`.
void BusPoller::Submit(const Command& command, CommandDone done) {
    {
        std::lock_guard guard(mutex_);
        pending_.push_back({command, std::move(done)});
    }
    wake_.notify_all();
}

std::string BusPoller::Name(const Module& module) const {
    return "modul " + std::to_string(module.Config.Address) + " na sběrnici \"" + bus_.Id + "\"";
}

Outcome BusPoller::Success() const { return {0, successText_, WallClock::now()}; }

void BusPoller::PublishModule(const Module& module, const std::string& leaf, std::string payload,
                              Clock::time_point sampled, bool retained) {
    Message message;
    message.Topic = topics_.Module(bus_.Id, module.Config.Address, leaf);
    message.Payload = std::move(payload);
    message.Retained = retained;
    message.Sampled = sampled;
    sink_.Publish(std::move(message));
}

// Wakes early for a stop or a queued command; returns false only when stopping.
bool BusPoller::Sleep(Clock::time_point until) {
    std::unique_lock guard(mutex_);
    wake_.wait_until(guard, until, [this] { return stop_ || !pending_.empty(); });
    return !stop_;
}

// Takes the line lock first when it is not already held. When another gateway holds it, the line
// is not opened and the failure text says so.
bool BusPoller::OpenLine() {
    std::string detail;
    SetUpResult opened;
    if (!lock_.Locked() && lock_.Acquire(bus_.Interface, detail) == SerialLineLock::Result::Taken) {
        opened.Code = 0;
        opened.Text = detail + " používá jiná brána";
    } else {
        opened = line_.Open(bus_.Interface, bus_.Line);
    }
    if (opened.Ok()) {
        successText_ = line_.ErrorText(0);
        if (!lineFailure_.empty()) log_.Notice("sběrnice \"" + bus_.Id + "\" je opět otevřena");
        lineFailure_.clear();
        linePause_ = bus_.RetryMin;
        return true;
    }
    const std::string failure = "sběrnici \"" + bus_.Id + "\" nelze otevřít: " + opened.Text;
    // Logged only when the text changes, so a line that keeps failing the same way is logged once.
    if (failure != lineFailure_) log_.Error(failure + "; další pokus za " + PauseText(linePause_));
    lineFailure_ = failure;
    const Outcome outcome{static_cast<std::uint8_t>(opened.Code & 0xFF), opened.Text,
                          WallClock::now()};
    // Each module is published offline once per outage, and again only if it has come online in
    // between.
    for (Module& module : modules_)
        if (!module.OfflinePublished || module.Online) {
            module.Online = false;
            module.OfflinePublished = true;
            PublishModule(module, "online", ModuleOfflinePayload(outcome), Clock::now(), true);
        }
    lineRetryAt_ = Clock::now() + linePause_;
    // Pauses double up to RetryMax: with RetryMin 1 s and RetryMax 60 s the waits run 1, 2, 4, 8,
    // 16, 32, 60 s.
    linePause_ = std::min(linePause_ * 2, bus_.RetryMax);
    return false;
}

// Runs identification, then reads analog ranges when that group is enabled, then the initial
// output states when commands are allowed. Any failure goes to GoOffline and returns before
// Identity is updated.
void BusPoller::Connect(Module& module) {
    BusModuleLink link(line_, module.Config.Address);
    const IdentifyResult identified = IdentifyModule(link);
    if (!identified.Ok()) {
        GoOffline(module, {identified.Status, identified.Text, WallClock::now()},
                  "neodpovídá na identifikaci");
        return;
    }
    if (module.Config.Group(ValueGroup::Ain).Enabled) {
        const ServiceResult ranges = ReadAnalogRanges(link, module.Ranges);
        if (!ranges.Ok()) {
            GoOffline(module, FailureOf(ranges), "neodpovídá při čtení rozsahů");
            return;
        }
    }
    if (module.Commandable != 0) {
        std::uint32_t initial = 0;
        for (unsigned group = 0; group < kDigitalGroupCount; ++group) {
            const ConfigByte cell =
                ReadConfigByte(link, DigitalGroupCell(cfgDoutInitialBase, group));
            if (cell.Status != 0) {
                GoOffline(module, {cell.Status, cell.Text, WallClock::now()},
                          "neodpovídá při čtení počátečních stavů výstupů");
                return;
            }
            // Group g's byte fills bits 8g to 8g+7, so group 1 reading 0x05 adds 0x0500.
            initial |= std::uint32_t{cell.Value} << (8 * group);
        }
        module.Outputs = initial;
    }
    module.Identity = {ModelText(identified.Identity), VersionText(identified.Identity),
                       IdentificationText(identified.Identity)};
    const bool wasOffline = module.OfflinePublished;
    module.Online = true;
    module.OfflinePublished = false;
    module.Failures = 0;
    module.RetryPause = bus_.RetryMin;
    module.LastFailure.clear();
    const auto now = Clock::now();
    // Every enabled group is due at once after connecting.
    module.Due.fill(now);
    module.PublishedCode.fill(-1);
    log_.Notice(Name(module) + ": " + module.Identity.Identification +
                (wasOffline ? " opět odpovídá" : " připojen"));
    PublishModule(module, "online", ModuleOnlinePayload(module.Identity, WallClock::now()), now,
                  true);
    // Discovery messages are sent on every successful connect, reconnects included.
    if (gateway_.HomeAssistant)
        for (Message& message :
             DiscoveryMessages(gateway_, bus_, module.Config, module.Identity, module.Ranges))
            sink_.Publish(std::move(message));
}

// Coming from online, the pause restarts at RetryMin and then doubles for the next attempt.
// Example: with RetryMin 1 s the retries come after 1 s, then 2 s, then 4 s while the module stays
// silent. The warning is logged only on a transition or when the failure text changes. The
// retained offline payload goes out only on a transition or the first time.
void BusPoller::GoOffline(Module& module, const Outcome& outcome, const std::string& what) {
    const bool wasOnline = module.Online;
    module.Online = false;
    module.Failures = 0;
    if (wasOnline) module.RetryPause = bus_.RetryMin;
    module.RetryAt = Clock::now() + module.RetryPause;
    const std::string failure = Name(module) + " " + what + ": " + outcome.Text;
    if (wasOnline || failure != module.LastFailure)
        log_.Warning(failure + "; další pokus za " + PauseText(module.RetryPause));
    module.LastFailure = failure;
    module.RetryPause = std::min(module.RetryPause * 2, bus_.RetryMax);
    if (wasOnline || !module.OfflinePublished) {
        module.OfflinePublished = true;
        PublishModule(module, "online", ModuleOfflinePayload(outcome), Clock::now(), true);
    }
}

void BusPoller::Failed(Module& module, const Outcome& outcome) {
    // Counts consecutive failed polls; with OfflineAfter 3, the third failure in a row takes the
    // module offline. A successful poll resets the count.
    if (++module.Failures >= bus_.OfflineAfter) GoOffline(module, outcome, "neodpovídá");
}

// Value slots come in this order: analog inputs first, then digital inputs at kAnalogInputCount,
// status at +1 and counters from +2. A reading whose code matches the last published code is sent
// at most once per PublishEvery. A changed code goes out at once, and PublishEvery 0 sends every
// reading.
bool BusPoller::PublishDue(Module& module, ValueGroup group, std::size_t value, std::uint8_t code,
                           Clock::time_point now) {
    const auto every = module.Config.Group(group).PublishEvery;
    if (every.count() > 0 && module.PublishedCode[value] == code &&
        now - module.Published[value] < every)
        return false;
    module.Published[value] = now;
    module.PublishedCode[value] = code;
    return true;
}

void BusPoller::Poll(Module& module, ValueGroup group) {
    BusModuleLink link(line_, module.Config.Address);
    const GroupPoll& poll = module.Config.Group(group);
    bool ok = true;
    Outcome failure;
    // A reading published when its topic is due; the topic and the payload
    // are made only then.
    const auto publish = [&](std::size_t value, std::uint8_t code, Clock::time_point sampled,
                             auto&& leaf, auto&& payload) {
        if (PublishDue(module, group, value, code, sampled))
            PublishModule(module, leaf(), payload(), sampled);
    };
    // Evaluated only when a payload is built, after `ok` and `failure` are settled for the group.
    const auto outcome = [&] { return ok ? Success() : failure; };
    switch (group) {
        case ValueGroup::Ain: {
            for (const unsigned input : poll.Inputs) {
                // Range codes come from Connect, which reads them only when the analog group is
                // enabled.
                const std::uint8_t range = module.Ranges[input];
                const auto leaf = [input] { return "ain/" + std::to_string(input); };
                if (ok) {
                    double value = 0;
                    unsigned decimals = 0;
                    const ServiceResult read = ReadAnalogInput(link, input, value, decimals);
                    if (read.Ok()) {
                        publish(input, 0, Clock::now(), leaf, [&] {
                            return AnalogPayload(Success(),
                                                 AnalogValueInUnit(value, decimals, range),
                                                 RangeUnit(range));
                        });
                        continue;
                    }
                    ok = false;
                    failure = FailureOf(read);
                }
                // This input and those after it were not read this time.
                publish(input, failure.Code, Clock::now(), leaf,
                        [&] { return AnalogPayload(failure, {}, RangeUnit(range)); });
            }
            break;
        }
        case ValueGroup::Din: {
            std::uint32_t bits = 0;
            const ServiceResult read = ReadDigitalInputs(link, bits);
            ok = read.Ok();
            if (!ok) failure = FailureOf(read);
            publish(
                kAnalogInputCount, read.Status, Clock::now(), [] { return std::string("din"); },
                [&] { return MaskPayload(outcome(), bits); });
            break;
        }
        case ValueGroup::Status: {
            std::uint32_t bits = 0;
            const ServiceResult read = ReadStatusRegister(link, bits);
            ok = read.Ok();
            if (!ok) failure = FailureOf(read);
            publish(
                kAnalogInputCount + 1, read.Status, Clock::now(),
                [] { return std::string("status"); },
                [&] { return StatusPayload(outcome(), bits); });
            break;
        }
        case ValueGroup::Cnt: {
            CounterReading reading;
            const ServiceResult read = ReadCounters(link, reading);
            ok = read.Ok();
            if (!ok) failure = FailureOf(read);
            // Both counters share one sample time.
            const auto sampled = Clock::now();
            for (unsigned counter = 0; counter < kCounterCount; ++counter)
                publish(
                    kAnalogInputCount + 2 + counter, read.Status, sampled,
                    [counter] { return "cnt/" + std::to_string(counter); },
                    [&] {
                        return CounterPayload(outcome(),
                                              counter == 0 ? reading.Counter0 : reading.Counter1,
                                              (reading.Running & CounterBit(counter)) != 0);
                    });
            break;
        }
    }
    if (ok) {
        module.Failures = 0;
    } else {
        Failed(module, failure);
    }
}

// Takes one command at a time under the lock and runs it without holding the lock, so Submit is
// not blocked during bus traffic. Returns once the queue is empty or a stop is requested.
void BusPoller::RunCommands() {
    while (true) {
        Pending pending;
        {
            std::lock_guard guard(mutex_);
            if (pending_.empty() || stop_) return;
            pending = std::move(pending_.front());
            pending_.pop_front();
        }
        const Command& command = pending.Command;
        const auto found = std::find_if(modules_.begin(), modules_.end(), [&](const Module& m) {
            return m.Config.Address == command.Address;
        });
        CommandReply reply;
        // A command for an unknown or offline module, or one arriving while the line is closed, is
        // answered as failed without touching the bus.
        if (found == modules_.end() || !found->Online || !line_.IsOpen()) {
            reply.Id = command.Id;
            reply.What = command.Text();
            reply.Outcome = CommandOutcome::Failed;
            reply.Text = "modul " + std::to_string(command.Address) + " na sběrnici \"" + bus_.Id +
                         "\" je nedostupný";
            reply.Time = WallClock::now();
        } else {
            BusModuleLink link(line_, command.Address);
            reply = ExecuteCommand(link, command, found->Outputs);
            // A successful output command republishes the module's retained dout state.
            if (command.Kind == CommandKind::Outputs && reply.Outcome == CommandOutcome::Done)
                PublishModule(*found, "dout", MaskPayload(Success(), found->Outputs), Clock::now(),
                              true);
        }
        if (pending.Done) pending.Done(reply);
    }
}

void BusPoller::Run() {
    bool lineOpen = false;
    while (true) {
        {
            std::lock_guard guard(mutex_);
            if (stop_) break;
        }
        if (!lineOpen) {
            // Queued commands are still answered while waiting to reopen the line.
            if (Clock::now() < lineRetryAt_) {
                RunCommands();
                if (!Sleep(lineRetryAt_)) break;
                continue;
            }
            lineOpen = OpenLine();
            // Goes back to the top, where the new retry time is waited for.
            if (!lineOpen) continue;
        }
        RunCommands();

        // The earliest thing due: a group of an online module, or the
        // identification of one that is not.
        Module* next = nullptr;
        int nextGroup = -1;
        Clock::time_point when = Clock::time_point::max();
        // Strict comparisons make the earliest time win; on a tie, the module and group met first
        // win.
        for (Module& module : modules_) {
            if (!module.Online) {
                if (module.RetryAt < when) {
                    when = module.RetryAt;
                    next = &module;
                    nextGroup = -1;
                }
                continue;
            }
            for (std::size_t g = 0; g < kValueGroupCount; ++g)
                if (module.Config.Groups[g].Enabled && module.Due[g] < when) {
                    when = module.Due[g];
                    next = &module;
                    nextGroup = static_cast<int>(g);
                }
        }
        // There is no enabled group and no offline module, so this sleeps until a command or a
        // stop arrives, checking again hourly.
        if (next == nullptr) {
            if (!Sleep(Clock::now() + std::chrono::hours(1))) break;
            continue;
        }
        if (when > Clock::now()) {
            if (!Sleep(when)) break;
            continue;
        }
        if (nextGroup < 0) {
            // With every module gone the line itself may be (a converter
            // unplugged and back): it is opened anew.
            const bool anyOnline = std::any_of(modules_.begin(), modules_.end(),
                                               [](const Module& m) { return m.Online; });
            // lineUsed_ marks that an identification has been tried since the line was opened, so
            // the line is reopened only after it has been used and every module is offline.
            if (!anyOnline && lineUsed_) {
                line_.Close();
                lineUsed_ = false;
                lineOpen = OpenLine();
                if (!lineOpen) continue;
            }
            lineUsed_ = true;
            Connect(*next);
            continue;
        }
        Poll(*next, static_cast<ValueGroup>(nextGroup));
        if (next->Online) {
            // One period on; periods missed while the bus was busy are
            // skipped, not made up. Back to back (period 0) behind
            // everything else due.
            auto& due = next->Due[static_cast<std::size_t>(nextGroup)];
            const auto period = next->Config.Groups[static_cast<std::size_t>(nextGroup)].Period;
            const auto now = Clock::now();
            // Example: period 1 s, due 10.0 s, now 13.4 s. Due becomes 11.0, which is still past,
            // so it moves by (2.4 / 1 = 2) + 1 periods to 14.0.
            due += period;
            if (due <= now)
                due = period.count() == 0 ? now : due + ((now - due) / period + 1) * period;
        }
    }
}

}  // namespace zk::gate

/*
 * Starts the simulator. It checks the options, loads the state file, powers on the modules, opens
 * every endpoint and runs the endpoint loop on its own thread. Simulator::Start runs these steps
 * in order and returns null with a reason at the first that fails. SimulatorImpl owns the shared
 * bus, the endpoints and the loop thread, and hands the public queries and settings on to
 * SharedBus. Stop raises the stop signal, joins the thread, closes the endpoints and then saves
 * the state file, but only after a start that reached Run.
 */
#include "zksim/Simulator.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <thread>

#include "ControlCommand.h"
#include "ControlEndpoint.h"
#include "DatagramEndpoint.h"
#include "EndpointLoop.h"
#include "PtyEndpoint.h"
#include "SharedBus.h"
#include "Sockets.h"
#include "StateFile.h"
#include "platform/RuntimeFolder.h"
#include "protocol/BaudCode.h"

namespace zksim {

namespace {

// Number of EUART controller endpoints opened, numbered 0-3 in their names.
constexpr unsigned kEuartControllers = 4;
// Rounds OpenUdp tries when both address families must share a system-chosen port.
constexpr int kUdpPortAttempts = 8;

// Upper-case hex with a 0x prefix, used for ISA bases in endpoint descriptions.
std::string HexText(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

class SimulatorImpl final : public Simulator {
public:
    SimulatorImpl(std::unique_ptr<SharedBus> bus, std::vector<std::string> warnings)
        : bus_(std::move(bus)), warnings_(std::move(warnings)) {}
    // Stopping here joins the loop thread before any member is destroyed, so the thread never runs
    // against freed endpoints.
    ~SimulatorImpl() override { Stop(); }

    bool OpenEndpoints(const SimulatorOptions& options, unsigned firstBaud, std::string& error);
    void Run();

    void Stop() override {
        // Stop may run twice, once from the user and once from the destructor; the second call
        // does nothing.
        if (stopped_) return;
        stopped_ = true;
        // Wakes the loop so it returns, then waits for the thread before the endpoints it polls
        // are destroyed.
        stop_.Raise();
        if (thread_.joinable()) thread_.join();
        // The loop is released before the endpoints it was opened over.
        loop_.reset();
        endpoints_.clear();
        // A start that failed leaves the state file as it was.
        std::string reason;
        // A failed final save is kept as a warning, still readable through Warnings after Stop.
        if (running_ && !bus_->Save(reason)) warnings_.push_back("state file not saved: " + reason);
    }
    std::uint16_t UdpPort() const override { return udpPort_; }
    std::vector<std::string> Endpoints() const override { return descriptions_; }
    void SetFaults(const FaultPlan& plan) override { bus_->SetFaults(plan); }
    std::uint64_t ExchangeCount() const override { return bus_->ExchangeCount(); }
    std::optional<std::uint8_t> ConfigByte(std::uint8_t module,
                                           std::uint16_t address) const override {
        return bus_->ConfigByte(module, address);
    }
    bool SetAnalogSignal(std::uint8_t module, unsigned input, const AnalogSignal& signal) override {
        return bus_->SetAnalogSignal(module, input, signal);
    }
    bool SetInputSkew(std::uint8_t module, unsigned input, const InputSkew& skew) override {
        return bus_->SetInputSkew(module, input, skew);
    }
    std::optional<std::uint32_t> DigitalOutputs(std::uint8_t module) const override {
        return bus_->DigitalOutputs(module);
    }
    std::vector<std::string> Warnings() const override {
        // The current save error is added on each call, so a later successful save drops it from
        // the list.
        std::vector<std::string> all = warnings_;
        const std::string saveError = bus_->LastSaveError();
        if (!saveError.empty()) all.push_back("state file not saved: " + saveError);
        return all;
    }

private:
    bool OpenUdp(const SimulatorOptions& options, std::string& error);
    bool AddCard(const std::string& folder, const std::string& name, const std::string& what,
                 std::string& error);

    std::unique_ptr<SharedBus> bus_;
    StopSignal stop_;
    std::vector<std::unique_ptr<Endpoint>> endpoints_;
    std::vector<std::string> descriptions_;
    std::unique_ptr<EndpointLoop> loop_;
    std::thread thread_;
    std::vector<std::string> warnings_;
    std::uint16_t udpPort_ = 0;
    bool stopped_ = false;
    bool running_ = false;
};

bool SimulatorImpl::OpenUdp(const SimulatorOptions& options, std::string& error) {
    const bool withIpv4 = !options.UdpHost4.empty();
    const bool withIpv6 = !options.UdpHost6.empty();
    if (!withIpv4 && !withIpv6) {
        error = "UDP without an address";
        return false;
    }
    // With port 0 the second socket takes the port the first one got; should
    // it be taken already, both try again.
    const int attempts = options.UdpPort == 0 && withIpv4 && withIpv6 ? kUdpPortAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::uint16_t port = options.UdpPort;
        // A failed round's endpoints live only in this vector and are dropped with it before the
        // next round.
        std::vector<std::unique_ptr<Endpoint>> opened;
        bool failed = false;
        // IPv4 is opened first, so with port 0 the IPv6 socket follows the port IPv4 got.
        for (const bool ipv6 : {false, true}) {
            const std::string& host = ipv6 ? options.UdpHost6 : options.UdpHost4;
            if (host.empty()) continue;
            const int fd = OpenUdpSocket(host, ipv6, port, port, error);
            if (fd < 0) {
                failed = true;
                // error keeps the reason of the last failure, which is what the caller sees after
                // every round fails.
                break;
            }
            const std::string shown = ipv6 ? "[" + host + "]" : host;
            opened.push_back(std::make_unique<DatagramEndpoint>(
                fd, "udp " + shown + ":" + std::to_string(port) + " (ZK-9010)", "", *bus_));
        }
        if (failed) continue;
        // udpPort_ holds the port actually in use, which UdpPort reports when 0 was asked for.
        udpPort_ = port;
        for (auto& endpoint : opened) endpoints_.push_back(std::move(endpoint));
        return true;
    }
    return false;
}

bool SimulatorImpl::AddCard(const std::string& folder, const std::string& name,
                            const std::string& what, std::string& error) {
    // The socket lives in the runtime folder, and its path is also part of the endpoint's
    // description.
    const std::string path = folder + "/" + name;
    const int fd = OpenUnixDatagramSocket(path, error);
    if (fd < 0) return false;
    endpoints_.push_back(std::make_unique<DatagramEndpoint>(fd, what + " " + path, path, *bus_));
    return true;
}

bool SimulatorImpl::OpenEndpoints(const SimulatorOptions& options, unsigned firstBaud,
                                  std::string& error) {
    // The stop signal is needed for Stop to wake the loop, so starting without it fails.
    if (!stop_.Valid()) {
        error = "eventfd failed";
        return false;
    }
    const std::string folder = zkplatform::RuntimeFolderPath();
    // The runtime folder is made only when something will live in it: pseudo-terminal links, card
    // sockets or the control socket. UDP alone needs none.
    if (!options.ComPorts.empty() || options.Cards || options.Control) {
        std::string reason;
        if (!zkplatform::EnsureRuntimeFolder(reason)) {
            error = "runtime folder unusable: " + reason;
            return false;
        }
    }
    // Each COM port gets a pseudo-terminal whose link is named for the port, and each opens at the
    // first module's speed.
    for (const unsigned port : options.ComPorts) {
        auto pty = PtyEndpoint::Open(folder + "/" + zkplatform::ComLinkName(port), firstBaud, *bus_,
                                     error);
        // Open has filled error. The endpoints opened so far go with the simulator, whose Stop
        // does not save because running_ is still false.
        if (!pty) return false;
        // ValidateOptions has made sure each paced line names a served port only once, so Pace
        // runs at most once per line.
        for (const PacedLine& paced : options.PacedLines)
            if (paced.ComPort == port) pty->Pace(paced);
        endpoints_.push_back(std::move(pty));
    }
    if (options.Udp && !OpenUdp(options, error)) return false;
    if (options.Cards) {
        // Card endpoints come one per ISA base, then one PCI, one USB converter and four EUART
        // controllers, stopping at the first socket that fails.
        for (const unsigned base : options.IsaBases)
            if (!AddCard(folder, zkplatform::IsaCardEndpointName(base),
                         "ZK-9040 ISA " + HexText(base), error))
                return false;
        if (!AddCard(folder, zkplatform::PciCardEndpointName(), "ZK-9030 PCI", error)) return false;
        if (!AddCard(folder, zkplatform::UsbConverterEndpointName(), "ZK-9020 USB", error))
            return false;
        for (unsigned controller = 0; controller < kEuartControllers; ++controller)
            if (!AddCard(folder, zkplatform::EuartEndpointName(controller),
                         "ZK-9050U EUART" + std::to_string(controller), error))
                return false;
    }
    if (options.Control) {
        // The modules serve without it; the reason is told at the start.
        std::string reason;
        auto control = ControlEndpoint::Open(folder + "/" + kControlSocketName, *bus_, reason);
        if (control)
            endpoints_.push_back(std::move(control));
        else
            warnings_.push_back("no control socket: " + reason);
    }
    // The loop is opened only once every endpoint exists; on failure error is set and the start
    // fails.
    loop_ = EndpointLoop::Open(endpoints_, stop_, error);
    if (!loop_) return false;
    // Descriptions are copied now, so Endpoints still answers after Stop clears the endpoints.
    for (const auto& endpoint : endpoints_) descriptions_.push_back(endpoint->Description());
    return true;
}

void SimulatorImpl::Run() {
    // running_ marks a start that got this far; only then does Stop save the state file.
    running_ = true;
    // The loop runs on this thread until Stop raises stop_.
    thread_ = std::thread([this] { loop_->Run(); });
}

bool ValidateOptions(const SimulatorOptions& options, std::string& error) {
    if (options.Modules.empty()) {
        error = "no module";
        return false;
    }
    std::set<unsigned> addresses;
    for (const ModuleSpec& spec : options.Modules) {
        // Declared addresses must be distinct. The addresses modules answer at are checked later,
        // in PowerOnModules, and only give a warning.
        if (!addresses.insert(spec.Address).second) {
            error = "two modules at address " + std::to_string(spec.Address);
            return false;
        }
        // A code that BaudOfCode maps to 0 has no speed and is refused.
        if (zk::BaudOfCode(spec.BaudCode) == 0) {
            error = "module " + std::to_string(spec.Address) + ": baud code " +
                    std::to_string(spec.BaudCode) + " is not 0-8";
            return false;
        }
        // Each module simulates kSimulatedAnalogInputs inputs, so more signals or skews than that
        // have no input to go to.
        if (spec.Analog.size() > kSimulatedAnalogInputs ||
            spec.Skew.size() > kSimulatedAnalogInputs) {
            error =
                "module " + std::to_string(spec.Address) + ": more than 12 analog signals or skews";
            return false;
        }
    }
    // Duplicates are found by comparing the set's size with the list's.
    if (std::set<unsigned>(options.ComPorts.begin(), options.ComPorts.end()).size() !=
        options.ComPorts.size()) {
        error = "a COM port is given twice";
        return false;
    }
    std::set<unsigned> paced;
    for (const PacedLine& line : options.PacedLines) {
        // A paced line must name a served COM port, and each port may be paced only once.
        if (std::find(options.ComPorts.begin(), options.ComPorts.end(), line.ComPort) ==
            options.ComPorts.end()) {
            error = "paced line com" + std::to_string(line.ComPort) + " is not served";
            return false;
        }
        if (!paced.insert(line.ComPort).second) {
            error = "com" + std::to_string(line.ComPort) + " is paced twice";
            return false;
        }
    }
    if (std::set<unsigned>(options.IsaBases.begin(), options.IsaBases.end()).size() !=
        options.IsaBases.size()) {
        error = "an ISA base is given twice";
        return false;
    }
    return true;
}

// The state file is written only when it was loaded as one or does not exist
// yet (in a folder that does): anything else at that name is the user's and
// stays as it is.
bool LoadState(const std::string& stateFile, std::vector<StoredModule>& stored,
               std::string& error) {
    // Without a state file, the modules start from factory values and nothing is saved.
    if (stateFile.empty()) return true;
    std::string reason;
    switch (LoadStateFile(stateFile, stored, reason)) {
        case StateLoad::Loaded:
            return true;
        // A file that does not read as a state file stops the start, so it is never overwritten.
        case StateLoad::Corrupt:
            error = "state file " + reason + "; not a zkmodsim state file, left as it is";
            return false;
        case StateLoad::Missing:
            break;
    }
    // For a missing file its folder must exist, so a later save can create the file there.
    // Example: "state.bin" checks ".", "/state.bin" checks "/", and "a/b/s" checks "a/b".
    const auto slash = stateFile.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : stateFile.substr(0, slash);
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "state file " + stateFile + ": its folder does not exist";
        return false;
    }
    return true;
}

// The modules with their configuration: from the state file where it holds
// the module, else factory values.
std::vector<Module> PowerOnModules(const SimulatorOptions& options,
                                   const std::vector<StoredModule>& stored,
                                   std::vector<std::string>& warnings) {
    const auto now = SimClock::now();
    std::vector<Module> modules;
    std::set<unsigned> busAddresses;
    for (const ModuleSpec& spec : options.Modules) {
        // Every module starts from factory values. A stored entry with the same declared address
        // and model replaces them; a model mismatch keeps the factory values and warns.
        ConfigMemory config = ConfigMemory::Factory(spec.Model, spec.Address, spec.BaudCode);
        // The loop does not stop at a match, so with duplicate entries the last matching one wins.
        for (const StoredModule& entry : stored) {
            if (entry.DeclaredAddress != spec.Address) continue;
            if (entry.Model == spec.Model)
                config = entry.Config;
            else
                warnings.push_back("state file: module " + std::to_string(spec.Address) +
                                   " was a " + std::string(zk::ModelName(entry.Model)) +
                                   "; factory values for the " +
                                   std::string(zk::ModelName(spec.Model)));
        }
        // The module is built from the final configuration, which may change the address and speed
        // it answers at.
        modules.emplace_back(spec, config, now);
        const Module& module = modules.back();
        // A stored configuration may hold a baud code with no speed; the module is kept, silent,
        // with a warning.
        if (zk::BaudOfCode(module.BusBaudCode()) == 0)
            warnings.push_back("module " + std::to_string(spec.Address) + ": stored baud code " +
                               std::to_string(module.BusBaudCode()) +
                               " is no speed; the module answers at none");
        // Stored configurations can put two modules at one answering address; the later module is
        // warned about.
        if (!busAddresses.insert(module.BusAddress()).second)
            warnings.push_back("module " + std::to_string(spec.Address) + " answers at address " +
                               std::to_string(module.BusAddress()) +
                               ", which an earlier module has; it stays silent");
    }
    return modules;
}

}  // namespace

std::unique_ptr<Simulator> Simulator::Start(const SimulatorOptions& options, std::string& error) {
    if (!ValidateOptions(options, error)) return nullptr;
    std::vector<StoredModule> stored;
    if (!LoadState(options.StateFile, stored, error)) return nullptr;
    std::vector<std::string> warnings;
    std::vector<Module> modules = PowerOnModules(options, stored, warnings);
    // modules is never empty here, because ValidateOptions refused an empty list. A first module
    // with no speed gives 0.
    const unsigned firstBaud = zk::BaudOfCode(modules.front().BusBaudCode());
    auto bus = std::make_unique<SharedBus>(ModuleBus(std::move(modules), options.Faults),
                                           options.StateFile, options.SaveFailed);
    auto simulator = std::make_unique<SimulatorImpl>(std::move(bus), std::move(warnings));
    // On failure the simulator is destroyed here; its Stop sees running_ false and leaves the
    // state file untouched.
    if (!simulator->OpenEndpoints(options, firstBaud, error)) return nullptr;
    simulator->Run();
    return simulator;
}

}  // namespace zksim

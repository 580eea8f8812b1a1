/*
 * Loads and checks the gateway's TOML configuration. LoadGatewayConfig reads at most
 * kMaxConfigFile bytes and ParseGatewayConfig parses them with toml++. ReadConfig then walks the
 * tables in a fixed order: gateway, broker, buses with their modules, and last the command
 * allow-list, which refers back to buses already read. A failed check throws a Fault with its line
 * and reason; it unwinds straight to ParseGatewayConfig, which turns it into a ConfigError, so
 * only the first fault is reported and the caller's config is left untouched. Section wraps a
 * table so every value is read with its type, range and allowed keys checked.
 */
#include "gate/ConfigLoader.h"

#include <toml++/toml.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "comm/InterfaceNames.h"
#include "comm/LineSettings.h"
#include "core/NumberText.h"
#include "gate/PasswordFile.h"
#include "protocol/BaudCode.h"
#include "protocol/CommandSet.h"
#include "protocol/InterfaceTraits.h"

namespace zk::gate {
namespace {

constexpr std::size_t kMaxConfigFile = 1 << 20;
// One day: 86,400,000 ms.
constexpr std::int64_t kMaxPeriodMs = 24LL * 3600 * 1000;

// The first fault found; thrown inside the loader only.
struct Fault {
    // 0 when the fault has no place in the file; ConfigError::Text then leaves the line out.
    int Line;
    std::string Reason;
};

int LineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

[[noreturn]] void Fail(int line, std::string reason) { throw Fault{line, std::move(reason)}; }

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// One table of the file: typed values by key, every key checked against
// those the table takes.
class Section {
public:
    // Holds a reference to the table, so the parsed root must outlive every Section made from it;
    // name_ and line_ are what Missing reports.
    Section(const toml::table& table, std::string name, int line)
        : table_(table), name_(std::move(name)), line_(line) {}

    int Line() const { return line_; }
    const toml::node* Find(std::string_view key) const { return table_.get(key); }

    // Refuses any key but these.
    void OnlyKeys(std::initializer_list<std::string_view> keys) const {
        OnlyKeys(std::vector<std::string_view>(keys));
    }
    void OnlyKeys(const std::vector<std::string_view>& keys) const {
        // An unknown key is reported at its own line, not at the table's.
        for (auto&& [key, node] : table_) {
            bool known = false;
            for (const std::string_view k : keys) known = known || key.str() == k;
            if (!known)
                Fail(static_cast<int>(key.source().begin.line),
                     "neznámý klíč " + Quoted(key.str()) + " v " + name_);
        }
    }

    // An absent key gives nullopt; a present one of the wrong type or outside low..high always
    // fails, e.g. "keepalive" = 2 against 5..3600.
    std::optional<std::int64_t> Integer(std::string_view key, std::int64_t low,
                                        std::int64_t high) const {
        const toml::node* node = Find(key);
        if (node == nullptr) return std::nullopt;
        if (!node->is_integer()) Fail(LineOf(*node), Quoted(key) + " musí být celé číslo");
        const std::int64_t value = node->as_integer()->get();
        if (value < low || value > high)
            Fail(LineOf(*node), Quoted(key) + " musí být od " + std::to_string(low) + " do " +
                                    std::to_string(high));
        return value;
    }
    std::int64_t RequiredInteger(std::string_view key, std::int64_t low, std::int64_t high) const {
        const auto value = Integer(key, low, high);
        // Missing never returns, so the value is set whenever it is dereferenced.
        if (!value) Missing(key);
        return *value;
    }

    std::optional<std::string> Text(std::string_view key) const {
        const toml::node* node = Find(key);
        if (node == nullptr) return std::nullopt;
        if (!node->is_string()) Fail(LineOf(*node), Quoted(key) + " musí být text v uvozovkách");
        return node->as_string()->get();
    }
    std::string RequiredText(std::string_view key) const {
        auto value = Text(key);
        if (!value) Missing(key);
        return *value;
    }

    std::optional<bool> Boolean(std::string_view key) const {
        const toml::node* node = Find(key);
        if (node == nullptr) return std::nullopt;
        if (!node->is_boolean()) Fail(LineOf(*node), Quoted(key) + " musí být true nebo false");
        return node->as_boolean()->get();
    }

    // An array of whole numbers, each within low..high, none twice.
    std::optional<std::vector<unsigned>> Numbers(std::string_view key, unsigned low,
                                                 unsigned high) const {
        const toml::node* node = Find(key);
        if (node == nullptr) return std::nullopt;
        const std::string range = " od " + std::to_string(low) + " do " + std::to_string(high);
        if (!node->is_array())
            Fail(LineOf(*node), Quoted(key) + " musí být pole čísel" + range + ", např. [0, 1]");
        std::vector<unsigned> numbers;
        for (const toml::node& element : *node->as_array()) {
            // Each element is checked against the range before the cast, so a negative number
            // fails instead of wrapping to a large unsigned one.
            if (!element.is_integer() || element.as_integer()->get() < low ||
                element.as_integer()->get() > high)
                Fail(LineOf(element), Quoted(key) + " smí obsahovat jen čísla" + range);
            const auto value = static_cast<unsigned>(element.as_integer()->get());
            for (const unsigned seen : numbers)
                if (seen == value)
                    Fail(LineOf(element),
                         Quoted(key) + " uvádí číslo " + std::to_string(value) + " dvakrát");
            numbers.push_back(value);
        }
        return numbers;
    }

    // A sub-table, inline or not.
    std::optional<Section> Table(std::string_view key) const {
        const toml::node* node = Find(key);
        if (node == nullptr) return std::nullopt;
        if (!node->is_table()) Fail(LineOf(*node), Quoted(key) + " musí být tabulka");
        // The key in quotes becomes the sub-table's name, so messages about its keys say which
        // table they are in.
        return Section(*node->as_table(), Quoted(key), LineOf(*node));
    }

    // An array of tables ([[key]] or [{...}, {...}]).
    std::vector<Section> Tables(std::string_view key) const {
        std::vector<Section> tables;
        const toml::node* node = Find(key);
        // An absent key gives an empty list, so callers treat it like no entries; each element
        // keeps its own line for Missing messages.
        if (node == nullptr) return tables;
        if (!node->is_array())
            Fail(LineOf(*node),
                 Quoted(key) + " musí být pole tabulek ([[" + std::string(key) + "]])");
        for (const toml::node& element : *node->as_array()) {
            if (!element.is_table())
                Fail(LineOf(element), "prvek " + Quoted(key) + " musí být tabulka");
            tables.emplace_back(*element.as_table(), Quoted(key), LineOf(element));
        }
        return tables;
    }

    [[noreturn]] void Missing(std::string_view key) const {
        Fail(line_, "chybí klíč " + Quoted(key) + " v " + name_);
    }

private:
    const toml::table& table_;
    std::string name_;
    int line_;
};

std::string Absolute(const std::string& folder, const std::string& name) {
    // Empty means not set and stays empty; a path beginning with '/' is kept. Otherwise folder
    // "/etc/zk" and name "certs/../ca.pem" give "/etc/zk/ca.pem".
    if (name.empty() || name.front() == '/') return name;
    return (std::filesystem::path(folder) / name).lexically_normal().string();
}

bool IsTopicPrefix(std::string_view prefix) {
    // Empty prefixes and those starting with '$' are refused.
    if (prefix.empty() || prefix.front() == '$') return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = prefix.find('/', start);
        // When no slash is left, slash - start is still larger than the rest, so substr takes all
        // of it. Each level must have 1 to 64 characters with no wildcard, space or control
        // character; "a//b" and "a/" fail on their empty level.
        const std::string_view level = prefix.substr(start, slash - start);
        if (level.empty() || level.size() > 64) return false;
        for (const char c : level)
            if (c == '+' || c == '#' || static_cast<unsigned char>(c) < 0x21) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

void ReadGateway(const Section& gateway, GatewayConfig& config) {
    gateway.OnlyKeys({"id", "topic_prefix", "buffer", "home_assistant", "discovery_prefix"});
    config.Id = gateway.RequiredText("id");
    if (!IsTopicName(config.Id))
        Fail(LineOf(*gateway.Find("id")),
             "\"id\" brány smí mít 1-64 znaků A-Z, a-z, 0-9, \"-\" a \"_\"");
    if (const auto prefix = gateway.Text("topic_prefix")) {
        if (!IsTopicPrefix(*prefix))
            Fail(LineOf(*gateway.Find("topic_prefix")),
                 "\"topic_prefix\" musí být úrovně témat oddělené \"/\", bez \"+\", \"#\", mezer "
                 "a prázdných úrovní");
        config.TopicPrefix = *prefix;
    }
    // Defaults to 10000 when "buffer" is absent; otherwise 1 to 10,000,000.
    config.BufferSize =
        static_cast<std::size_t>(gateway.Integer("buffer", 1, 10'000'000).value_or(10000));
    config.HomeAssistant = gateway.Boolean("home_assistant").value_or(false);
    if (const auto prefix = gateway.Text("discovery_prefix")) {
        if (!IsTopicPrefix(*prefix))
            Fail(LineOf(*gateway.Find("discovery_prefix")),
                 "\"discovery_prefix\" musí být úrovně témat oddělené \"/\"");
        config.DiscoveryPrefix = *prefix;
    }
}

void ReadBroker(const Section& broker, const std::string& folder, BrokerConfig& config) {
    broker.OnlyKeys({"host", "port", "mqtt", "keepalive", "user", "password_file", "ca_file",
                     "cert_file", "key_file", "retry_min_ms", "retry_max_ms"});
    config.Host = broker.RequiredText("host");
    if (config.Host.empty()) Fail(LineOf(*broker.Find("host")), "\"host\" je prázdný");
    // 0 here means no port was given; it is filled in below once ca_file is known.
    config.Port = static_cast<unsigned>(broker.Integer("port", 1, 65535).value_or(0));
    if (const auto version = broker.Text("mqtt")) {
        if (*version == "5") {
            config.Version = MqttVersion::V5;
        } else if (*version == "3.1.1") {
            config.Version = MqttVersion::V311;
        } else {
            Fail(LineOf(*broker.Find("mqtt")), "\"mqtt\" musí být \"5\" nebo \"3.1.1\"");
        }
    }
    config.KeepaliveSeconds =
        static_cast<unsigned>(broker.Integer("keepalive", 5, 3600).value_or(30));
    config.User = broker.Text("user").value_or("");
    // A password file needs a user; the reason ReadPasswordFile gives becomes the fault at this
    // key's line.
    if (const auto file = broker.Text("password_file")) {
        if (config.User.empty())
            Fail(LineOf(*broker.Find("password_file")), "\"password_file\" bez \"user\"");
        config.PasswordFile = Absolute(folder, *file);
        std::string reason;
        if (!ReadPasswordFile(config.PasswordFile, config.Password, reason))
            Fail(LineOf(*broker.Find("password_file")), reason);
    }
    config.CaFile = Absolute(folder, broker.Text("ca_file").value_or(""));
    config.CertFile = Absolute(folder, broker.Text("cert_file").value_or(""));
    config.KeyFile = Absolute(folder, broker.Text("key_file").value_or(""));
    // A client certificate needs both cert_file and key_file, and only works with a CA file.
    if (config.CertFile.empty() != config.KeyFile.empty())
        Fail(LineOf(*broker.Find(config.CertFile.empty() ? "key_file" : "cert_file")),
             "klientský certifikát potřebuje \"cert_file\" i \"key_file\"");
    if (!config.CertFile.empty() && config.CaFile.empty())
        Fail(LineOf(*broker.Find("cert_file")), "klientský certifikát jen s TLS (\"ca_file\")");
    // Each given file must open for reading now, so an unreadable one is reported at its line
    // while loading.
    for (const char* key : {"ca_file", "cert_file", "key_file"}) {
        const std::string file = Absolute(folder, broker.Text(key).value_or(""));
        if (!file.empty() && !std::ifstream(file).good())
            Fail(LineOf(*broker.Find(key)), "soubor " + file + " nelze přečíst");
    }
    // 1883 without a CA file, 8883 with one.
    if (config.Port == 0) config.Port = config.CaFile.empty() ? 1883 : 8883;
    config.RetryMin =
        std::chrono::milliseconds(broker.Integer("retry_min_ms", 10, 600000).value_or(500));
    // retry_max_ms may not be below retry_min_ms; its default is 30000 or retry_min_ms when
    // larger, so retry_min_ms = 45000 gives 45000.
    config.RetryMax = std::chrono::milliseconds(
        broker.Integer("retry_max_ms", config.RetryMin.count(), 3600000)
            .value_or(std::max<std::int64_t>(30000, config.RetryMin.count())));
}

// The keys of each interface beside those of every bus.
std::vector<std::string_view> InterfaceKeys(InterfaceKind kind) {
    // Interface kinds not listed take none of the interface keys.
    switch (kind) {
        case ikCom:
            return {"port", "speed", "parity"};
        case ikModbusCom:
            return {"port", "speed", "parity", "reply_timeout"};
        case ikIsaCard:
            return {"isa_base"};
        case ikLanConverter:
            return {"ip", "udp_port", "udp_timeout"};
        case ikPciEuartCard:
            return {"euart"};
        default:
            return {};
    }
}

// Keys every bus takes; kAllInterfaceKeys holds the union of the keys of each interface.
constexpr std::string_view kBusKeys[] = {"id",           "interface",    "offline_after",
                                         "retry_min_ms", "retry_max_ms", "module"};
constexpr std::string_view kAllInterfaceKeys[] = {"port",          "speed",       "parity",
                                                  "reply_timeout", "isa_base",    "ip",
                                                  "udp_port",      "udp_timeout", "euart"};

// A group is polled only when its table is present; then period_ms is required (0 to one day) and
// publish_ms defaults to 0. Only the "ain" group takes "inputs".
GroupPoll ReadGroup(const Section& module, std::string_view key, bool inputs) {
    GroupPoll poll;
    const auto table = module.Table(key);
    if (!table) return poll;
    if (inputs) {
        table->OnlyKeys({"period_ms", "publish_ms", "inputs"});
    } else {
        table->OnlyKeys({"period_ms", "publish_ms"});
    }
    poll.Enabled = true;
    poll.Period = std::chrono::milliseconds(table->RequiredInteger("period_ms", 0, kMaxPeriodMs));
    poll.PublishEvery =
        std::chrono::milliseconds(table->Integer("publish_ms", 0, kMaxPeriodMs).value_or(0));
    if (inputs) {
        poll.Inputs =
            table->Numbers("inputs", 0, kAnalogInputCount - 1).value_or(std::vector<unsigned>{});
        // Without "inputs" every analog input is polled; a present but empty list is refused. Find
        // is non-null at the check below, because the absent case has just been filled.
        if (!table->Find("inputs"))
            for (unsigned i = 0; i < kAnalogInputCount; ++i) poll.Inputs.push_back(i);
        if (poll.Inputs.empty()) Fail(LineOf(*table->Find("inputs")), "\"inputs\" je prázdné");
    }
    return poll;
}

ModuleConfig ReadModule(const Section& module) {
    module.OnlyKeys({"address", "name", "ain", "din", "cnt", "status"});
    ModuleConfig config;
    config.FileLine = module.Line();
    // The range 0..255 keeps the cast to uint8 lossless.
    config.Address = static_cast<std::uint8_t>(module.RequiredInteger("address", 0, 255));
    config.Name = module.Text("name").value_or("");
    config.Groups[static_cast<int>(ValueGroup::Ain)] = ReadGroup(module, "ain", true);
    config.Groups[static_cast<int>(ValueGroup::Din)] = ReadGroup(module, "din", false);
    config.Groups[static_cast<int>(ValueGroup::Cnt)] = ReadGroup(module, "cnt", false);
    config.Groups[static_cast<int>(ValueGroup::Status)] = ReadGroup(module, "status", false);
    return config;
}

BusConfig ReadBus(const Section& bus) {
    // Every interface key passes this first check, so one that belongs to another interface gets
    // the clearer message below instead of "unknown key".
    std::vector<std::string_view> keys(std::begin(kBusKeys), std::end(kBusKeys));
    keys.insert(keys.end(), std::begin(kAllInterfaceKeys), std::end(kAllInterfaceKeys));
    bus.OnlyKeys(keys);
    BusConfig config;
    config.FileLine = bus.Line();
    config.Id = bus.RequiredText("id");
    if (!IsTopicName(config.Id))
        Fail(LineOf(*bus.Find("id")),
             "\"id\" sběrnice smí mít 1-64 znaků A-Z, a-z, 0-9, \"-\" a \"_\"");
    const std::string name = bus.RequiredText("interface");
    const auto kind = InterfaceKindOfName(name);
    if (!kind)
        Fail(LineOf(*bus.Find("interface")),
             "neznámé rozhraní " + Quoted(name) + " (com, isa, pci, usb, lan, modbus, euart)");
    const auto own = InterfaceKeys(*kind);
    for (const std::string_view key : kAllInterfaceKeys) {
        bool allowed = false;
        for (const std::string_view k : own) allowed = allowed || k == key;
        if (!allowed && bus.Find(key))
            Fail(LineOf(*bus.Find(key)), "klíč " + Quoted(key) + " k rozhraní " +
                                             std::string(InterfaceName(*kind)) + " nepatří");
    }

    TData& t = config.Interface;
    t.InterfaceType = *kind;
    switch (*kind) {
        case ikCom:
        case ikModbusCom:
            t.ComPort = static_cast<std::uint8_t>(bus.RequiredInteger("port", 1, 255));
            break;
        case ikIsaCard:
            t.IsaBaseAddress =
                static_cast<std::uint16_t>(bus.Integer("isa_base", 0, 0xFFF).value_or(0x300));
            break;
        case ikLanConverter:
            t.IpAddress = bus.RequiredText("ip");
            if (t.IpAddress.empty()) Fail(LineOf(*bus.Find("ip")), "\"ip\" je prázdná");
            t.UdpPort =
                static_cast<std::uint32_t>(bus.Integer("udp_port", 0, 65535).value_or(5000));
            t.UdpTimeout = static_cast<std::uint32_t>(
                bus.Integer("udp_timeout", kMinUdpTimeoutMs, 65535).value_or(kMinUdpTimeoutMs));
            break;
        case ikPciEuartCard:
            // The file numbers controllers 1 to 4; they are stored from 0, and EndpointOf adds the
            // 1 back.
            t.EuartController = static_cast<std::int32_t>(bus.RequiredInteger("euart", 1, 4) - 1);
            break;
        default:
            break;
    }
    if (const auto speed = bus.Integer("speed", 0, 115200)) {
        // The range check comes first; then the exact rate must be one the module knows, so 14400
        // lies in range but is refused.
        if (!BaudCodeOf(static_cast<std::uint32_t>(*speed)))
            Fail(LineOf(*bus.Find("speed")),
                 "rychlost " + std::to_string(*speed) +
                     " Bd modul nezná (600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200)");
        config.Line.SpeedIndex = IndexFromBaud(static_cast<std::uint32_t>(*speed));
    }
    if (const auto parity = bus.Text("parity")) {
        const auto index = ParityIndexOfName(*parity);
        if (!index) Fail(LineOf(*bus.Find("parity")), "\"parity\" musí být even, odd nebo none");
        config.Line.ParityIndex = *index;
    }
    if (const auto timeout = bus.Integer("reply_timeout", 1, 60000))
        config.Line.ReplyTimeoutMs = static_cast<std::uint32_t>(*timeout);
    // Defaults to 3 failed polls in a row.
    config.OfflineAfter = static_cast<unsigned>(bus.Integer("offline_after", 1, 1000).value_or(3));
    config.RetryMin =
        std::chrono::milliseconds(bus.Integer("retry_min_ms", 10, 3600000).value_or(1000));
    // Same rule as the broker's retry_max_ms, but with a default of 60000.
    config.RetryMax = std::chrono::milliseconds(
        bus.Integer("retry_max_ms", config.RetryMin.count(), 3600000)
            .value_or(std::max<std::int64_t>(60000, config.RetryMin.count())));

    // Maps each address to the line of its first module, so a duplicate's message can cite both
    // lines.
    std::map<unsigned, int> addresses;
    for (const Section& module : bus.Tables("module")) {
        ModuleConfig read = ReadModule(module);
        const auto [seen, added] = addresses.emplace(read.Address, read.FileLine);
        if (!added)
            Fail(read.FileLine, "modul s adresou " + std::to_string(read.Address) +
                                    " už je na sběrnici " + Quoted(config.Id) + " (řádek " +
                                    std::to_string(seen->second) + ")");
        config.Modules.push_back(std::move(read));
    }
    if (config.Modules.empty())
        Fail(bus.Line(), "sběrnice " + Quoted(config.Id) + " nemá žádný modul ([[bus.module]])");
    return config;
}

// What a bus occupies: two buses on one line or endpoint would fight.
std::string EndpointOf(const BusConfig& bus) {
    const TData& t = bus.Interface;
    // The whole string is compared in ReadConfig; for kinds under default the endpoint is the
    // interface name alone, so two buses of such a kind conflict.
    switch (t.InterfaceType) {
        case ikCom:
        case ikModbusCom:
            return "port COM" + std::to_string(t.ComPort);
        case ikIsaCard:
            return "karta ISA na " + std::to_string(t.IsaBaseAddress);
        case ikLanConverter:
            return "převodník " + t.IpAddress + ":" + std::to_string(t.UdpPort);
        case ikPciEuartCard:
            return "řadič EUART" + std::to_string(t.EuartController + 1);
        default:
            return std::string(InterfaceName(t.InterfaceType));
    }
}

// Must run after the buses are read, since the bus and module it names must already exist. "dout"
// [0, 3] gives Outputs 9; an entry that permits nothing is refused.
AllowEntry ReadAllow(const Section& entry, const GatewayConfig& config) {
    entry.OnlyKeys({"bus", "address", "dout", "cnt"});
    AllowEntry allow;
    allow.Bus = entry.RequiredText("bus");
    allow.Address = static_cast<std::uint8_t>(entry.RequiredInteger("address", 0, 255));
    const BusConfig* bus = nullptr;
    for (const BusConfig& b : config.Buses)
        if (b.Id == allow.Bus) bus = &b;
    if (bus == nullptr)
        Fail(LineOf(*entry.Find("bus")), "povolení uvádí neznámou sběrnici " + Quoted(allow.Bus));
    bool found = false;
    for (const ModuleConfig& m : bus->Modules) found = found || m.Address == allow.Address;
    if (!found)
        Fail(LineOf(*entry.Find("address")), "na sběrnici " + Quoted(allow.Bus) +
                                                 " není modul s adresou " +
                                                 std::to_string(allow.Address));
    for (const unsigned output :
         entry.Numbers("dout", 0, kDigitalChannelCount - 1).value_or(std::vector<unsigned>{}))
        allow.Outputs |= 1u << output;
    for (const unsigned counter :
         entry.Numbers("cnt", 0, kCounterCount - 1).value_or(std::vector<unsigned>{}))
        allow.Counters = static_cast<std::uint8_t>(allow.Counters | (1u << counter));
    if (allow.Outputs == 0 && allow.Counters == 0)
        Fail(entry.Line(), "povolení nepovoluje nic (chybí \"dout\" i \"cnt\")");
    return allow;
}

void ReadConfig(const toml::table& root, const std::string& folder, GatewayConfig& config) {
    const Section file(root, "souboru", 1);
    file.OnlyKeys({"gateway", "broker", "commands", "bus"});
    const auto gateway = file.Table("gateway");
    if (!gateway) Fail(0, "chybí tabulka [gateway]");
    ReadGateway(*gateway, config);
    const auto broker = file.Table("broker");
    if (!broker) Fail(0, "chybí tabulka [broker]");
    ReadBroker(*broker, folder, config.Broker);

    std::map<std::string, int> ids;
    std::map<std::string, std::string> endpoints;
    for (const Section& bus : file.Tables("bus")) {
        BusConfig read = ReadBus(bus);
        const auto [seen, added] = ids.emplace(read.Id, read.FileLine);
        if (!added)
            Fail(read.FileLine, "sběrnice " + Quoted(read.Id) + " už je uvedena (řádek " +
                                    std::to_string(seen->second) + ")");
        // Maps each endpoint to the first bus using it, so the message names that bus.
        const auto [used, free] = endpoints.emplace(EndpointOf(read), read.Id);
        if (!free)
            Fail(read.FileLine, used->first + " už používá sběrnice " + Quoted(used->second));
        config.Buses.push_back(std::move(read));
    }
    if (config.Buses.empty()) Fail(0, "není uvedena žádná sběrnice ([[bus]])");

    // Read after the buses because ReadAllow looks them up; when the table is present, "enabled"
    // defaults to false.
    if (const auto commands = file.Table("commands")) {
        commands->OnlyKeys({"enabled", "allow"});
        config.Commands.Enabled = commands->Boolean("enabled").value_or(false);
        for (const Section& entry : commands->Tables("allow"))
            config.Commands.Allow.push_back(ReadAllow(entry, config));
    }
}

}  // namespace

std::string ConfigError::Text() const {
    // Gives "gate.toml:12: reason", or "gate.toml: reason" when Line is 0.
    return File + (Line > 0 ? ":" + std::to_string(Line) : std::string()) + ": " + Reason;
}

bool IsTopicName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (const char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_'))
            return false;
    return true;
}

bool ParseGatewayConfig(std::string_view text, const std::string& path, GatewayConfig& config,
                        ConfigError& error) {
    // Reset first, so no line or reason from an earlier call remains.
    error = ConfigError{path, 0, {}};
    // Parsed into a local, so the caller's config changes only on success.
    GatewayConfig read;
    read.File = path;
    try {
        const toml::table root = toml::parse(text, path);
        // Relative file names in the configuration are resolved against the directory of the
        // configuration file.
        ReadConfig(root, std::filesystem::path(path).parent_path().string(), read);
    } catch (const toml::parse_error& e) {
        error.Line = static_cast<int>(e.source().begin.line);
        error.Reason = "chyba zápisu TOML: " + std::string(e.description());
        return false;
    } catch (const Fault& fault) {
        error.Line = fault.Line;
        error.Reason = fault.Reason;
        return false;
    }
    config = std::move(read);
    return true;
}

bool LoadGatewayConfig(const std::string& path, GatewayConfig& config, ConfigError& error) {
    error = ConfigError{path, 0, {}};
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error.Reason = "soubor nelze otevřít";
        return false;
    }
    std::string text;
    // Reading one byte past the limit tells an oversized file from one of exactly kMaxConfigFile
    // bytes without reading the rest.
    text.resize(kMaxConfigFile + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxConfigFile) {
        error.Reason = "soubor je větší než 1 MB";
        return false;
    }
    // Passing the absolute path makes a relative argument such as "gate.toml" still yield its real
    // folder, where parent_path would otherwise be empty.
    const std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
    if (!ParseGatewayConfig(text, absolute, config, error)) {
        // Errors name the file as the caller gave it, not its absolute form.
        error.File = path;
        return false;
    }
    // Replaces the absolute path ParseGatewayConfig stored with the path as given.
    config.File = path;
    return true;
}

}  // namespace zk::gate

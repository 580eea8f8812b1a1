#include "cli/Zkctl.h"

#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "cli/LogCommand.h"
#include "cli/UsageTexts.h"
#include "comm/ConnectionSetup.h"
#include "comm/DriverLayer.h"
#include "comm/ModuleLink.h"
#include "config/ConfigTransfer.h"
#include "core/NumberText.h"
#include "core/PrintableText.h"
#include "core/SettingsFile.h"
#include "protocol/BaudCode.h"
#include "protocol/ConfigMap.h"
#include "protocol/InterfaceTraits.h"
#include "protocol/RangeCode.h"
#include "service/BackupFile.h"
#include "service/CsvText.h"
#include "service/ModuleIo.h"
#include "service/ModuleRestore.h"
#include "service/ModuleScan.h"
#include "service/RetryingModuleLink.h"
#include "service/ScanSession.h"

namespace zk::cli {
namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

// Interface names on the command line, position = InterfaceKind.
constexpr const char* kInterfaceNames[] = {"com", "isa", "pci", "usb", "lan", "modbus", "euart"};

// What the command line asked for.
struct Options {
    std::string settingsFolder;
    std::string interfaceName;
    std::string port;
    std::string ip;
    std::optional<unsigned> udpPort;
    std::optional<unsigned> address;
    std::optional<unsigned> speed;
    std::string parity;
    std::optional<unsigned> timeout;
    unsigned retries = 2;
    bool json = false;

    unsigned scanFrom = 0;
    unsigned scanTo = 255;
    bool allSpeeds = false;
    bool csv = false;
    std::vector<std::string> files;
    bool force = false;
    bool addressAndSpeed = false;
    std::string undo;
    bool dryRun = false;
    bool confirm = false;
    std::string watched;
    unsigned interval = 100;
    std::optional<unsigned> count;
    std::vector<std::string> values;
    std::string action;
    LogCommandOptions log;
};

// One run: the streams, the record of the connection and its closing.
class Run {
public:
    Run(std::ostream& out, std::ostream& err, std::istream& in, const StopFlag& stop,
        const Options& options)
        : out_(out), err_(err), in_(in), stop_(stop), o_(options) {}
    ~Run() {
        std::uint32_t handle = data_.DriverHandle;
        if (ConnectionUsable(data_)) DriverClose(data_.InterfaceType, handle);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    int Settings();
    int Scan();
    int Info();
    int ConfigGet();
    int ConfigSet();
    int Backup();
    int Restore();
    int Diff();
    int Watch();
    int DoutSet();
    int Counters();
    int Log();

    bool Stopping() const { return stop_ != 0; }

private:
    int Fail(int code, const std::string& message) {
        out_.flush();
        err_ << "zkctl: " << message;
        if (Retries() != 0) err_ << " (opakováno výměn: " << Retries() << ")";
        err_ << "\n";
        err_.flush();
        return code;
    }
    // `tail` follows the message (what was done before the failure).
    int FailService(const ServiceResult& result, const std::string& what,
                    const std::string& tail = {});
    int Connect();
    ModuleLink& Link() { return *link_; }
    // Failed exchanges tried again, the identification's included.
    unsigned Retries() const { return identifyRetries_ + (link_ ? link_->Retries() : 0); }
    // The result as JSON, with the retries; in text the retries follow the
    // result when there were any.
    void PrintJson(Json json) {
        if (json.is_object() && link_) json["retries"] = Retries();
        out_ << json.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    }
    void PrintRetries() {
        if (Retries() != 0) out_ << "Opakováno výměn: " << Retries() << "\n";
    }
    bool ProgressShown() const { return &err_ == &std::cerr && isatty(STDERR_FILENO) == 1; }
    int ReadModule(ModuleSnapshot& snapshot);
    int WriteSetting(std::uint16_t cell, std::uint8_t value);
    int WriteMask(std::uint16_t base, std::uint32_t mask);
    // Sleeps, waking for a stop; false once one is asked for.
    bool Pause(std::chrono::milliseconds time);

    std::ostream& out_;
    std::ostream& err_;
    std::istream& in_;
    const StopFlag& stop_;
    const Options& o_;
    TData data_;
    std::unique_ptr<DriverModuleLink> driverLink_;
    std::unique_ptr<RetryingModuleLink> link_;
    unsigned identifyRetries_ = 0;
};

// Progress on a terminal (stderr, one line redrawn), and Ctrl-C.
class CliObserver : public TransferObserver, public ScanObserver {
public:
    CliObserver(const Run& run, bool shown) : run_(run), shown_(shown) {}
    ~CliObserver() override {
        if (drawn_) std::cerr << "\r\033[K" << std::flush;
    }
    CliObserver(const CliObserver&) = delete;
    CliObserver& operator=(const CliObserver&) = delete;

    void Progress(std::size_t done, std::size_t total) override { Draw(done, total, ""); }
    void Progress(std::size_t done, std::size_t total, std::chrono::milliseconds left) override {
        Draw(done, total, ", zbývá nejvýše " + DurationText(left));
    }
    bool KeepGoing() override { return !run_.Stopping(); }

private:
    void Draw(std::size_t done, std::size_t total, const std::string& tail) {
        if (!shown_) return;
        const auto now = Clock::now();
        if (done != total && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        drawn_ = true;
        std::cerr << "\r\033[K" << done << " / " << total << tail << std::flush;
    }

    const Run& run_;
    bool shown_;
    bool drawn_ = false;
    Clock::time_point last_{};
};

std::optional<unsigned> InterfaceKindOf(const std::string& name) {
    for (unsigned kind = 0; kind < kInterfaceKindCount; ++kind)
        if (name == kInterfaceNames[kind] || name == std::to_string(kind)) return kind;
    return std::nullopt;
}

std::optional<int> ParityIndexOf(const std::string& name) {
    static const std::map<std::string, int> names{{"suda", 0},  {"sudá", 0},  {"even", 0},
                                                  {"licha", 1}, {"lichá", 1}, {"odd", 1},
                                                  {"zadna", 2}, {"žádná", 2}, {"none", 2}};
    const auto found = names.find(name);
    return found != names.end() ? std::optional<int>(found->second) : std::nullopt;
}

std::string SpeedText(std::uint32_t baud) { return std::to_string(baud) + " Bd"; }

// Whether anything has the name: a file, a folder, a link (even a dangling one).
bool NameTaken(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> PrintableTexts(std::vector<std::string> texts) {
    for (std::string& text : texts) text = PrintableText(text);
    return texts;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string BaudCodeText(std::uint8_t code) {
    return BaudOfCode(code) != 0 ? SpeedText(BaudOfCode(code)) : "kód " + std::to_string(code);
}

// A value as the module reported it: V, or mA for the current ranges (the
// module reports A).
std::string AnalogText(double value, unsigned decimals, bool current) {
    const int places = current ? std::max(0, int(decimals) - 3) : int(decimals);
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", places, current ? value * 1000 : value);
    return text;
}

Json ScanRowJson(const ScanRow& row) {
    Json json = {{"address", row.Address}};
    json["baud"] = row.BaudCode ? Json(BaudOfCode(*row.BaudCode)) : Json(nullptr);
    json["found"] = row.Found();
    const std::vector<std::string> texts = ScanRowTexts(row);
    json["model"] = texts[2];
    json["version"] = texts[3];
    json["note"] = texts[4];
    return json;
}

Json DifferencesJson(const std::vector<Difference>& differences) {
    Json list = Json::array();
    for (const Difference& d : differences)
        list.push_back({{"what", d.What}, {"from", d.From}, {"to", d.To}, {"text", d.Text()}});
    return list;
}

int Run::Settings() {
    if (!o_.settingsFolder.empty() && !IsFolder(o_.settingsFolder))
        return Fail(kExitFile,
                    "složka nastavení " + PrintableText(o_.settingsFolder) + " neexistuje");
    if (!o_.settingsFolder.empty()) SetSettingsFolder(o_.settingsFolder);
    SetDefaults(&data_);
    ReadSettings(&data_);
    SetSettingsFolder({});

    if (!o_.interfaceName.empty()) {
        const auto kind = InterfaceKindOf(o_.interfaceName);
        if (!kind)
            return Fail(kExitUsage, "neznámé rozhraní \"" + o_.interfaceName +
                                        "\" (com, isa, pci, usb, lan, modbus, euart)");
        data_.InterfaceType = static_cast<std::uint8_t>(*kind);
    }
    if (!o_.port.empty()) {
        switch (data_.InterfaceType) {
            case ikCom:
            case ikModbusCom: {
                const auto port = ParseInteger(o_.port);
                if (!port || *port < 1 || *port > 255)
                    return Fail(kExitUsage, "číslo portu COMx musí být 1-255");
                data_.ComPort = static_cast<std::uint8_t>(*port);
                break;
            }
            case ikIsaCard: {
                std::string text = o_.port;
                if (text.size() == 3) text += "h";
                if (text.rfind("0x", 0) == 0 && text.size() == 5) text = text.substr(2) + "h";
                data_.IsaBaseAddress = IsaBaseFromText(text);
                break;
            }
            case ikPciEuartCard: {
                const auto controller = ParseInteger(o_.port);
                if (!controller || *controller < 1 || *controller > 4)
                    return Fail(kExitUsage, "řadič EUART musí být 1-4");
                data_.EuartController = *controller - 1;
                break;
            }
            default:
                return Fail(kExitUsage, "rozhraní " + o_.interfaceName + " nemá port");
        }
    }
    if (!o_.ip.empty()) {
        // "[::1]" as in a URL, or "::1".
        const bool bracketed = o_.ip.size() > 2 && o_.ip.front() == '[' && o_.ip.back() == ']';
        data_.IpAddress = bracketed ? o_.ip.substr(1, o_.ip.size() - 2) : o_.ip;
    }
    // An address with a colon is IPv6; a name or a dotted address IPv4.
    data_.IpVersion = data_.IpAddress.find(':') != std::string::npos ? 6 : 4;
    if (o_.udpPort) data_.UdpPort = *o_.udpPort;
    if (o_.timeout && data_.InterfaceType == ikLanConverter) data_.UdpTimeout = *o_.timeout;
    if (o_.address) data_.ModuleAddress = static_cast<std::uint8_t>(*o_.address);
    if (o_.speed) {
        if (!BaudCodeOf(*o_.speed))
            return Fail(kExitUsage, "rychlost " + std::to_string(*o_.speed) + " Bd modul nezná");
        data_.BaudRate = *o_.speed;
    }
    if (!o_.parity.empty()) {
        const auto parity = ParityIndexOf(o_.parity);
        if (!parity) return Fail(kExitUsage, "parita musí být suda, licha nebo zadna");
        data_.Parity = static_cast<std::uint8_t>(*parity);
    }
    return kExitOk;
}

int Run::Connect() {
    if (!IsInterfaceKind(data_.InterfaceType))
        return Fail(kExitUsage, "rozhraní není zvoleno (volba --interface)");
    ConnectionTarget target{data_.ModuleAddress, IndexFromBaud(data_.BaudRate), data_.Parity, {}};
    if (o_.timeout && data_.InterfaceType == ikModbusCom) target.ReplyTimeoutMs = *o_.timeout;
    const IdentifyStep identify = [this](ModuleLink& line) {
        RetryingModuleLink retrying(line, o_.retries);
        const IdentifyResult identified = IdentifyModule(retrying);
        identifyRetries_ += retrying.Retries();
        return identified;
    };
    std::string shown;
    const SetUpResult result = ConnectTo(
        data_, target, [&shown](const std::string& text) { shown = text; }, identify);
    if (result.Stage == SetUpStage::Identify)
        return Fail(kExitNoReply,
                    result.Text + " (modul na adrese " + std::to_string(target.Address) + ")");
    if (!result.Ok()) return Fail(kExitConnection, shown);
    driverLink_ = std::make_unique<DriverModuleLink>(data_, data_.ModuleAddress);
    link_ = std::make_unique<RetryingModuleLink>(*driverLink_, o_.retries);
    return kExitOk;
}

int Run::FailService(const ServiceResult& result, const std::string& what,
                     const std::string& tail) {
    const std::string cell = result.Cell != 0 || result.Error == ServiceError::Mismatch
                                 ? " (" + CellName(result.Cell) + ")"
                                 : std::string();
    switch (result.Error) {
        case ServiceError::None:
            return kExitOk;
        case ServiceError::Stopped:
            return Fail(kExitStopped, what + ": zastaveno" + cell + tail);
        case ServiceError::NoReply:
            return Fail(kExitNoReply, what + ": " + result.Text + cell + tail);
        case ServiceError::WriteFailed:
            return Fail(kExitWrite, what + ": " + result.Text + cell + tail);
        case ServiceError::Mismatch:
            return Fail(kExitMismatch, what + ": " + result.Text + cell + tail);
        case ServiceError::WrongModel:
            return Fail(kExitWrite, what + ": " + result.Text + tail);
        case ServiceError::File:
            return Fail(kExitFile, result.Text + tail);
    }
    return kExitUsage;
}

int Run::Scan() {
    if (o_.scanFrom > o_.scanTo) return Fail(kExitUsage, "počáteční adresa je větší než koncová");
    if (!IsInterfaceKind(data_.InterfaceType))
        return Fail(kExitUsage, "rozhraní není zvoleno (volba --interface)");
    const unsigned kind = data_.InterfaceType;
    const std::optional<std::uint8_t> speed =
        o_.allSpeeds ? std::nullopt : BaudCodeOf(data_.BaudRate);
    const ScanPlan plan =
        MakeScanPlan(kind, ParityCode(data_.Parity), static_cast<std::uint8_t>(o_.scanFrom),
                     static_cast<std::uint8_t>(o_.scanTo), speed, o_.timeout);
    if (!o_.json && !o_.csv) {
        const std::string speeds = !HasLineSpeed(kind) ? ""
                                   : speed             ? ", " + SpeedText(BaudOfCode(*speed))
                                                       : ", všechny rychlosti";
        out_ << "Vyhledávání na adresách " << o_.scanFrom << "-" << o_.scanTo << speeds
             << ", nejvýše " << DurationText(ScanDuration(plan)) << "\n"
             << std::flush;
    }
    DriverScanLine line(data_);
    if (const std::uint32_t code = line.Begin(plan); code != 0)
        return Fail(kExitConnection, "Chyba inicializace připojení - " + line.ErrorText(code));
    ScanOutcome outcome;
    {
        CliObserver observer(*this, ProgressShown());
        outcome = RunScan(line, plan, observer);
    }
    const std::uint32_t restored = line.End();

    if (o_.json) {
        Json rows = Json::array();
        for (const ScanRow& row : outcome.Rows) rows.push_back(ScanRowJson(row));
        PrintJson({{"found", outcome.FoundCount()}, {"stopped", outcome.Stopped}, {"rows", rows}});
    } else if (o_.csv) {
        out_ << CsvLine(ScanColumnTitles());
        for (const ScanRow& row : outcome.Rows) out_ << CsvLine(PrintableTexts(ScanRowTexts(row)));
    } else {
        for (const ScanRow& row : outcome.Rows) {
            const std::vector<std::string> t = PrintableTexts(ScanRowTexts(row));
            out_ << "adresa " << t[0] << (t[1].empty() ? "" : ", " + t[1]) << ": "
                 << (t[2].empty() ? "" : t[2] + " v." + t[3])
                 << (t[4].empty() || t[2].empty() ? "" : " – ") << t[4] << "\n";
        }
        out_ << "Nalezeno modulů: " << outcome.FoundCount() << "\n";
    }
    out_.flush();
    if (outcome.LineCode != 0) return Fail(kExitConnection, outcome.LineText);
    if (restored != 0)
        return Fail(kExitConnection, "připojení nelze obnovit: " + line.ErrorText(restored));
    if (outcome.Stopped) return Fail(kExitStopped, "vyhledávání zastaveno");
    if (outcome.FoundCount() == 0) return Fail(kExitNoReply, "žádný modul neodpověděl");
    return kExitOk;
}

int Run::Info() {
    if (const int code = Connect(); code != kExitOk) return code;
    const ModuleIdentity identity = IdentityOfText(data_.ModuleName).value_or(ModuleIdentity{});
    const ConfigByte address = ReadConfigByte(Link(), cfgModuleAddress);
    const ConfigByte speed = address.Status == 0 ? ReadConfigByte(Link(), cfgBaudCode) : address;
    if (speed.Status != 0) return Fail(kExitNoReply, "čtení konfigurace: " + speed.Text);
    // What the module sent is shown escaped: it may hold control characters.
    if (o_.json) {
        PrintJson({{"identification", data_.ModuleName},
                   {"model", ModelText(identity)},
                   {"version", VersionText(identity)},
                   {"interface", kInterfaceNames[data_.InterfaceType]},
                   {"address", data_.ModuleAddress},
                   {"baud", data_.BaudRate},
                   {"configuredAddress", address.Value},
                   {"configuredBaud", BaudOfCode(speed.Value)}});
        return kExitOk;
    }
    out_ << "Modul: " << PrintableText(data_.ModuleName) << "\n"
         << "Model: " << PrintableText(ModelText(identity)) << "\n"
         << "Verze: " << PrintableText(VersionText(identity)) << "\n"
         << "Rozhraní: " << kInterfaceNames[data_.InterfaceType] << "\n"
         << "Adresa: " << int(data_.ModuleAddress) << "\n"
         << "Rychlost: " << SpeedText(data_.BaudRate) << "\n"
         << "Adresa v konfiguraci: " << int(address.Value) << "\n"
         << "Rychlost v konfiguraci: " << BaudCodeText(speed.Value) << "\n";
    PrintRetries();
    return kExitOk;
}

// The settings cells through the settings windows' transfer procedure.
class QuietTransfer : public TransferHost {
public:
    void ShowTransferStatus(const std::string& text) override { last = text; }
    void ProcessPendingEvents() override {}
    void Sleep(unsigned milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    std::string last;
};

int Run::ConfigGet() {
    if (const int code = Connect(); code != kExitOk) return code;
    std::vector<ConfigTransferItem> list;
    for (const auto part :
         {AddressBaudTransferList(), AnalogRangeTransferList(), DigitalMaskTransferList()})
        list.insert(list.end(), part.begin(), part.end());
    ModuleConfigImage image;
    QuietTransfer host;
    if (!ReadConfiguration(&data_, Link(), list, image, host))
        return Fail(kExitNoReply, "čtení konfigurace: " + host.last.substr(1));

    const std::uint32_t din = MaskOf(image.DinNegation), dout = MaskOf(image.DoutNegation),
                        initial = MaskOf(image.DoutInitialState);
    if (o_.json) {
        Json ranges = Json::array();
        for (unsigned i = 0; i < kAnalogInputCount; ++i)
            ranges.push_back({{"input", "AIN" + std::to_string(i)},
                              {"rangeCode", image.InputRange[i]},
                              {"range", RangeText(image.InputRange[i])}});
        Json speed = {{"baudCode", image.BaudCode}};
        speed["baud"] =
            BaudOfCode(image.BaudCode) != 0 ? Json(BaudOfCode(image.BaudCode)) : Json(nullptr);
        PrintJson({{"address", image.Address},
                   {"speed", speed},
                   {"ranges", ranges},
                   {"dinNegation", MaskText(din)},
                   {"doutNegation", MaskText(dout)},
                   {"doutInitialState", MaskText(initial)}});
        return kExitOk;
    }
    out_ << "adresa modulu: " << int(image.Address) << "\n"
         << "rychlost: " << BaudCodeText(image.BaudCode) << "\n";
    for (unsigned i = 0; i < kAnalogInputCount; ++i)
        out_ << "AIN" << i << " rozsah: " << RangeText(image.InputRange[i]) << "\n";
    out_ << "negace DIN: " << MaskText(din) << "\n"
         << "negace DOUT: " << MaskText(dout) << "\n"
         << "počáteční stav DOUT: " << MaskText(initial) << "\n";
    PrintRetries();
    return kExitOk;
}

int Run::WriteSetting(std::uint16_t cell, std::uint8_t value) {
    return FailService(WriteCellChecked(Link(), cell, value), "zápis konfigurace");
}

int Run::WriteMask(std::uint16_t base, std::uint32_t mask) {
    const std::array<std::uint8_t, 4> bytes = MaskBytes(mask);
    for (unsigned group = 0; group < kDigitalGroupCount; ++group)
        if (const int code = WriteSetting(DigitalGroupCell(base, group), bytes[group]);
            code != kExitOk)
            return code;
    return kExitOk;
}

int Run::ConfigSet() {
    const std::vector<std::string>& v = o_.values;
    const std::string& item = v[0];
    const std::size_t wanted = item == "range" ? 3 : 2;
    if (v.size() != wanted)
        return Fail(kExitUsage,
                    "config set " + item + " čeká " + std::to_string(wanted - 1) + " hodnotu(y)");

    // Every value is checked before the connection is made.
    std::function<int()> write;
    std::string written;
    if (item == "address") {
        const auto address = ParseInteger(v[1]);
        if (!address || *address < 0 || *address > 255)
            return Fail(kExitUsage, "adresa modulu musí být 0-255");
        write = [this, a = static_cast<std::uint8_t>(*address)] {
            return WriteSetting(cfgModuleAddress, a);
        };
        written = "adresa modulu: " + std::to_string(*address);
    } else if (item == "speed") {
        const auto baud = ParseInteger(v[1]);
        const auto code =
            baud && *baud > 0 ? BaudCodeOf(static_cast<std::uint32_t>(*baud)) : std::nullopt;
        if (!code) return Fail(kExitUsage, "rychlost " + v[1] + " Bd modul nezná");
        write = [this, c = *code] { return WriteSetting(cfgBaudCode, c); };
        written = "rychlost: " + BaudCodeText(*code);
    } else if (item == "range") {
        std::string input = v[1];
        if (input.rfind("AIN", 0) == 0) input = input.substr(3);
        const auto index = ParseInteger(input);
        if (!index || *index < 0 || *index >= int(kAnalogInputCount))
            return Fail(kExitUsage, "vstup musí být AIN0-AIN11");
        const auto code = RangeCodeOfText(v[2]);
        if (!code) return Fail(kExitUsage, "rozsah \"" + v[2] + "\" neznám");
        const auto cell = AinRangeCell(static_cast<unsigned>(*index));
        write = [this, cell, c = *code, i = *index] {
            if (!RangeFitsInput(data_.ModuleName, static_cast<unsigned>(i), c))
                return Fail(kExitWrite,
                            "rozsah " + RangeText(c) + " nepatří ke vstupu AIN" +
                                std::to_string(i) + " modulu " +
                                PrintableText(ModelText(
                                    IdentityOfText(data_.ModuleName).value_or(ModuleIdentity{}))) +
                                "; nic nebylo zapsáno");
            return WriteSetting(cell, c);
        };
        written = "AIN" + std::to_string(*index) + " rozsah: " + RangeText(*code);
    } else {
        static const std::map<std::string, std::pair<std::uint16_t, const char*>> masks{
            {"din-negation", {cfgDinNegationBase, "negace DIN"}},
            {"dout-negation", {cfgDoutNegationBase, "negace DOUT"}},
            {"dout-initial", {cfgDoutInitialBase, "počáteční stav DOUT"}}};
        const auto found = masks.find(item);
        if (found == masks.end())
            return Fail(
                kExitUsage,
                "neznámá položka \"" + item +
                    "\" (address, speed, range, din-negation, dout-negation, dout-initial)");
        const auto mask = ParseMask(v[1]);
        if (!mask) return Fail(kExitUsage, "maska musí být 32bitové číslo (desítkově nebo 0x...)");
        write = [this, base = found->second.first, m = *mask] { return WriteMask(base, m); };
        written = std::string(found->second.second) + ": " + MaskText(*mask);
    }
    if (const int code = Connect(); code != kExitOk) return code;
    if (const int code = write(); code != kExitOk) return code;
    if (o_.json) {
        PrintJson({{"written", written}});
    } else {
        out_ << "zapsáno a ověřeno: " << written << "\n";
        PrintRetries();
    }
    return kExitOk;
}

int Run::ReadModule(ModuleSnapshot& snapshot) {
    CliObserver observer(*this, ProgressShown());
    return FailService(ReadModuleSnapshot(Link(), snapshot, observer), "čtení modulu");
}

int Run::Backup() {
    const std::string& file = o_.files[0];
    if (!o_.force && NameTaken(file))
        return Fail(kExitFile,
                    "soubor " + PrintableText(file) + " už existuje (přepíše ho volba --force)");
    if (const int code = Connect(); code != kExitOk) return code;
    ModuleSnapshot snapshot;
    if (const int code = ReadModule(snapshot); code != kExitOk) return code;
    std::string error;
    if (!SaveBackupFile(file, snapshot, o_.force ? ExistingFile::Replace : ExistingFile::Refuse,
                        error))
        return Fail(kExitFile, error);
    if (o_.json) {
        PrintJson({{"file", file},
                   {"identification", data_.ModuleName},
                   {"model", ModelText(snapshot.Identity)},
                   {"cells", SnapshotCells().size()}});
    } else {
        out_ << "Záloha modulu " << PrintableText(data_.ModuleName) << " (adresa "
             << int(data_.ModuleAddress) << ") uložena do " << PrintableText(file) << ": "
             << SnapshotCells().size() << " buněk\n";
        PrintRetries();
    }
    return kExitOk;
}

int Run::Restore() {
    const std::string& file = o_.files[0];
    if (!o_.undo.empty() && !o_.force && !o_.dryRun && NameTaken(o_.undo))
        return Fail(kExitFile,
                    "soubor " + PrintableText(o_.undo) + " už existuje (přepíše ho volba --force)");
    const LoadedBackup backup = LoadBackupFile(file);
    if (!backup.Snapshot) return Fail(kExitFile, backup.Error);
    if (const int code = Connect(); code != kExitOk) return code;

    CompareOptions options;
    options.AddressAndSpeed = o_.addressAndSpeed;
    RestorePlan plan;
    {
        CliObserver observer(*this, ProgressShown());
        const ServiceResult prepared =
            PrepareRestore(Link(), *backup.Snapshot, options, plan, observer);
        if (!prepared.Ok()) return FailService(prepared, "obnova");
    }
    if (!o_.json) {
        for (const Difference& d : plan.Differences) out_ << d.Text() << "\n";
        out_.flush();
    }
    bool write = !o_.dryRun && !plan.Writes.empty();
    if (write && o_.confirm) {
        err_ << "Buněk k zápisu: " << plan.Writes.size() << ". Zapsat je do modulu? [a/N] "
             << std::flush;
        std::string answer;
        std::getline(in_, answer);
        write =
            answer == "a" || answer == "A" || answer == "ano" || answer == "y" || answer == "yes";
    }
    std::size_t written = 0;
    if (write) {
        // The module as it is, kept just before the first write.
        const std::string folder = std::filesystem::path(file).parent_path().string();
        if (const ServiceResult saved =
                SaveUndoBackup({folder.empty() ? "." : folder, o_.undo, o_.force}, plan);
            !saved.Ok())
            return FailService(saved, "obnova");
        if (!o_.json)
            out_ << "Záloha modulu před obnovou: " << PrintableText(plan.UndoFile) << "\n"
                 << std::flush;
        CliObserver observer(*this, ProgressShown());
        if (const ServiceResult result = WriteCells(Link(), plan.Writes, observer, &written);
            !result.Ok())
            return FailService(result, "obnova",
                               "; zapsáno a ověřeno buněk: " + std::to_string(written) + " z " +
                                   std::to_string(plan.Writes.size()) +
                                   "; stav před obnovou vrátí obnova ze souboru " +
                                   PrintableText(plan.UndoFile) +
                                   (o_.addressAndSpeed ? " s volbou --address-speed" : ""));
    }
    if (o_.json) {
        PrintJson({{"undoFile", write ? Json(plan.UndoFile) : Json(nullptr)},
                   {"differences", DifferencesJson(plan.Differences)},
                   {"written", written}});
        return kExitOk;
    }
    if (write) {
        out_ << "Zapsáno a zpětně ověřeno buněk: " << written << "\n";
    } else {
        out_ << (plan.Writes.empty() ? "Modul se se zálohou shoduje; nic nebylo zapsáno.\n"
                                     : "Nic nebylo zapsáno.\n");
    }
    PrintRetries();
    return kExitOk;
}

int Run::Diff() {
    std::vector<ModuleSnapshot> sides;
    for (const std::string& file : o_.files) {
        const LoadedBackup loaded = LoadBackupFile(file);
        if (!loaded.Snapshot) return Fail(kExitFile, loaded.Error);
        sides.push_back(*loaded.Snapshot);
    }
    if (sides.size() == 1) {
        if (const int code = Connect(); code != kExitOk) return code;
        ModuleSnapshot module;
        if (const int code = ReadModule(module); code != kExitOk) return code;
        sides.insert(sides.begin(), module);
    }
    CompareOptions options;
    options.AddressAndSpeed = o_.addressAndSpeed;
    const std::vector<Difference> differences = CompareSnapshots(sides[0], sides[1], options);
    if (o_.json) {
        PrintJson({{"differences", DifferencesJson(differences)}});
    } else {
        for (const Difference& d : differences) out_ << d.Text() << "\n";
        PrintRetries();
    }
    return differences.empty() ? kExitOk : kExitDifferences;
}

bool Run::Pause(std::chrono::milliseconds time) {
    const auto until = Clock::now() + time;
    while (!Stopping()) {
        const auto left = until - Clock::now();
        if (left <= Clock::duration::zero()) return true;
        std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(20)));
    }
    return false;
}

int Run::Watch() {
    if (const int code = Connect(); code != kExitOk) return code;
    const std::string& what = o_.watched;
    std::array<std::uint8_t, kAnalogInputCount> ranges{};
    if (what == "ain")
        if (const int code = FailService(ReadAnalogRanges(Link(), ranges), "čtení rozsahů");
            code != kExitOk)
            return code;

    std::vector<std::string> titles{"cas_ms"};
    if (what == "ain") {
        for (unsigned i = 0; i < kAnalogInputCount; ++i)
            titles.push_back("AIN" + std::to_string(i) + " [" + std::string(RangeUnit(ranges[i])) +
                             "]");
    } else if (what == "din") {
        titles.push_back("DIN");
    } else if (what == "status") {
        titles.push_back("status");
        for (unsigned bit = 0; bit < 32; ++bit)
            if (StatusBitLabel(bit) != "---") titles.emplace_back(StatusBitLabel(bit));
    } else {
        titles.insert(titles.end(), {"CNT0", "CNT1", "CNT0 běží", "CNT1 běží"});
    }
    titles.emplace_back("opakování");
    // With --json as well, JSON it is.
    const bool csv = o_.csv && !o_.json;
    if (csv) out_ << CsvLine(titles) << std::flush;

    const auto start = Clock::now();
    for (unsigned n = 0; !o_.count || n < *o_.count; ++n) {
        if (n > 0 && !Pause(std::chrono::milliseconds(o_.interval))) break;
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        std::vector<std::string> fields{std::to_string(ms)};
        Json json = {{"timeMs", ms}};
        std::string line;
        ServiceResult result;
        const unsigned retriesBefore = Retries();
        if (what == "ain") {
            AnalogReading reading;
            result = ReadAnalogInputs(Link(), reading);
            Json inputs = Json::array();
            for (unsigned i = 0; i < kAnalogInputCount && result.Ok(); ++i) {
                const bool current = IsCurrentRange(ranges[i]);
                const std::string value =
                    AnalogText(reading.Values[i], reading.Decimals[i], current);
                fields.push_back(value);
                line += (i > 0 ? " " : "") + ("AIN" + std::to_string(i)) + "=" + value + " " +
                        std::string(RangeUnit(ranges[i]));
                inputs.push_back({{"input", "AIN" + std::to_string(i)},
                                  {"value", current ? reading.Values[i] * 1000 : reading.Values[i]},
                                  {"unit", RangeUnit(ranges[i])}});
            }
            json["inputs"] = inputs;
        } else if (what == "din") {
            std::uint32_t bits = 0;
            result = ReadDigitalInputs(Link(), bits);
            fields.push_back(MaskText(bits));
            line = "DIN " + MaskText(bits);
            json["din"] = MaskText(bits);
        } else if (what == "status") {
            std::uint32_t bits = 0;
            result = ReadStatusRegister(Link(), bits);
            fields.push_back(MaskText(bits));
            line = "status " + MaskText(bits);
            Json set = Json::array();
            for (unsigned bit = 0; bit < 32; ++bit) {
                const bool on = (bits >> bit & 1) != 0;
                if (StatusBitLabel(bit) != "---") fields.push_back(on ? "1" : "0");
                if (on) {
                    line += " " + std::string(StatusBitLabel(bit));
                    set.push_back(StatusBitLabel(bit));
                }
            }
            json["status"] = MaskText(bits);
            json["bits"] = set;
        } else {
            CounterReading reading;
            result = ReadCounters(Link(), reading);
            const bool run0 = (reading.Running & 1) != 0, run1 = (reading.Running & 2) != 0;
            fields.insert(fields.end(),
                          {std::to_string(reading.Counter0), std::to_string(reading.Counter1),
                           run0 ? "1" : "0", run1 ? "1" : "0"});
            line = "CNT0=" + std::to_string(reading.Counter0) + (run0 ? " (běží)" : " (stojí)") +
                   " CNT1=" + std::to_string(reading.Counter1) + (run1 ? " (běží)" : " (stojí)");
            json["CNT0"] = reading.Counter0;
            json["CNT1"] = reading.Counter1;
            json["running"] = {{"CNT0", run0}, {"CNT1", run1}};
        }
        if (!result.Ok()) {
            // Ctrl-C may end the wait for a reply: that is the end, not a failure.
            if (Stopping()) break;
            return FailService(result, "čtení");
        }
        const unsigned retried = Retries() - retriesBefore;
        json["retries"] = retried;
        fields.push_back(std::to_string(retried));
        if (retried != 0) line += " (opakováno: " + std::to_string(retried) + ")";
        if (o_.json) {
            out_ << json.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
        } else if (csv) {
            out_ << CsvLine(fields);
        } else {
            out_ << line << "\n";
        }
        out_.flush();
    }
    out_.flush();
    return kExitOk;
}

int Run::DoutSet() {
    const auto mask = ParseMask(o_.values[0]);
    if (!mask) return Fail(kExitUsage, "maska musí být 32bitové číslo (desítkově nebo 0x...)");
    if (const int code = Connect(); code != kExitOk) return code;
    if (const int code = FailService(WriteDigitalOutputs(Link(), *mask), "zápis výstupů");
        code != kExitOk)
        return code;
    if (o_.json) {
        PrintJson({{"dout", MaskText(*mask)}});
    } else {
        out_ << "DOUT " << MaskText(*mask) << "\n";
        PrintRetries();
    }
    return kExitOk;
}

int Run::Counters() {
    const std::string& action = o_.action;
    const std::vector<std::string>& v = o_.values;
    const auto counterOf = [](const std::string& text) -> std::optional<unsigned> {
        if (text == "0" || text == "CNT0") return 0u;
        if (text == "1" || text == "CNT1") return 1u;
        return std::nullopt;
    };
    std::uint8_t counters = 0x03;
    std::int64_t preset = 0;
    if (action == "preset") {
        if (v.size() != 2 || !counterOf(v[0]))
            return Fail(kExitUsage, "cnt preset čeká čítač (0 nebo 1) a hodnotu");
        try {
            std::size_t used = 0;
            preset = std::stoll(v[1], &used, 0);
            if (used != v[1].size() || preset < INT32_MIN || preset > UINT32_MAX)
                throw std::out_of_range(v[1]);
        } catch (const std::exception&) {
            return Fail(kExitUsage,
                        "hodnota čítače musí být celé číslo od -2147483648 do 4294967295");
        }
        counters = static_cast<std::uint8_t>(1u << *counterOf(v[0]));
    } else if (!v.empty()) {
        if (v.size() != 1 || !counterOf(v[0]))
            return Fail(kExitUsage, "čítač musí být 0 nebo 1 (bez něj oba)");
        counters = static_cast<std::uint8_t>(1u << *counterOf(v[0]));
    }
    if (const int code = Connect(); code != kExitOk) return code;
    ServiceResult result;
    if (action == "start" || action == "stop") {
        result = SetCountersRunning(Link(), counters, action == "start");
    } else if (action == "clear") {
        result = ClearCounters(Link(), counters);
    } else {
        result = PresetCounter(Link(), counters == 1 ? 0 : 1, static_cast<std::uint32_t>(preset));
    }
    if (const int code = FailService(result, "čítače"); code != kExitOk) return code;
    const std::string which = counters == 3 ? "CNT0 CNT1" : counters == 1 ? "CNT0" : "CNT1";
    if (o_.json) {
        Json json = {{"action", action}, {"counters", which}};
        if (action == "preset") json["value"] = static_cast<std::uint32_t>(preset);
        PrintJson(json);
    } else {
        out_ << action << " " << which
             << (action == "preset" ? " = " + std::to_string(static_cast<std::uint32_t>(preset))
                                    : "")
             << "\n";
        PrintRetries();
    }
    return kExitOk;
}

int Run::Log() {
    if (const std::string wrong = CheckLogOptions(o_.log); !wrong.empty())
        return Fail(kExitUsage, wrong);
    if (const int code = Connect(); code != kExitOk) return code;
    return RunLog(o_.log, data_, o_.json, out_, err_, stop_);
}

CLI::App* Sub(CLI::App& parent, const char* name, const char* description) {
    CLI::App* sub = parent.add_subcommand(name, description);
    sub->fallthrough();
    sub->group("Podpříkazy");
    sub->option_defaults()->group("Volby");
    sub->set_help_flag("-h,--help", "vypíše nápovědu k podpříkazu");
    return sub;
}

}  // namespace

int RunZkctl(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
             std::istream& in, const StopFlag& stop) {
    Options o;
    CLI::App app(
        "zkctl – vyhledání, nastavení, sledování a záloha modulů ZK-4410/4411/4412.\n"
        "Připojení se bere ze souboru nastavení zksetup.ini, jak ho najde zksetup; volby ho "
        "přepíší.",
        "zkctl");
    TranslateHelp(app);
    app.set_help_flag("-h,--help", "vypíše nápovědu")->group("Volby");
    app.require_subcommand(1);
    app.fallthrough();
    app.option_defaults()->group("Připojení");
    app.footer(
        "Návratové kódy: 0 v pořádku, 1 diff: rozdíly nalezeny, 2 chybné volby, 3 připojení,\n"
        "4 modul neodpovídá, 5 zápis selhal nebo odmítnut, 6 zpětné čtení nesouhlasí,\n"
        "7 soubor, 130 zastaveno (Ctrl-C).");

    app.add_option("--settings", o.settingsFolder,
                   "složka se souborem zksetup.ini (jinak ten, který najde zksetup)")
        ->type_name("SLOŽKA");
    app.add_option("-i,--interface", o.interfaceName,
                   "rozhraní: com, isa, pci, usb, lan, modbus, euart")
        ->type_name("ROZHRANÍ");
    app.add_option("-p,--port", o.port,
                   "číslo portu COMx, bázová adresa ISA (2A0h) nebo řadič EUART 1-4")
        ->type_name("PORT");
    app.add_option("--ip", o.ip, "IP adresa LAN konvertoru")->type_name("ADRESA");
    app.add_option("--udp-port", o.udpPort, "UDP port LAN konvertoru")
        ->check(NumberIn(1, 65535))
        ->type_name("PORT");
    app.add_option("-a,--address", o.address, "adresa modulu 0-255")
        ->check(NumberIn(0, 255))
        ->type_name("ADRESA");
    app.add_option("-s,--speed", o.speed, "komunikační rychlost v Bd (600-115200)")
        ->check(NumberIn(1, 4294967295))
        ->type_name("BD");
    app.add_option("--parity", o.parity, "parita: suda, licha, zadna")->type_name("PARITA");
    app.add_option("-t,--timeout", o.timeout,
                   "čekání na odpověď v ms: UDP timeout LAN konvertoru, odpověď Modbus RTU; u scan "
                   "čekání při hledání")
        ->check(NumberIn(1, 65535))
        ->type_name("MS");
    app.add_option("--retries", o.retries,
                   "kolikrát zopakovat výměnu, na kterou modul neodpověděl (2); zápis jen "
                   "po přečtení buňky")
        ->check(NumberIn(0, 100))
        ->type_name("N");
    app.add_flag("--json", o.json, "výstup jako JSON (watch: jeden objekt na řádek)")
        ->group("Výstup");

    CLI::App* scan = Sub(app, "scan", "vyhledá moduly na sběrnici (jen čte)");
    scan->add_option("--from", o.scanFrom, "první adresa")
        ->check(NumberIn(0, 255))
        ->type_name("ADRESA");
    scan->add_option("--to", o.scanTo, "poslední adresa")
        ->check(NumberIn(0, 255))
        ->type_name("ADRESA");
    scan->add_flag("--all-speeds", o.allSpeeds, "všechny rychlosti 600-115200 Bd (jen COMx)");
    scan->add_flag("--csv", o.csv, "tabulka jako CSV");

    CLI::App* info = Sub(app, "info", "identifikace modulu, jeho adresa a rychlost");

    CLI::App* config = Sub(app, "config", "konfigurace modulu");
    config->require_subcommand(1);
    CLI::App* configGet =
        Sub(*config, "get", "přečte adresu, rychlost, rozsahy, negace a počáteční stavy");
    CLI::App* configSet = Sub(*config, "set",
                              "zapíše jednu položku a ověří ji zpětným čtením:\n"
                              "  address N | speed BD | range AINn ROZSAH |\n"
                              "  din-negation MASKA | dout-negation MASKA | dout-initial MASKA");
    configSet->add_option("položka", o.values, "položka a hodnota")
        ->required()
        ->expected(2, 3)
        ->type_name("");

    CLI::App* backup =
        Sub(app, "backup", "zálohuje identitu, konfiguraci a kalibraci modulu do souboru JSON");
    backup->add_option("soubor", o.files, "soubor zálohy")
        ->required()
        ->expected(1)
        ->type_name("SOUBOR");
    backup->add_flag("--force", o.force, "přepíše existující soubor");

    CLI::App* restore =
        Sub(app, "restore",
            "obnoví modul ze zálohy: vypíše změny, uloží zálohu modulu před obnovou\n"
            "a zapíše jen odlišné buňky, každou ověří zpětným čtením");
    restore->add_option("soubor", o.files, "soubor zálohy")
        ->required()
        ->expected(1)
        ->type_name("SOUBOR");
    restore->add_flag("--address-speed", o.addressAndSpeed,
                      "převezme i adresu a rychlost ze zálohy");
    restore->add_option("--undo", o.undo, "kam uložit zálohu modulu před obnovou")
        ->type_name("SOUBOR");
    restore->add_flag("--force", o.force, "soubor --undo přepíše, existuje-li");
    restore->add_flag("--dry-run", o.dryRun, "jen vypíše změny, nic nezapíše (ani soubor)");
    restore->add_flag("--confirm", o.confirm, "před zápisem se zeptá");

    CLI::App* diff =
        Sub(app, "diff", "porovná modul se zálohou, nebo dvě zálohy (návratový kód 1: liší se)");
    diff->add_option("soubory", o.files, "záloha, nebo dvě zálohy")
        ->required()
        ->expected(1, 2)
        ->type_name("SOUBOR");
    diff->add_flag("--address-speed", o.addressAndSpeed, "porovná i adresu a rychlost");

    CLI::App* watch = Sub(
        app, "watch", "sleduje vstupy, status nebo čítače, jeden řádek na čtení (Ctrl-C skončí)");
    watch->add_option("co", o.watched, "ain, din, status nebo cnt")
        ->required()
        ->check(OneOf({"ain", "din", "status", "cnt"}))
        ->type_name("CO");
    watch->add_option("--interval", o.interval, "odstup čtení v ms (100)")
        ->check(NumberIn(1, 3600000))
        ->type_name("MS");
    watch->add_option("--count", o.count, "počet čtení (jinak do Ctrl-C)")
        ->check(NumberIn(0, 4294967295))
        ->type_name("N");
    watch->add_flag("--csv", o.csv, "řádky jako CSV se záhlavím (s --json platí JSON)");

    CLI::App* dout = Sub(app, "dout", "digitální výstupy");
    dout->require_subcommand(1);
    CLI::App* doutSet = Sub(*dout, "set", "nastaví DOUT0-DOUT31 podle masky (bit n = DOUTn)");
    doutSet->add_option("maska", o.values, "32bitová maska, desítkově nebo 0x...")
        ->required()
        ->expected(1)
        ->type_name("MASKA");

    CLI::App* cnt = Sub(app, "cnt", "čítače: start|stop|clear [0|1], preset 0|1 HODNOTA");
    cnt->add_option("akce", o.action, "start, stop, clear nebo preset")
        ->required()
        ->check(OneOf({"start", "stop", "clear", "preset"}))
        ->type_name("AKCE");
    cnt->add_option("hodnoty", o.values, "čítač (0 nebo 1, bez něj oba); u preset čítač a hodnota")
        ->expected(0, 2)
        ->type_name("");

    CLI::App* log = AddLogCommand(app, o.log);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {
            app.exit(e, out, err);
            return kExitOk;
        }
        err << "zkctl: chybné volby: " << UsageErrorText(e) << " (zkctl --help)\n";
        return kExitUsage;
    }

    Run run(out, err, in, stop, o);
    if (const int code = run.Settings(); code != kExitOk) return code;
    if (scan->parsed()) return run.Scan();
    if (info->parsed()) return run.Info();
    if (configGet->parsed()) return run.ConfigGet();
    if (configSet->parsed()) return run.ConfigSet();
    if (backup->parsed()) return run.Backup();
    if (restore->parsed()) return run.Restore();
    if (diff->parsed()) return run.Diff();
    if (watch->parsed()) return run.Watch();
    if (doutSet->parsed()) return run.DoutSet();
    if (cnt->parsed()) return run.Counters();
    if (log->parsed()) return run.Log();
    return kExitUsage;
}

}  // namespace zk::cli

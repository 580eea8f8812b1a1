/*
 * Implements the info, config get and config set commands over a session's module link. config set
 * first turns its arguments into a Setting, a deferred write plus the text reported for it, so
 * usage errors end the command before any connection is opened. Only then does it connect, run the
 * write and report. info and config get connect first, then read the configured address and speed
 * or the whole configuration image, and print either JSON or Czech text. The text form is followed
 * by the retry count. Every failed service call becomes the command's exit code through the
 * session's Fail or FailService.
 */
#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "cli/Commands.h"
#include "cli/Session.h"
#include "comm/ModuleIdentity.h"
#include "config/ConfigTransfer.h"
#include "core/NumberText.h"
#include "core/PrintableText.h"
#include "protocol/BaudCode.h"
#include "protocol/ConfigMap.h"
#include "protocol/RangeCode.h"
#include "service/ModuleIo.h"

namespace zk::cli {
namespace {

// The settings cells through the settings windows' transfer procedure.
class QuietTransfer : public TransferHost {
public:
    // Only the most recent status text is kept; ConfigGetCommand builds its failure message from
    // it.
    void ShowTransferStatus(const std::string& text) override { Last = text; }
    // Nothing to process, so the transfer procedure's event pumping does nothing here.
    void ProcessPendingEvents() override {}
    // Blocks the calling thread for the full delay the transfer procedure asks for.
    void Sleep(unsigned milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    std::string Last;
};

// Writes one configuration cell through WriteCellChecked and maps a failed service result to an
// exit code in the "zápis konfigurace" context; kExitOk on success.
int WriteSetting(Session& session, std::uint16_t cell, std::uint8_t value) {
    return session.FailService(WriteCellChecked(session.Link(), cell, value), "zápis konfigurace");
}

// Splits the 32-bit mask with MaskBytes and writes one byte into each digital group cell derived
// from base. It stops at the first failed write, so later groups are not written.
int WriteMask(Session& session, std::uint16_t base, std::uint32_t mask) {
    const std::array<std::uint8_t, 4> bytes = MaskBytes(mask);
    for (unsigned group = 0; group < kDigitalGroupCount; ++group)
        if (const int code = WriteSetting(session, DigitalGroupCell(base, group), bytes[group]);
            code != kExitOk)
            return code;
    return kExitOk;
}

// A setting to write, checked before the connection is made.
struct Setting {
    // Runs only after the session has connected; returns kExitOk or the exit code of the failed
    // write.
    std::function<int(Session&)> Write;
    std::string Written;  // what, as the result says it
};

// Parses "range <input> <range>": v[1] is "AIN3" or "3", and v[2] is a range name that
// RangeCodeOfText must know. Both are checked here, before any connection.
int RangeSetting(Session& session, const std::vector<std::string>& v, Setting& setting) {
    std::string input = v[1];
    // Strips the optional prefix, so "AIN11" and "11" both give 11.
    if (input.rfind("AIN", 0) == 0) input = input.substr(3);
    const auto index = ParseInteger(input);
    // The index must be 0 to kAnalogInputCount-1; negative or non-numeric input is a usage error.
    if (!index || *index < 0 || *index >= int(kAnalogInputCount))
        return session.Fail(kExitUsage, "vstup musí být AIN0-AIN11");
    const auto code = RangeCodeOfText(v[2]);
    if (!code) return session.Fail(kExitUsage, "rozsah \"" + v[2] + "\" neznám");
    const auto cell = AinRangeCell(static_cast<unsigned>(*index));
    // Whether the range suits the input depends on the module's identification, which is known
    // only after connecting. The check therefore runs inside the deferred write and fails before
    // anything is written.
    setting.Write = [cell, c = *code, i = *index](Session& s) {
        if (!RangeFitsInput(s.Data.ModuleName, static_cast<unsigned>(i), c))
            return s.Fail(kExitWrite,
                          "rozsah " + RangeText(c) + " nepatří ke vstupu AIN" + std::to_string(i) +
                              " modulu " +
                              PrintableText(ModelText(
                                  IdentityOfText(s.Data.ModuleName).value_or(ModuleIdentity{}))) +
                              "; nic nebylo zapsáno");
        return WriteSetting(s, cell, c);
    };
    setting.Written = "AIN" + std::to_string(*index) + " rozsah: " + RangeText(*code);
    return kExitOk;
}

// Handles the three mask items. Any other item name also ends up here and is reported as unknown,
// with the full list of items.
int MaskSetting(Session& session, const std::vector<std::string>& v, Setting& setting) {
    // Maps an item name to the base cell of its cell group and to the label used in the result
    // text.
    static const std::map<std::string, std::pair<std::uint16_t, const char*>> masks{
        {"din-negation", {cfgDinNegationBase, "negace DIN"}},
        {"dout-negation", {cfgDoutNegationBase, "negace DOUT"}},
        {"dout-initial", {cfgDoutInitialBase, "počáteční stav DOUT"}}};
    const auto found = masks.find(v[0]);
    if (found == masks.end())
        return session.Fail(
            kExitUsage,
            "neznámá položka \"" + v[0] +
                "\" (address, speed, range, din-negation, dout-negation, dout-initial)");
    const auto mask = ParseMask(v[1]);
    if (!mask)
        return session.Fail(kExitUsage, "maska musí být 32bitové číslo (desítkově nebo 0x...)");
    setting.Write = [base = found->second.first, m = *mask](Session& s) {
        return WriteMask(s, base, m);
    };
    setting.Written = std::string(found->second.second) + ": " + MaskText(*mask);
    return kExitOk;
}

// Dispatches on v[0]; ConfigSetCommand has already checked that v holds the number of values the
// item needs.
int ChooseSetting(Session& session, const std::vector<std::string>& v, Setting& setting) {
    const std::string& item = v[0];
    if (item == "address") {
        const auto address = ParseInteger(v[1]);
        // The address is written as a single byte, so 0-255 is its whole range.
        if (!address || *address < 0 || *address > 255)
            return session.Fail(kExitUsage, "adresa modulu musí být 0-255");
        setting.Write = [a = static_cast<std::uint8_t>(*address)](Session& s) {
            return WriteSetting(s, cfgModuleAddress, a);
        };
        setting.Written = "adresa modulu: " + std::to_string(*address);
        return kExitOk;
    }
    if (item == "speed") {
        const auto baud = ParseInteger(v[1]);
        // Zero or negative rates skip the lookup. Any rate BaudCodeOf has no code for is refused
        // as a usage error.
        const auto code =
            baud && *baud > 0 ? BaudCodeOf(static_cast<std::uint32_t>(*baud)) : std::nullopt;
        if (!code) return session.Fail(kExitUsage, "rychlost " + v[1] + " Bd modul nezná");
        setting.Write = [c = *code](Session& s) { return WriteSetting(s, cfgBaudCode, c); };
        setting.Written = "rychlost: " + BaudCodeText(*code);
        return kExitOk;
    }
    if (item == "range") return RangeSetting(session, v, setting);
    return MaskSetting(session, v, setting);
}

}  // namespace

// Connects, then shows both the address and speed this connection uses, from the session data, and
// the address and speed stored in the module's configuration cells.
int InfoCommand(Session& session) {
    if (const int code = session.Connect(); code != kExitOk) return code;
    const TData& data = session.Data;
    // If IdentityOfText cannot parse the identification text, a default identity is used, so model
    // and version still print.
    const ModuleIdentity identity = IdentityOfText(data.ModuleName).value_or(ModuleIdentity{});
    const ConfigByte address = ReadConfigByte(session.Link(), cfgModuleAddress);
    // The speed is read only if the address read succeeded. Otherwise speed takes the address
    // result, so the single status check below reports whichever read failed first.
    const ConfigByte speed =
        address.Status == 0 ? ReadConfigByte(session.Link(), cfgBaudCode) : address;
    if (speed.Status != 0) return session.Fail(kExitNoReply, "čtení konfigurace: " + speed.Text);
    // What the module sent is shown escaped: it may hold control characters.
    if (session.Output.Form() == Format::AsJson) {
        session.PrintJson({{"identification", data.ModuleName},
                           {"model", ModelText(identity)},
                           {"version", VersionText(identity)},
                           {"interface", InterfaceName(data.InterfaceType)},
                           {"address", data.ModuleAddress},
                           {"baud", data.BaudRate},
                           {"configuredAddress", address.Value},
                           {"configuredBaud", BaudOfCode(speed.Value)}});
        return kExitOk;
    }
    session.Output.Text() << "Modul: " << PrintableText(data.ModuleName) << "\n"
                          << "Model: " << PrintableText(ModelText(identity)) << "\n"
                          << "Verze: " << PrintableText(VersionText(identity)) << "\n"
                          << "Rozhraní: " << InterfaceName(data.InterfaceType) << "\n"
                          << "Adresa: " << int(data.ModuleAddress) << "\n"
                          << "Rychlost: " << SpeedText(data.BaudRate) << "\n"
                          << "Adresa v konfiguraci: " << int(address.Value) << "\n"
                          << "Rychlost v konfiguraci: " << BaudCodeText(speed.Value) << "\n";
    // Only the text form reports retries; the JSON document never includes them.
    session.PrintRetries();
    return kExitOk;
}

// Gathers the address and speed, analog range and digital mask cells into one transfer list. It
// reads them all into a ModuleConfigImage with ReadConfiguration, then prints the image.
int ConfigGetCommand(Session& session) {
    if (const int code = session.Connect(); code != kExitOk) return code;
    std::vector<ConfigTransferItem> list;
    for (const auto part :
         {AddressBaudTransferList(), AnalogRangeTransferList(), DigitalMaskTransferList()})
        list.insert(list.end(), part.begin(), part.end());
    ModuleConfigImage image;
    QuietTransfer host;
    // On failure, the transfer's last status text, without its first character, gives the reason.
    if (!ReadConfiguration(&session.Data, session.Link(), list, image, host))
        return session.Fail(kExitNoReply, "čtení konfigurace: " + host.Last.substr(1));

    const std::uint32_t din = MaskOf(image.DinNegation), dout = MaskOf(image.DoutNegation),
                        initial = MaskOf(image.DoutInitialState);
    if (session.Output.Form() == Format::AsJson) {
        Json ranges = Json::array();
        for (unsigned i = 0; i < kAnalogInputCount; ++i)
            ranges.push_back({{"input", "AIN" + std::to_string(i)},
                              {"rangeCode", image.InputRange[i]},
                              {"range", RangeText(image.InputRange[i])}});
        Json speed = {{"baudCode", image.BaudCode}};
        // When BaudOfCode gives 0 for the stored code, JSON shows null instead of a rate, while
        // baudCode still holds the raw code.
        speed["baud"] =
            BaudOfCode(image.BaudCode) != 0 ? Json(BaudOfCode(image.BaudCode)) : Json(nullptr);
        session.PrintJson({{"address", image.Address},
                           {"speed", speed},
                           {"ranges", ranges},
                           {"dinNegation", MaskText(din)},
                           {"doutNegation", MaskText(dout)},
                           {"doutInitialState", MaskText(initial)}});
        return kExitOk;
    }
    std::ostream& out = session.Output.Text();
    out << "adresa modulu: " << int(image.Address) << "\n"
        << "rychlost: " << BaudCodeText(image.BaudCode) << "\n";
    for (unsigned i = 0; i < kAnalogInputCount; ++i)
        out << "AIN" << i << " rozsah: " << RangeText(image.InputRange[i]) << "\n";
    out << "negace DIN: " << MaskText(din) << "\n"
        << "negace DOUT: " << MaskText(dout) << "\n"
        << "počáteční stav DOUT: " << MaskText(initial) << "\n";
    session.PrintRetries();
    return kExitOk;
}

// The order is argument count, then parsing in ChooseSetting, then connecting, then writing. A
// malformed command therefore never touches the module.
int ConfigSetCommand(Session& session) {
    const std::vector<std::string>& v = session.Options.Values;
    // "range" takes an input and a range after the item name; every other item takes one value.
    // For example, "range AIN2 <name>" is 3 values.
    const std::size_t wanted = v[0] == "range" ? 3 : 2;
    if (v.size() != wanted)
        return session.Fail(kExitUsage, "config set " + v[0] + " čeká " +
                                            std::to_string(wanted - 1) + " hodnotu(y)");
    Setting setting;
    if (const int code = ChooseSetting(session, v, setting); code != kExitOk) return code;
    if (const int code = session.Connect(); code != kExitOk) return code;
    // A failed write has already been reported through the session. The success text is printed
    // only when the write returned kExitOk.
    if (const int code = setting.Write(session); code != kExitOk) return code;
    if (session.Output.Form() == Format::AsJson) {
        session.PrintJson({{"written", setting.Written}});
    } else {
        session.Output.Text() << "zapsáno a ověřeno: " << setting.Written << "\n";
        session.PrintRetries();
    }
    return kExitOk;
}

}  // namespace zk::cli

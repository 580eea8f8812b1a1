/*
 * Drives the module-search window. FormShow fills the interface text and speed choice from the
 * record, and PlanOfFields turns the address fields and speed index into a ScanPlan or a reason on
 * the status line. Button1Click runs RunScan over a DriverScanLine with that plan, with this class
 * as its ScanObserver: RowsChanged mirrors rows into the grid, Progress moves the bar, and
 * KeepGoing pumps host events so Button2Click or Button5Click can set stopRequested_ mid-search.
 * scanning_ decides every enable flag through EnableButtons, and a found row can afterwards be
 * connected with Button3Click or exported with Button4Click.
 */
#include "ui/ModuleScanWindowLogic.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "comm/ConnectionSetup.h"
#include "comm/LineSettings.h"
#include "core/NumberText.h"
#include "protocol/BaudCode.h"
#include "protocol/InterfaceTraits.h"
#include "service/ScanSession.h"
#include "ui/AddressBaudWindowLogic.h"

namespace zk {
namespace {

constexpr const char* kAllSpeeds = "všechny rychlosti";
// Indexed by the record's Parity; a value of 3 or more falls back to the first name.
constexpr const char* kParityNames[] = {"sudá", "lichá", "žádná"};

}  // namespace

// Each interface kind adds only the parameters it uses: the COM number for both COM kinds (plus
// parity for Modbus RTU), the base address for the ISA card, IP and UDP port for the LAN
// converter, and the EUART controller. An unknown InterfaceType gets the default text.
std::string InterfaceDescription(const TData& d) {
    const std::string com = "COM" + std::to_string(d.ComPort);
    switch (d.InterfaceType) {
        case ikCom:
            return "Standardní COMx (Trelbus-2), " + com;
        case ikIsaCard:
            return "ISA karta ZK-9040, " + IsaBaseText(d.IsaBaseAddress);
        case ikPciCard:
            return "PCI karta ZK-9030";
        case ikUsbConverter:
            return "USB konvertor ZK-9020";
        case ikLanConverter:
            return "LAN konvertor ZK-9010, " + d.IpAddress + ":" + std::to_string(d.UdpPort);
        case ikModbusCom:
            return "Standardní COMx (Modbus RTU), " + com + ", parita " +
                   kParityNames[d.Parity < 3 ? d.Parity : 0];
        case ikPciEuartCard:
            // EuartController is zero-based in the record, so 0 is shown as EUART1.
            return "PCI karta ZK-9050U, EUART" + std::to_string(d.EuartController + 1);
        default:
            return "rozhraní není zvoleno";
    }
}

// Item 0 is the every-speed entry and item p stands for baud code p - 1. FormShow and PlanOfFields
// both rely on this one-item offset.
ModuleScanWindowLogic::ModuleScanWindowLogic(WindowHost& host, TData& data)
    : WindowLogic(host, data), data_(data) {
    state_.ComboBox1Items.push_back(kAllSpeeds);
    for (const std::uint32_t baud : kBaudCodeSpeeds)
        state_.ComboBox1Items.push_back(std::to_string(baud) + " Bd");
    state_.GridTitles = ScanColumnTitles();
}

void ModuleScanWindowLogic::FormShow() {
    HandlerGuard guard(*this);
    state_.InterfaceText = InterfaceDescription(data_);
    state_.ComboBox1Enabled = HasLineSpeed(data_.InterfaceType);
    // The +1 skips the every-speed item, e.g. a record at baud code 0 selects item 1.
    state_.ComboBox1Index = IndexFromBaud(data_.BaudRate) + 1;
    // Only refreshes DurationText; false keeps field problems off the status line, which is then
    // reset to one blank.
    PlanOfFields(false);
    EnableButtons();
    ShowStatusLine(" ");
}

// Checks run in order (both fields parse as 0-255, first not above last, an interface chosen) and
// the first failure wins. It clears DurationText and reaches the status line only when
// showProblems is set.
std::optional<ScanPlan> ModuleScanWindowLogic::PlanOfFields(bool showProblems) {
    const auto first = ParseByteInRange(state_.Edit1Text);
    const auto last = ParseByteInRange(state_.Edit2Text);
    std::string problem;
    if (!first || !last) {
        problem = "Adresa modulu musí být v rozsahu 0-255.";
    } else if (*first > *last) {
        problem = "Počáteční adresa je větší než koncová.";
    } else if (!IsInterfaceKind(data_.InterfaceType)) {
        problem = "Rozhraní není zvoleno; zvolte ho v okně Připojení.";
    }
    if (!problem.empty()) {
        state_.DurationText.clear();
        if (showProblems) ShowStatusLine(" " + problem);
        return std::nullopt;
    }
    // Index 0, or anything above kBaudCodeCount, yields no fixed baud code, which is the
    // every-speed case. Index 3 yields code 2.
    const int speed = state_.ComboBox1Index;
    const std::optional<std::uint8_t> baudCode =
        speed > 0 && speed <= int(kBaudCodeCount)
            ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(speed - 1))
            : std::nullopt;
    ScanPlan plan =
        MakeScanPlan(data_.InterfaceType, ParityCode(data_.Parity),
                     static_cast<std::uint8_t>(*first), static_cast<std::uint8_t>(*last), baudCode);
    state_.DurationText = "Vyhledání potrvá nejvýše " + DurationText(ScanDuration(plan)) + ".";
    return plan;
}

void ModuleScanWindowLogic::RangeChange() {
    HandlerGuard guard(*this);
    // While a search runs, edits to the fields leave DurationText as it was; the running plan is
    // not recomputed.
    if (scanning_) return;
    PlanOfFields(false);
}

void ModuleScanWindowLogic::GridSelect() {
    HandlerGuard guard(*this);
    EnableButtons();
}

// A row counts as chosen only if GridRow is in range and the row is Found, so "Připojit" stays off
// for rows without a module. Export needs at least one row.
void ModuleScanWindowLogic::EnableButtons() {
    const bool chosen =
        state_.GridRow >= 0 && state_.GridRow < int(rows_.size()) && rows_[state_.GridRow].Found();
    state_.Button1Enabled = !scanning_;
    state_.Button2Enabled = scanning_;
    state_.Button3Enabled = !scanning_ && chosen;
    state_.Button4Enabled = !scanning_ && !rows_.empty();
    state_.Edit1Enabled = !scanning_;
}

// rows_ and GridRows are rebuilt together so they stay index-aligned; GridRow indexes both.
void ModuleScanWindowLogic::RowsChanged(const std::vector<ScanRow>& rows) {
    rows_ = rows;
    state_.GridRows.clear();
    for (const ScanRow& row : rows_) state_.GridRows.push_back(ScanRowTexts(row));
}

void ModuleScanWindowLogic::Progress(std::size_t done, std::size_t total,
                                     std::chrono::milliseconds left) {
    state_.ProgressMax = static_cast<int>(total);
    state_.ProgressPosition = static_cast<int>(done);
    state_.TimeLeftText = "Zbývá nejvýše " + DurationText(left) + ".";
}

// Between exchanges the host's pending events run here. A "Zastavit" or "Zavřít" click is handled
// inside this call and sets stopRequested_, and returning false ends RunScan.
bool ModuleScanWindowLogic::KeepGoing() {
    host_.ProcessPendingEvents();
    return !stopRequested_;
}

void ModuleScanWindowLogic::Button1Click() {
    HandlerGuard guard(*this);
    // Guards against re-entry, since KeepGoing processes events and a second "Hledat" click can
    // arrive during the search.
    if (scanning_) return;
    const std::optional<ScanPlan> plan = PlanOfFields(true);
    if (!plan) return;

    scanning_ = true;
    stopRequested_ = false;
    rows_.clear();
    state_.GridRows.clear();
    state_.GridRow = -1;
    state_.ProgressPosition = 0;
    // Clamped to at least 1 so a plan with no probes still gives the bar a non-empty range.
    state_.ProgressMax = static_cast<int>(std::max<std::size_t>(plan->ProbeCount(), 1));
    state_.TimeLeftText = "Zbývá nejvýše " + DurationText(ScanDuration(*plan)) + ".";
    EnableButtons();
    ShowStatusLine(" Probíhá vyhledávání modulů…");

    // End is called after Begin whether Begin succeeded or not. Its code is reported on its own,
    // after a line failure.
    DriverScanLine line(data_);
    ScanOutcome outcome;
    const std::uint32_t opened = line.Begin(*plan);
    // A non-zero code from Begin skips the search. The outcome then carries only that code and
    // text, with no rows.
    if (opened != 0) {
        outcome.LineCode = opened;
        outcome.LineText = "Chyba inicializace připojení - " + line.ErrorText(opened);
    } else {
        outcome = RunScan(line, *plan, *this);
    }
    const std::uint32_t restored = line.End();
    // The final outcome's rows replace whatever RowsChanged showed during the search.
    RowsChanged(outcome.Rows);
    // The first module found is chosen, ready for "Připojit".
    const auto first =
        std::find_if(rows_.begin(), rows_.end(), [](const ScanRow& row) { return row.Found(); });
    state_.GridRow = first != rows_.end() ? static_cast<int>(first - rows_.begin()) : -1;
    scanning_ = false;
    EnableButtons();
    state_.TimeLeftText.clear();

    const std::string found = "Nalezeno modulů: " + std::to_string(outcome.FoundCount()) + ".";
    // Status priority runs line-open failure, then a connection that could not be restored, then a
    // user stop, then normal completion. Only completion fills the progress bar.
    if (outcome.LineCode != 0) {
        ShowStatusLine(" " + outcome.LineText);
    } else if (restored != 0) {
        ShowStatusLine(" " + found + " Připojení nelze obnovit: " + line.ErrorText(restored));
    } else if (outcome.Stopped) {
        ShowStatusLine(" Vyhledávání zastaveno. " + found);
    } else {
        state_.ProgressPosition = state_.ProgressMax;
        ShowStatusLine(" " + found);
    }
}

void ModuleScanWindowLogic::Button2Click() {
    HandlerGuard guard(*this);
    stopRequested_ = true;
}

void ModuleScanWindowLogic::Button3Click() {
    HandlerGuard guard(*this);
    if (scanning_) return;
    const int chosen = state_.GridRow;
    if (chosen < 0 || chosen >= int(rows_.size()) || !rows_[chosen].Found()) {
        ShowStatusLine(" Zvolte v tabulce nalezený modul.");
        return;
    }
    const ScanRow& row = rows_[chosen];
    // A row found at a specific baud code connects at that code; otherwise it uses the record's
    // current speed. Parity always comes from the record.
    const int speed = row.BaudCode ? int{*row.BaudCode} : IndexFromBaud(data_.BaudRate);
    ConnectTo(data_, {row.Address, speed, data_.Parity, {}},
              [this](const std::string& text) { ShowStatusLine(" " + text); });
}

void ModuleScanWindowLogic::Button4Click() {
    HandlerGuard guard(*this);
    if (scanning_ || state_.ExportFile.empty()) return;
    // Truncates any existing file. Closing before the check lets a failed final flush count as a
    // failure, reported with errno's text.
    std::ofstream file(state_.ExportFile, std::ios::binary | std::ios::trunc);
    file << ScanRowsCsv(rows_);
    file.close();
    if (!file) {
        ShowStatusLine(" Soubor " + state_.ExportFile + " nelze uložit: " + std::strerror(errno) +
                       ".");
        return;
    }
    ShowStatusLine(" Tabulka uložena do " + state_.ExportFile + ".");
}

void ModuleScanWindowLogic::Button5Click() {
    HandlerGuard guard(*this);
    // The stop flag is set first, so a search whose Button1Click frame is still below this handler
    // ends at its next KeepGoing before the close takes effect.
    stopRequested_ = true;
    RequestClose();
}

}  // namespace zk

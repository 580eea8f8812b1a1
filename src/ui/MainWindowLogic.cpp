/*
 * FormCreate enables the menu entries the host offers, creates the data record and loads defaults
 * and then saved settings into it. Each menu item opens its window modally through the host, with
 * the window's menu path set as the trace caller, and panels 0-2 are refreshed when the connection
 * may have changed. Closing saves the settings, closes the trend window and then the driver, and
 * finally releases the record.
 */
#include "ui/MainWindowLogic.h"

#include <new>
#include <string>
#include <tuple>
#include <utility>

#include "comm/DriverLayer.h"
#include "comm/ProcessTrace.h"
#include "core/PrintableText.h"
#include "core/SettingsFile.h"

namespace zk {
namespace {

constexpr const char* kTextNoRecord = " Nelze vytvořit datové struktury programu";
constexpr const char* kPanelModule = " Modul";
constexpr const char* kPanelAddress = " Adresa";
constexpr const char* kPanelBaud = " Rychlost";
constexpr const char* kPanelGap = "  ";
constexpr const char* kBaudUnit = "Bd";
constexpr const char* kTextSettingsNotSaved = "Nastavení připojení nelze uložit do souboru ";
constexpr const char* kTextSettingsLost = ".\nZměny nastavení připojení nebudou zachovány.";

// With nothrow new, a failed allocation gives a null record instead of an exception, and
// FormCreate reports it on panel 3.
std::unique_ptr<TData> CreateRecord() { return std::unique_ptr<TData>(new (std::nothrow) TData); }

}  // namespace

MainWindowLogic::MainWindowLogic(MainWindowHost& host, DataFactory makeData)
    : WindowLogic(host, nullptr), mainHost_(host), makeData_(std::move(makeData)) {
    // An empty factory falls back to the default allocation.
    if (!makeData_) makeData_ = CreateRecord;
    MainWindowState& s = state_;
    s.Caption = " ZK-4410,4411,4412  (v.1.03) -  nastavení modulu";
    s.Pipojen1.Caption = "&Připojení";
    s.Servis1.Caption = "&Servis";
    s.VyhledaniModulu1.Caption = "Vyhledání modulů";
    s.ZalohaKonfigurace1.Caption = "Záloha konfigurace";
    s.ProtokolKalibrace1.Caption = "Protokol kalibrace";
    s.Komunikace1.Caption = "Komunikace";
    s.PrubehHodnot1.Caption = "Průběh hodnot";
    s.Nastaven1.Caption = "&Nastavení";
    s.AdresaRychlost1.Caption = "Adresa, rychlost";
    s.NastavAIN1.Caption = "Analogové vstupy";
    s.NastavDIO1.Caption = "Digitální vstupy/výstupy";
    s.Kalibracevstup1.Caption = "Kalibrace vstupů";
    s.Okamithodnoty1.Caption = "&Okamžité hodnoty";
    s.OkamAIN2.Caption = "Analogové vstupy";
    s.OkamCNT.Caption = "Čítače";
    s.OkamDIN2.Caption = "Digitální vstupy";
    s.OkamDOUT1.Caption = "Digitální výstupy";
    s.Statusregistr1.Caption = "Status registr";
    s.Konec2.Caption = "&Konec";
    // Panels 0-2 hold the module, address and speed; panel 3 holds messages.
    s.StatusPanels = {kPanelModule, kPanelAddress, kPanelBaud, ""};
}

MainWindowLogic::~MainWindowLogic() = default;

// Callers here pass panels 0 to 3, the four texts set in the constructor.
void MainWindowLogic::ShowPanel(int panel, const std::string& text) {
    state_.StatusPanels[static_cast<std::size_t>(panel)] = text;
    host_.ShowStatus(panel, text);
}

// The list is built anew on each call, with pointers into state_. Each entry holds its item, its
// parent menu (null for a top-level item) and its window.
std::vector<MainWindowLogic::MenuEntry> MainWindowLogic::MenuEntries() {
    MainWindowState& s = state_;
    return {
        {&s.Pipojen1, nullptr, MenuWindow::Connection},
        {&s.AdresaRychlost1, &s.Nastaven1, MenuWindow::AddressBaud},
        {&s.NastavAIN1, &s.Nastaven1, MenuWindow::AnalogSettings},
        {&s.NastavDIO1, &s.Nastaven1, MenuWindow::DigitalSettings},
        {&s.Kalibracevstup1, &s.Nastaven1, MenuWindow::Calibration},
        {&s.OkamAIN2, &s.Okamithodnoty1, MenuWindow::AnalogLive},
        {&s.OkamCNT, &s.Okamithodnoty1, MenuWindow::Counters},
        {&s.OkamDIN2, &s.Okamithodnoty1, MenuWindow::DigitalInputs},
        {&s.OkamDOUT1, &s.Okamithodnoty1, MenuWindow::DigitalOutputs},
        {&s.Statusregistr1, &s.Okamithodnoty1, MenuWindow::StatusRegister},
        {&s.VyhledaniModulu1, &s.Servis1, MenuWindow::ModuleScan},
        {&s.ZalohaKonfigurace1, &s.Servis1, MenuWindow::ConfigBackup},
        {&s.ProtokolKalibrace1, &s.Servis1, MenuWindow::CalibrationRecord},
        {&s.PrubehHodnot1, &s.Servis1, MenuWindow::Trend},
        {&s.Komunikace1, &s.Servis1, MenuWindow::Traffic},
    };
}

// Example: AnalogLive gives "Okamžité hodnoty / Analogové vstupy", and Connection gives
// "Připojení". A window not in the list gives an empty name.
std::string MainWindowLogic::CallerName(MenuWindow window) {
    const auto plain = [](std::string caption) {
        std::erase(caption, '&');
        return caption;
    };
    for (const MenuEntry& e : MenuEntries())
        if (e.Window == window)
            return e.Menu != nullptr ? plain(e.Menu->Caption) + " / " + plain(e.Item->Caption)
                                     : plain(e.Item->Caption);
    return {};
}

void MainWindowLogic::FormCreate() {
    HandlerGuard guard(*this);
    // Availability is applied before the record is created, so the menu matches the host even when
    // creation fails.
    for (const MenuEntry& e : MenuEntries()) e.Item->Enabled = mainHost_.WindowAvailable(e.Window);

    data_ = makeData_();
    if (!data_) {
        ShowPanel(3, kTextNoRecord);
        return;
    }
    SetRecord(data_.get());
    // Defaults go in first so that saved settings override only what the file holds.
    SetDefaults(data_.get());
    ReadSettings(data_.get());
}

void MainWindowLogic::FormClose() {
    HandlerGuard guard(*this);
    // Without a record there is nothing to save or close.
    if (!data_) return;
    // The trend samples on a thread of its own: it ends before the connection.
    mainHost_.CloseTrendWindow();
    if (std::string failure; !WriteSettings(data_.get(), failure))
        mainHost_.ShowWarning(kTextSettingsNotSaved + failure + kTextSettingsLost);
    // The driver is closed only over a usable connection, and before the record holding its handle
    // is released.
    if (ConnectionUsable(*data_)) {
        std::uint32_t handle = data_->DriverHandle;
        DriverClose(data_->InterfaceType, handle);
    }
    // The base stops pointing at the record before the record is destroyed.
    SetRecord(nullptr);
    data_.reset();
}

bool MainWindowLogic::CloseQuery() {
    // When RequestClose refuses, nothing is saved or closed and the window stays open.
    if (!RequestClose()) return false;
    FormClose();
    return true;
}

void MainWindowLogic::OpenWindow(MenuWindow window) {
    Handle([&](TData& d) {
        if (!mainHost_.WindowAvailable(window)) return;
        // The snapshot compares the shown connection fields before and after the modal window.
        const auto connection = [&d] {
            return std::make_tuple(d.Connected, d.ModuleName, d.ModuleAddress, d.BaudRate,
                                   d.ConnectionStatusText);
        };
        const auto before = connection();
        // The window's exchanges carry its name in the trace.
        const TraceCallerScope caller(CallerName(window));
        mainHost_.ShowModalWindow(window, d);
        // The search may set up a connection to a module it found.
        if (window == MenuWindow::Connection ||
            (window == MenuWindow::ModuleScan && connection() != before))
            ShowConnection(d);
    });
}

// Panels 0-2 from the record.
void MainWindowLogic::ShowConnection(const TData& d) {
    // Example: address 5 and speed 9600 give " Adresa  5" and " Rychlost  9600Bd".
    ShowPanel(0, kPanelModule + std::string(kPanelGap) + PrintableText(d.ModuleName));
    ShowPanel(1, kPanelAddress + std::string(kPanelGap) + std::to_string(d.ModuleAddress));
    ShowPanel(2, kPanelBaud + std::string(kPanelGap) + std::to_string(d.BaudRate) + kBaudUnit);
}

void MainWindowLogic::Pipojen1Click() { OpenWindow(MenuWindow::Connection); }
void MainWindowLogic::VyhledaniModulu1Click() { OpenWindow(MenuWindow::ModuleScan); }
void MainWindowLogic::ZalohaKonfigurace1Click() { OpenWindow(MenuWindow::ConfigBackup); }
void MainWindowLogic::ProtokolKalibrace1Click() { OpenWindow(MenuWindow::CalibrationRecord); }
void MainWindowLogic::Komunikace1Click() { OpenWindow(MenuWindow::Traffic); }

void MainWindowLogic::PrubehHodnot1Click() {
    HandlerGuard guard(*this);
    // The trend window needs a record; without one, or when the host lacks it, the click does
    // nothing.
    if (data_ == nullptr || !mainHost_.WindowAvailable(MenuWindow::Trend)) return;
    // The window outlives this call; it keeps the name it is opened under.
    const TraceCallerScope caller(CallerName(MenuWindow::Trend));
    mainHost_.ShowTrendWindow(*data_);
}
void MainWindowLogic::AdresaRychlost1Click() { OpenWindow(MenuWindow::AddressBaud); }
void MainWindowLogic::NastavAIN1Click() { OpenWindow(MenuWindow::AnalogSettings); }
void MainWindowLogic::NastavDIO1Click() { OpenWindow(MenuWindow::DigitalSettings); }
void MainWindowLogic::Kalibracevstup1Click() { OpenWindow(MenuWindow::Calibration); }
void MainWindowLogic::OkamAIN2Click() { OpenWindow(MenuWindow::AnalogLive); }
void MainWindowLogic::OkamCNTClick() { OpenWindow(MenuWindow::Counters); }
void MainWindowLogic::OkamDIN2Click() { OpenWindow(MenuWindow::DigitalInputs); }
void MainWindowLogic::OkamDOUT1Click() { OpenWindow(MenuWindow::DigitalOutputs); }
void MainWindowLogic::Statusregistr1Click() { OpenWindow(MenuWindow::StatusRegister); }

void MainWindowLogic::Konec2Click() {
    HandlerGuard guard(*this);
    // Only the close is requested here; saving and closing the driver happen in CloseQuery or
    // FormClose.
    RequestClose();
}

}  // namespace zk

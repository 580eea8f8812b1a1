/*
 * Edits the connection settings kept in the shared TData record and sets up the connection.
 * FormShow fills the fields from the record and shows only the rows that the chosen interface
 * uses. Button1Click closes any open connection, copies the fields back into the record and into
 * DriverParams for the interface, and then calls SetUpConnection, whose progress texts go to
 * status panel 0. A rejected field stops the set-up with its reason shown.
 */
#include "ui/ConnectionWindowLogic.h"

#include <algorithm>

#include "comm/ConnectionSetup.h"
#include "core/NumberText.h"

namespace zk {
namespace {

constexpr const char* kTextUnknownInterface = "Neznámý typ rozhraní";
constexpr const char* kTextBadIpAddress = "Neplatná IP adresa";
constexpr const char* kTextBadUdpPort = "Neplatný UDP port";
constexpr const char* kTextBadUdpTimeout = "Neplatný UDP timeout";

constexpr const char* kCaptionComPort = "Číslo portu COMx";
constexpr const char* kCaptionIsaBase = "Bázová adresa ZK-9040";
constexpr const char* kCaptionIpAddress = "IP adresa";
constexpr const char* kCaptionEuart = "Řadič EUART";
constexpr const char* kCaptionUdpPort = "UDP port";
constexpr const char* kCaptionParity = "Parita";

// The interface list holds the kinds in their order; no selection (-1) is no
// kind at all (255).
InterfaceKind KindAtListPosition(int position) { return static_cast<InterfaceKind>(position); }

// Position of a value in a list of `count` items; -1 (no item) outside it.
int ListPosition(long long value, int count) {
    // The bounds are inclusive of 0 and exclusive of count: for count 3, a value of 3 gives -1 and
    // a value of 2 gives 2.
    return value >= 0 && value < count ? static_cast<int>(value) : -1;
}

}  // namespace

ConnectionWindowLogic::ConnectionWindowLogic(WindowHost& host, TData* data)
    : WindowLogic(host, data) {
    ConnectionWindowState& s = state_;
    s.Caption = " Připojení modulu";
    s.Label5Caption = "Komunikační rozhraní";
    // The order of these items must follow the InterfaceKind values, because KindAtListPosition
    // casts the list position straight to a kind.
    s.ComboBox2Items = {
        "Standardní COMx   (protokol Trelbus-2)",
        "ISA karta ZK-9040   (protokol Trelbus-2)",
        "PCI karta ZK-9030   (protokol Trelbus-2)",
        "USB konvertor ZK-9020   (protokol Trelbus-2)",
        "LAN konvertor ZK-9010   (protokol Trelbus-2)",
        "Standardní COMx   (protokol Modbus RTU)",
        "PCI karta ZK-9050U   (protokol Trelbus-2)",
    };
    s.ComboBox4Items = {"EUART1", "EUART2", "EUART3", "EUART4"};
    s.RadioButton1Caption = "IPv4";
    s.RadioButton2Caption = "IPv6";
    s.ComboBox3Items = {"sudá", "lichá", "žádná"};
    s.Label7Caption = "UDP timeout";
    s.Label1Caption = "Adresa připojeného modulu";
    s.Label2Caption = "Komunikační rychlost";
    s.ComboBox1Items.clear();
    // One item per entry of kBaudCodeSpeeds, in the same order, so that IndexFromBaud can select
    // it.
    for (std::uint32_t baud : kBaudCodeSpeeds)
        s.ComboBox1Items.push_back(std::to_string(baud) + " Bd");
    s.Label4Caption = "Status připojení";
    s.Button1Caption = "Inicializace připojení";
    s.Button2Caption = "Cancel";
}

void ConnectionWindowLogic::ShowPanel1(const std::string& text) {
    // The text is kept both in state_ and in status panel 0.
    state_.Panel1Text = text;
    host_.ShowStatus(0, text);
}

void ConnectionWindowLogic::FormShow() {
    Handle([&](TData& d) {
        state_.Edit1Text = std::to_string(d.ModuleAddress);
        state_.ComboBox1Index = IndexFromBaud(d.BaudRate);
        // The record's interface type is cut to its low three bits and written back. For example,
        // 9 becomes 1, and 7 is past the seven items and gives no selection.
        d.InterfaceType = static_cast<InterfaceKind>(d.InterfaceType & 7);
        state_.ComboBox2Index =
            ListPosition(d.InterfaceType, static_cast<int>(state_.ComboBox2Items.size()));
        state_.ComboBox3Index =
            ListPosition(d.Parity, static_cast<int>(state_.ComboBox3Items.size()));
        // IPv4 is always checked; TakeLanParameters sets IpVersion to 4 whatever the buttons show.
        state_.RadioButton1Checked = true;
        ShowRowsFor(d, d.InterfaceType);
        ShowPanel1(d.ConnectionStatusText);
    });
}

void ConnectionWindowLogic::ComboBox2Change() {
    Handle([&](TData& d) { ShowRowsFor(d, KindAtListPosition(state_.ComboBox2Index)); });
}

// Rows 2-4 for the interface, filled afresh from the record.
void ConnectionWindowLogic::ShowRowsFor(const TData& d, InterfaceKind kind) {
    ConnectionWindowState& s = state_;
    s.Label3Visible = s.Edit2Visible = s.ComboBox4Visible = false;
    s.Label6Visible = s.Edit3Visible = s.ComboBox3Visible = false;
    s.Label7Visible = s.Edit4Visible = false;
    s.RadioButton1Visible = s.RadioButton2Visible = false;

    s.Edit2Text.clear();
    s.Edit3Text = std::to_string(d.UdpPort);
    s.Edit4Text = std::to_string(d.UdpTimeout);
    s.ComboBox4Index = ListPosition(d.EuartController, static_cast<int>(s.ComboBox4Items.size()));

    switch (kind) {
        case ikCom:
        case ikModbusCom:
            s.Label3Caption = kCaptionComPort;
            s.Label3Visible = s.Edit2Visible = true;
            s.Edit2Text = std::to_string(d.ComPort);
            if (kind == ikModbusCom) {
                s.Label6Caption = kCaptionParity;
                s.Label6Visible = s.ComboBox3Visible = true;
            }
            break;
        case ikIsaCard:
            s.Label3Caption = kCaptionIsaBase;
            s.Label3Visible = s.Edit2Visible = true;
            s.Edit2Text = IsaBaseText(d.IsaBaseAddress);
            break;
        case ikLanConverter:
            s.Label3Caption = kCaptionIpAddress;
            s.Label3Visible = s.Edit2Visible = true;
            s.Edit2Text = d.IpAddress;
            s.Label6Caption = kCaptionUdpPort;
            s.Label6Visible = s.Edit3Visible = true;
            s.Label7Visible = s.Edit4Visible = true;
            break;
        case ikPciEuartCard:
            s.Label3Caption = kCaptionEuart;
            s.Label3Visible = s.ComboBox4Visible = true;
            break;
        default:  // PCI card, USB converter, no interface: no parameters
            break;
    }
}

void ConnectionWindowLogic::Button2Click() {
    HandlerGuard guard(*this);
    RequestClose();
}

void ConnectionWindowLogic::Button1Click() {
    Handle([&](TData& d) {
        std::uint32_t handle = d.DriverHandle;

        // An open connection is closed first, so a set-up that fails below leaves the module
        // disconnected.
        if (ConnectionUsable(d)) CloseConnection(d, handle);
        ShowPanel1(kConnectingText);

        // Text that is not a number gives address 0. The value is shown back as it will be used,
        // after LowByteOf.
        const std::uint8_t address = LowByteOf(IntegerOr(state_.Edit1Text, 0));
        state_.Edit1Text = std::to_string(address);

        const int speed = state_.ComboBox1Index;
        const InterfaceKind kind = KindAtListPosition(state_.ComboBox2Index);
        const int parity = state_.ComboBox3Index;
        const int euart = state_.ComboBox4Index;

        d.InterfaceType = kind;
        // Cleared so that slots set for another interface kind do not carry over.
        d.DriverParams.fill(0);
        if (!TakeInterfaceParameters(d, kind, euart)) return;
        SetUpConnection(d, handle, {address, speed, parity, {}},
                        [this](const std::string& text) { ShowPanel1(text); });
    });
}

// Reads the chosen interface's fields into the record and the parameter
// block; false (with the reason shown) when the set-up cannot go on.
bool ConnectionWindowLogic::TakeInterfaceParameters(TData& d, InterfaceKind kind, int euart) {
    switch (kind) {
        case ikCom:
        case ikModbusCom: {
            // A COM port that is not a number defaults to 1. The field shows the LowWordOf value,
            // while the record keeps only LowByteOf.
            const std::int32_t port = IntegerOr(state_.Edit2Text, 1);
            state_.Edit2Text = std::to_string(LowWordOf(port));
            d.ComPort = LowByteOf(port);
            d.DriverParams[0] = LowWordOf(port);
            return true;
        }
        case ikIsaCard: {
            const std::uint16_t base = IsaBaseFromText(state_.Edit2Text);
            state_.Edit2Text = IsaBaseText(base);
            d.IsaBaseAddress = base;
            d.DriverParams[0] = base;
            return true;
        }
        case ikPciCard:
        case ikUsbConverter:
            return true;
        case ikLanConverter:
            return TakeLanParameters(d);
        case ikPciEuartCard:
            d.EuartController = euart;
            // Slot 3 holds the EUART controller index, which can be -1 when nothing is selected.
            d.DriverParams[3] = static_cast<std::uint32_t>(euart);
            return true;
        // Reached for no selection (-1) or any unknown kind, and stops the set-up.
        default:
            ShowPanel1(kTextUnknownInterface);
            return false;
    }
}

bool ConnectionWindowLogic::TakeLanParameters(TData& d) {
    // Only an empty address is rejected here.
    if (state_.Edit2Text.empty()) {
        ShowPanel1(kTextBadIpAddress);
        return false;
    }
    // The address is stored before the port and the timeout are checked, so the record keeps it
    // even when a later check fails.
    d.IpAddress = state_.Edit2Text;
    const auto port = ParseUdpField(state_.Edit3Text);
    if (!port) {
        ShowPanel1(kTextBadUdpPort);
        return false;
    }
    d.UdpPort = *port;
    const auto timeout = ParseUdpField(state_.Edit4Text);
    if (!timeout) {
        ShowPanel1(kTextBadUdpTimeout);
        return false;
    }
    // A timeout below kMinUdpTimeoutMs is raised to that minimum, not rejected.
    d.UdpTimeout = std::max<std::uint32_t>(*timeout, kMinUdpTimeoutMs);
    d.IpVersion = 4;
    // Slot 0 stays 0: the address text travels to Init as its own argument.
    d.DriverParams[1] = d.UdpPort;
    d.DriverParams[2] = d.UdpTimeout;
    d.DriverParams[3] = static_cast<std::uint32_t>(d.IpVersion);
    return true;
}

}  // namespace zk

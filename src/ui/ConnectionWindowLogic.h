#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/InterfaceKind.h"
#include "ui/WindowLogic.h"

namespace zk {

// What the connection window shows. The view renders it after every handler
// and writes the user's edits and list choices back into it. A list position
// of -1 selects no item.
struct ConnectionWindowState {
    std::string Caption;

    std::string Label5Caption;  // row 1: interface
    std::vector<std::string> ComboBox2Items;
    int ComboBox2Index = -1;

    std::string Label3Caption;  // row 2: COM port, ISA base, IP address or EUART
    bool Label3Visible = false;
    std::string Edit2Text;
    bool Edit2Visible = false;
    std::vector<std::string> ComboBox4Items;
    int ComboBox4Index = -1;
    bool ComboBox4Visible = false;
    std::string RadioButton1Caption;
    std::string RadioButton2Caption;
    bool RadioButton1Checked = true;
    bool RadioButton1Visible = false;
    bool RadioButton2Visible = false;

    std::string Label6Caption;  // row 3: UDP port or parity
    bool Label6Visible = false;
    std::string Edit3Text;
    bool Edit3Visible = false;
    std::vector<std::string> ComboBox3Items;
    int ComboBox3Index = -1;
    bool ComboBox3Visible = false;

    std::string Label7Caption;  // row 4: UDP time-out
    bool Label7Visible = false;
    std::string Edit4Text;
    bool Edit4Visible = false;

    std::string Label1Caption;  // row 5: module address
    std::string Edit1Text;

    std::string Label2Caption;  // row 6: speed
    std::vector<std::string> ComboBox1Items;
    int ComboBox1Index = -1;

    std::string Label4Caption;  // row 7: status
    std::string Panel1Text;

    std::string Button1Caption;
    std::string Button2Caption;
};

// The connection window (TFormPripojeni): choice of interface and line
// parameters, and the connection set-up. Status panel 0 is Panel1.
class ConnectionWindowLogic : public WindowLogic {
public:
    ConnectionWindowLogic(WindowHost& host, TData* data);

    const ConnectionWindowState& State() const { return state_; }
    // The view's way to store what the user typed or chose.
    ConnectionWindowState& Input() { return state_; }

    void FormShow();
    void ComboBox2Change();
    // The connection set-up.
    void Button1Click();
    // Closes the window; the connection stays as it is.
    void Button2Click();

private:
    void ShowPanel1(const std::string& text);
    void ShowRowsFor(const TData& d, InterfaceKind kind);
    bool TakeInterfaceParameters(TData& d, InterfaceKind kind, int euart);
    bool TakeLanParameters(TData& d);

    ConnectionWindowState state_;
};

}  // namespace zk

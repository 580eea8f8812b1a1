/*
 * Declares a range-checked integer parse and the address and speed settings window. Its state
 * holds the captions, the address text and the selected list position, and the logic moves a
 * module configuration image into that state and back, returning a message when a field cannot be
 * taken.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/SettingsWindowLogic.h"

namespace zk {

// An integer text (the rules of the input fields) within low..high.
std::optional<std::int32_t> ParseByteInRange(std::string_view text, std::int32_t low = 0,
                                             std::int32_t high = 255);

struct AddressBaudWindowState {
    std::string Caption = "Nastavení komunikační adresy a rychlosti";
    std::string Label1Caption = "Adresa modulu  (0-255)";
    std::string Edit1Text;
    std::string Label2Caption = "Komunikační rychlost";
    std::vector<std::string> ComboBox1Items;  // "2400 Bd" ... "115200 Bd": BaudCode = position + 2
    // Default position 2; the constructor fills the items, and ZapisOkno sets -1 for a code the
    // list lacks.
    int ComboBox1Index = 2;                   // -1: nothing selected
    std::string Button1Caption = "Zapsat";
    std::string Button2Caption = "Přečíst";
    std::string Button3Caption = "Ok";
    std::string Button4Caption = "Cancel";
};

// The address and speed window (TForm12): configuration cells 63 and 62.
class AddressBaudWindowLogic : public SettingsWindowLogic {
public:
    static constexpr const char* kAddressMessage = "Adresa modulu musí být v rozsahu 0-255.";
    static constexpr const char* kBaudMessage =
        "Komunikační rychlost musí být v rozsahu 600Bd-115200Bd.";

    AddressBaudWindowLogic(WindowHost& host, TData* data);

    const AddressBaudWindowState& State() const { return state_; }
    // Writable state, where the user's edits land before ControlsToImage reads them.
    AddressBaudWindowState& Input() { return state_; }

private:
    void ZapisOkno(const ModuleConfigImage& image) override;
    std::string ControlsToImage(ModuleConfigImage& image) override;

    AddressBaudWindowState state_;
};

}  // namespace zk

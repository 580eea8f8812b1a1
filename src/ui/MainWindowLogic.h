#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/MainWindowHost.h"
#include "ui/WindowLogic.h"

namespace zk {

struct MenuItemState {
    std::string Caption;
    bool Enabled = true;
};

// What the main window shows.
struct MainWindowState {
    std::string Caption;
    MenuItemState Pipojen1;
    MenuItemState Servis1;  // the field-service tools
    MenuItemState VyhledaniModulu1;
    MenuItemState ZalohaKonfigurace1;
    MenuItemState ProtokolKalibrace1;
    MenuItemState Komunikace1;  // the traffic monitor
    MenuItemState PrubehHodnot1;
    MenuItemState Nastaven1;
    MenuItemState AdresaRychlost1;
    MenuItemState NastavAIN1;
    MenuItemState NastavDIO1;
    MenuItemState Kalibracevstup1;
    MenuItemState Okamithodnoty1;
    MenuItemState OkamAIN2;
    MenuItemState OkamCNT;
    MenuItemState OkamDIN2;
    MenuItemState OkamDOUT1;
    MenuItemState Statusregistr1;
    MenuItemState Konec2;
    std::array<std::string, 4> StatusPanels;  // StatusBar1
};

// The main window (TForm1): owns the record for the whole run, opens every
// other window from its menu and shows the connected module.
class MainWindowLogic : public WindowLogic {
public:
    // Creates the record; returns null when it cannot.
    using DataFactory = std::function<std::unique_ptr<TData>()>;

    explicit MainWindowLogic(MainWindowHost& host, DataFactory makeData = {});
    ~MainWindowLogic() override;

    const MainWindowState& State() const { return state_; }
    // Null when the record could not be created, and after FormClose.
    TData* Data() const { return data_.get(); }

    void FormCreate();
    // Saves the settings (a failure is shown to the user), ends the connection
    // and releases the record; does nothing the second time.
    void FormClose();
    // The view's close event: true when the window may close now (FormClose
    // has then run); false while a handler runs (the host closes the window
    // when it has ended).
    bool CloseQuery();

    void Pipojen1Click();
    void VyhledaniModulu1Click();
    void ZalohaKonfigurace1Click();
    void ProtokolKalibrace1Click();
    void Komunikace1Click();
    void PrubehHodnot1Click();
    void AdresaRychlost1Click();
    void NastavAIN1Click();
    void NastavDIO1Click();
    void Kalibracevstup1Click();
    void OkamAIN2Click();
    void OkamCNTClick();
    void OkamDIN2Click();
    void OkamDOUT1Click();
    void Statusregistr1Click();
    void Konec2Click();

private:
    struct MenuEntry {
        MenuItemState* Item;
        MenuItemState* Menu;  // null for an item of the menu bar
        MenuWindow Window;
    };
    std::vector<MenuEntry> MenuEntries();
    // "Okamžité hodnoty / Analogové vstupy": whose exchanges they are.
    std::string CallerName(MenuWindow window);
    void OpenWindow(MenuWindow window);
    void ShowPanel(int panel, const std::string& text);
    void ShowConnection(const TData& d);

    MainWindowHost& mainHost_;
    DataFactory makeData_;
    std::unique_ptr<TData> data_;
    MainWindowState state_;
};

}  // namespace zk

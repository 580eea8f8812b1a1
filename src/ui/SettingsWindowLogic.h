#pragma once

#include <span>
#include <string>

#include "config/ConfigTransfer.h"
#include "ui/WindowLogic.h"

namespace zk {

// What the three settings windows share: the working copy of the
// configuration image, the four buttons and the transfers of the window's
// list, with progress in the one status panel.
class SettingsWindowLogic : public WindowLogic, private TransferHost {
public:
    void FormShow();
    // "Zapsat": controls to image, then the image to the module.
    void Button1Click();
    // "Přečíst": the module to the image, then to the controls.
    void Button2Click();
    // "Ok": controls to image; stored in the record when they are valid; closes.
    void Button3Click();
    // "Cancel": closes.
    void Button4Click();

    const ModuleConfigImage& WorkingImage() const { return image_; }

protected:
    SettingsWindowLogic(WindowHost& host, TData* data, std::span<const ConfigTransferItem> list);

    // Window-specific preparation at each showing, before the image is shown.
    virtual void PrepareShow(const TData& /*data*/) {}
    // Shows the image in the controls.
    virtual void ZapisOkno(const ModuleConfigImage& image) = 0;
    // Copies the controls into the image; the message is empty when they are
    // valid.
    virtual std::string ControlsToImage(ModuleConfigImage& image) = 0;

    // ControlsToImage, with the status line set to one blank and the message.
    std::string PrectiOkno(ModuleConfigImage& image);
    void PrectiData(const TData& data, ModuleConfigImage& image);
    void ZapisData(const TData& data, ModuleConfigImage& image);

    ModuleConfigImage image_;

private:
    void ShowTransferStatus(const std::string& text) override { ShowStatusLine(text); }
    void ProcessPendingEvents() override { host_.ProcessPendingEvents(); }
    void Sleep(unsigned milliseconds) override { host_.Sleep(milliseconds); }

    std::span<const ConfigTransferItem> list_;
};

}  // namespace zk

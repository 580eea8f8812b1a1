/*
 * Implements the flow the settings windows share, on the working copy image_. FormShow copies the
 * record's ConfigImage, calls the subclass's PrepareShow, then shows the image with ZapisOkno. The
 * buttons move image_ between the controls, the module and the record. ReadConfiguration and
 * WriteConfiguration transfer the list_ items and report progress back through this class as
 * TransferHost.
 */
#include "ui/SettingsWindowLogic.h"

namespace zk {

SettingsWindowLogic::SettingsWindowLogic(WindowHost& host, TData* data,
                                         std::span<const ConfigTransferItem> list)
    : WindowLogic(host, data), list_(list) {}

std::string SettingsWindowLogic::PrectiOkno(ModuleConfigImage& image) {
    const std::string message = ControlsToImage(image);
    ShowStatusLine(" " + message);
    return message;
}

void SettingsWindowLogic::PrectiData(const TData& data, ModuleConfigImage& image) {
    ReadConfiguration(&data, Link(), list_, image, *this);
}

void SettingsWindowLogic::ZapisData(const TData& data, ModuleConfigImage& image) {
    WriteConfiguration(&data, Link(), list_, image, *this);
}

void SettingsWindowLogic::FormShow() {
    Handle([&](TData& data) {
        image_ = data.ConfigImage;
        PrepareShow(data);
        ZapisOkno(image_);
        ShowStatusLine(" ");
    });
}

void SettingsWindowLogic::Button1Click() {
    HandleConnected([&](TData& data) {
        // The module is written only when ControlsToImage returns an empty message; otherwise that
        // message stays on the status line.
        if (PrectiOkno(image_).empty()) ZapisData(data, image_);
    });
}

void SettingsWindowLogic::Button2Click() {
    HandleConnected([&](TData& data) {
        PrectiData(data, image_);
        ZapisOkno(image_);
    });
}

void SettingsWindowLogic::Button3Click() {
    Handle([&](TData& data) {
        // Invalid controls leave the record's ConfigImage unchanged, but the window closes either
        // way.
        if (PrectiOkno(image_).empty()) data.ConfigImage = image_;
        RequestClose();
    });
}

void SettingsWindowLogic::Button4Click() {
    HandlerGuard guard(*this);
    RequestClose();
}

}  // namespace zk

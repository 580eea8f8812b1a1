#include "ui/SettingsWindowLogic.h"

namespace zk {

SettingsWindowLogic::SettingsWindowLogic(WindowHost& host, TData* data,
                                         std::span<const ConfigTransferItem> list)
    : WindowLogic(host, data), list_(list) {}

void SettingsWindowLogic::ShowStatusLine(const std::string& text) {
    status_ = text;
    host_.ShowStatus(0, text);
}

bool SettingsWindowLogic::ConnectionOrMessage() {
    if (ConnectionUsable(*data_)) return true;
    ShowStatusLine(kNoConnectionText);
    return false;
}

std::string SettingsWindowLogic::PrectiOkno(ModuleConfigImage& image) {
    const std::string message = ControlsToImage(image);
    ShowStatusLine(" " + message);
    return message;
}

void SettingsWindowLogic::PrectiData(ModuleConfigImage& image) {
    ReadConfiguration(data_, Link(), list_, image, *this);
}

void SettingsWindowLogic::ZapisData(ModuleConfigImage& image) {
    WriteConfiguration(data_, Link(), list_, image, *this);
}

void SettingsWindowLogic::FormShow() {
    HandlerGuard guard(*this);
    if (data_ == nullptr) return;
    image_ = data_->ConfigImage;
    PrepareShow();
    ZapisOkno(image_);
    ShowStatusLine(" ");
}

void SettingsWindowLogic::Button1Click() {
    HandlerGuard guard(*this);
    if (data_ == nullptr || !ConnectionOrMessage()) return;
    if (!PrectiOkno(image_).empty()) return;
    ZapisData(image_);
}

void SettingsWindowLogic::Button2Click() {
    HandlerGuard guard(*this);
    if (data_ == nullptr || !ConnectionOrMessage()) return;
    PrectiData(image_);
    ZapisOkno(image_);
}

void SettingsWindowLogic::Button3Click() {
    HandlerGuard guard(*this);
    if (data_ == nullptr) return;
    if (PrectiOkno(image_).empty()) data_->ConfigImage = image_;
    RequestClose();
}

void SettingsWindowLogic::Button4Click() {
    HandlerGuard guard(*this);
    RequestClose();
}

}  // namespace zk

/*
 * Maps the three module models to their names and numbers and back, and tells which analog inputs
 * of each model measure current. The number comes from the name with its first three characters
 * dropped, so both lookups rest on ModelName alone.
 */
#include "protocol/ModuleModel.h"

namespace zk {

std::string_view ModelName(ModuleModel model) {
    switch (model) {
        case ModuleModel::ZK4410:
            return "ZK-4410";
        case ModuleModel::ZK4411:
            return "ZK-4411";
        case ModuleModel::ZK4412:
            return "ZK-4412";
    }
    return {};
}

// "ZK-4411" gives "4411".
std::string_view ModelNumber(ModuleModel model) { return ModelName(model).substr(3); }

std::optional<ModuleModel> ModelOfNumberOrName(std::string_view text) {
    for (ModuleModel model : kModuleModels)
        if (text == ModelNumber(model) || text == ModelName(model)) return model;
    return std::nullopt;
}

std::optional<ModuleModel> ModelOfModuleName(std::string_view moduleName) {
    // Only the first seven characters count, so "ZK-4411 rev B" matches ZK-4411. A shorter text
    // stays whole and matches nothing.
    const std::string_view head = moduleName.substr(0, kModelNameLength);
    for (ModuleModel model : kModuleModels)
        if (head == ModelName(model)) return model;
    return std::nullopt;
}

bool IsCurrentInput(ModuleModel model, unsigned input) {
    switch (model) {
        case ModuleModel::ZK4410:
            return false;
        case ModuleModel::ZK4411:
            // On ZK-4411, inputs 6 to 11 are current inputs and inputs 0 to 5 are voltage inputs.
            return input >= 6;
        case ModuleModel::ZK4412:
            return true;
    }
    return false;
}

}  // namespace zk

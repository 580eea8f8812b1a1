#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace zk {

// The three module models; they differ only in the kind of their analog inputs.
enum class ModuleModel { ZK4410, ZK4411, ZK4412 };

inline constexpr std::array<ModuleModel, 3> kModuleModels{ModuleModel::ZK4410, ModuleModel::ZK4411,
                                                          ModuleModel::ZK4412};

// Length of the model name at the start of the module's type text.
inline constexpr std::size_t kModelNameLength = 7;

// "ZK-4410", "ZK-4411", "ZK-4412".
std::string_view ModelName(ModuleModel model);

// "4410", "4411", "4412": the name without its "ZK-".
std::string_view ModelNumber(ModuleModel model);

// The model of a number ("4411") or a name ("ZK-4411"); empty for any other text.
std::optional<ModuleModel> ModelOfNumberOrName(std::string_view text);

// The model whose name the identification text begins with (compared
// exactly); empty for any other text, also an empty one.
std::optional<ModuleModel> ModelOfModuleName(std::string_view moduleName);

// True when analog input `input` (0-11) of the model measures current:
// ZK-4410 none, ZK-4411 AIN6-AIN11, ZK-4412 all.
bool IsCurrentInput(ModuleModel model, unsigned input);

}  // namespace zk

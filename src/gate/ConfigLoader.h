#pragma once

#include <string>
#include <string_view>

#include "gate/GatewayConfig.h"

namespace zk::gate {

// Why a configuration was refused: where (line 0: the file as a whole) and
// the reason.
struct ConfigError {
    std::string File;
    int Line = 0;
    std::string Reason;

    // "file:line: reason"
    std::string Text() const;
};

// Reads and checks a gateway configuration file (TOML) and the broker
// password from the file it names. File names in it are relative to its
// folder. Nothing is taken from a file with any error in it.
bool LoadGatewayConfig(const std::string& path, GatewayConfig& config, ConfigError& error);

// The same from text; `path` names it in errors and gives the folder.
bool ParseGatewayConfig(std::string_view text, const std::string& path, GatewayConfig& config,
                        ConfigError& error);

// A name that can stand as one topic level: 1-64 of A-Z, a-z, 0-9, "-", "_".
bool IsTopicName(std::string_view name);

}  // namespace zk::gate

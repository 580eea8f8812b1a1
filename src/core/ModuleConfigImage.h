#pragma once

#include <array>
#include <cstdint>

namespace zk {

// The program's copy of the module configuration cells the settings windows edit.
struct ModuleConfigImage {
    std::uint8_t Address = 1;
    std::uint8_t BaudCode = 4;
    std::array<std::uint8_t, 12> InputRange{};
    std::array<std::uint8_t, 4> DinNegation{255, 255, 255, 255};
    std::array<std::uint8_t, 4> DoutNegation{255, 255, 255, 255};
    std::array<std::uint8_t, 4> DoutInitialState{};

    friend bool operator==(const ModuleConfigImage&, const ModuleConfigImage&) = default;
};

ModuleConfigImage DefaultConfigImage();

}  // namespace zk

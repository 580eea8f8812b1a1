/*
 * Maps a model to its type-text name and to whether a given analog input measures current, and a
 * baud code to its speed; a model outside the switch falls back to the ZK-4411 name and to no
 * current input.
 */
#include "ModelInfo.h"

#include <array>

namespace zksim {

std::string ModelName(Model model) {
    switch (model) {
        case Model::ZK4410: return "ZK-4410";
        case Model::ZK4411: return "ZK-4411";
        case Model::ZK4412: return "ZK-4412";
    }
    return "ZK-4411";
}

bool IsCurrentInput(Model model, unsigned input) {
    switch (model) {
        case Model::ZK4410: return false;
        case Model::ZK4411: return input >= 6;
        case Model::ZK4412: return true;
    }
    return false;
}

unsigned BaudOfCode(unsigned baudCode) {
    constexpr std::array<unsigned, 9> kBauds{600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    return baudCode < kBauds.size() ? kBauds[baudCode] : 0;
}

}  // namespace zksim

/*
 * Maps interface kinds and parity words to and from the names a technician types, by lookup in two
 * fixed tables. The interface table is indexed by kind, so its order must follow the kind
 * numbering. The parity table pairs each accepted spelling with its list position.
 */
#include "comm/InterfaceNames.h"

#include <array>
#include <utility>

#include "protocol/InterfaceKind.h"

namespace zk {
namespace {

constexpr std::array<std::string_view, kInterfaceKindCount> kInterfaceNames{
    "com", "isa", "pci", "usb", "lan", "modbus", "euart"};

constexpr std::array<std::pair<std::string_view, int>, 9> kParityNames{{{"suda", 0},
                                                                        {"sudá", 0},
                                                                        {"even", 0},
                                                                        {"licha", 1},
                                                                        {"lichá", 1},
                                                                        {"odd", 1},
                                                                        {"zadna", 2},
                                                                        {"žádná", 2},
                                                                        {"none", 2}}};

}  // namespace

std::string_view InterfaceName(InterfaceKind kind) {
    // The kind is checked before indexing, so a kind outside the table gives an empty view instead
    // of reading past the array.
    return IsInterfaceKind(kind) ? kInterfaceNames[kind] : std::string_view{};
}

std::optional<InterfaceKind> InterfaceKindOfName(std::string_view name) {
    // A name matches either its table text or the single digit '0' plus the kind, so "4" and "lan"
    // give the same kind.
    for (const InterfaceKind kind : kInterfaceKinds)
        if (name == kInterfaceNames[kind] ||
            (name.size() == 1 && name[0] == static_cast<char>('0' + kind)))
            return kind;
    return std::nullopt;
}

std::optional<int> ParityIndexOfName(std::string_view name) {
    // Comparison is exact and byte for byte: "Even" or "EVEN" finds nothing and gives nullopt.
    for (const auto& [text, index] : kParityNames)
        if (name == text) return index;
    return std::nullopt;
}

}  // namespace zk

#include "protocol/ValueCodecs.h"

namespace zk {

double DecodeScaledValue(std::uint8_t low, std::uint8_t middle, std::uint8_t high,
                         std::uint8_t exponent) {
    double value = (high & 0x7F) * 65536.0 + middle * 256.0 + low;
    if ((high & 0x80) != 0) value = -value;
    // Divided step by step, as the module's own firmware does.
    for (int k = exponent & 0x7F; k > 0; --k) value /= 10.0;
    return value;
}

}  // namespace zk

/*
 * Resets a record to its member defaults, then stores the default configuration image.
 */
#include "core/TData.h"

namespace zk {

ModuleConfigImage DefaultConfigImage() { return ModuleConfigImage{}; }

void SetDefaults(TData* data) {
    if (data == nullptr) return;
    *data = TData{};
    data->ConfigImage = DefaultConfigImage();
}

}  // namespace zk

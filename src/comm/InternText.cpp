#include "comm/InternText.h"

#include <mutex>
#include <set>
#include <string>

namespace zk {

const char* InternText(std::string_view text) {
    if (text.empty()) return "";
    static std::mutex mutex;
    // Never destroyed: records anywhere may point into it until the end.
    static auto* texts = new std::set<std::string, std::less<>>;
    const std::lock_guard lock(mutex);
    auto found = texts->find(text);
    if (found == texts->end()) found = texts->emplace(text).first;
    return found->c_str();
}

}  // namespace zk

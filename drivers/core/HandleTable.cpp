#include "HandleTable.h"

#include <map>

namespace zkdrv::handles {
namespace {

struct Table {
    std::mutex lock;
    std::map<std::uint32_t, std::shared_ptr<OpenChannel>> open;
    std::uint32_t last = 0;
};

Table& TheTable() {
    static Table table;
    return table;
}

}  // namespace

std::uint32_t Add(std::unique_ptr<Channel> channel) {
    Table& table = TheTable();
    std::lock_guard guard(table.lock);
    if (table.open.size() >= kMaxOpen) return 0;
    do {
        ++table.last;
    } while (table.last == 0 || table.open.contains(table.last));
    table.open.emplace(table.last, std::make_shared<OpenChannel>(std::move(channel)));
    return table.last;
}

std::shared_ptr<OpenChannel> Find(std::uint32_t handle) {
    Table& table = TheTable();
    std::lock_guard guard(table.lock);
    const auto found = table.open.find(handle);
    return found == table.open.end() ? nullptr : found->second;
}

bool Remove(std::uint32_t handle) {
    std::shared_ptr<OpenChannel> removed;
    Table& table = TheTable();
    {
        std::lock_guard guard(table.lock);
        const auto found = table.open.find(handle);
        if (found == table.open.end()) return false;
        removed = std::move(found->second);
        table.open.erase(found);
    }
    // An exchange still running on another thread finishes before the close.
    std::lock_guard busy(removed->lock);
    removed->channel.reset();
    return true;
}

}  // namespace zkdrv::handles

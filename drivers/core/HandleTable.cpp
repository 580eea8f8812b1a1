/*
 * Keeps the process-wide map from handle numbers to shared OpenChannel records under one mutex.
 * Add issues rising numbers. Find hands out a shared pointer, so the record stays alive after the
 * table lock is released. Remove takes the record out of the map, then closes its channel under
 * the record's own lock.
 */
#include "HandleTable.h"

#include <map>

namespace zkdrv::handles {
namespace {

struct Table {
    std::mutex Lock;
    std::map<std::uint32_t, std::shared_ptr<OpenChannel>> Open;
    // Numbers keep climbing, so a freed handle comes back only after the counter wraps.
    std::uint32_t Last = 0;
};

Table& TheTable() {
    // A function-local static is created on first use, and C++ makes that thread-safe.
    static Table table;
    return table;
}

}  // namespace

std::uint32_t Add(std::unique_ptr<Channel> channel) {
    Table& table = TheTable();
    std::lock_guard guard(table.Lock);
    if (table.Open.size() >= kMaxOpen) return 0;
    // The loop skips 0 after a wrap and any number still open. With at most 64 entries it ends
    // within 65 steps.
    do {
        ++table.Last;
    } while (table.Last == 0 || table.Open.contains(table.Last));
    table.Open.emplace(table.Last, std::make_shared<OpenChannel>(std::move(channel)));
    return table.Last;
}

std::shared_ptr<OpenChannel> Find(std::uint32_t handle) {
    Table& table = TheTable();
    std::lock_guard guard(table.Lock);
    const auto found = table.Open.find(handle);
    return found == table.Open.end() ? nullptr : found->second;
}

bool Remove(std::uint32_t handle) {
    std::shared_ptr<OpenChannel> removed;
    Table& table = TheTable();
    {
        std::lock_guard guard(table.Lock);
        const auto found = table.Open.find(handle);
        if (found == table.Open.end()) return false;
        // The channel is closed outside the table lock, so waiting on a running exchange does not
        // block lookups of other handles.
        removed = std::move(found->second);
        table.Open.erase(found);
    }
    // An exchange still running on another thread finishes before the close.
    std::lock_guard busy(removed->Lock);
    removed->Channel.reset();
    return true;
}

}  // namespace zkdrv::handles

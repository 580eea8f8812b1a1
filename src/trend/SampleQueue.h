#pragma once

#include <mutex>
#include <vector>

#include "trend/TrendSampler.h"

namespace zk {

// Rows handed from the sampling thread to another one (the window's), which
// takes them when it is ready.
class SampleQueue : public SampleSink {
public:
    void Accept(const SampleRow& row) override {
        std::lock_guard lock(mutex_);
        rows_.push_back(row);
    }
    // Every row queued since the last call, oldest first.
    std::vector<SampleRow> Take() {
        std::vector<SampleRow> taken;
        std::lock_guard lock(mutex_);
        taken.swap(rows_);
        return taken;
    }

private:
    std::mutex mutex_;
    std::vector<SampleRow> rows_;
};

// A sink that can be plugged in and out while sampling runs (a log started
// and stopped by the user).
class SinkSocket : public SampleSink {
public:
    void Accept(const SampleRow& row) override {
        std::lock_guard lock(mutex_);
        if (sink_ != nullptr) sink_->Accept(row);
    }
    // After Plug(nullptr) returns, the old sink gets no further row.
    void Plug(SampleSink* sink) {
        std::lock_guard lock(mutex_);
        sink_ = sink;
    }

private:
    std::mutex mutex_;
    SampleSink* sink_ = nullptr;
};

}  // namespace zk

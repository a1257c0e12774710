/*
 * Keeps the newest plot samples in a bounded queue, oldest first, and reports them as JSON. Push
 * wraps a single value into a sample for Add, which numbers it and drops old samples to make room.
 * Serialize leaves the queue as it is, so repeated reads can return the same points, told apart by
 * their ordinals.
 */
#include "diagnostics/control/plot_store.h"

#include <atomic>

namespace zorv::aldrith::diagnostics {
namespace {

// Shared by every store of the process; trivially destructible, so threads may outlive main.
std::atomic<int32_t> g_nextOrdinal{0};

}  // namespace

void PlotStore::Push(const char* name, const double& value, double time) {
    PlotSample sample;
    sample.time = time;
    sample.names[0] = name;
    sample.values[0] = value;
    sample.count = 1;
    Add(std::move(sample));
}

void PlotStore::Add(PlotSample sample) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Taken under the lock so ordinals follow queue order. A sample discarded at capacity 0 still
    // uses one up, so gaps are normal.
    sample.ordinal = g_nextOrdinal.fetch_add(1);
    while (!samples_.empty() && samples_.size() >= capacity_) samples_.pop_front();
    if (capacity_ == 0) return;  // nothing selected: keep nothing
    samples_.push_back(std::move(sample));
}

void PlotStore::SetCapacity(uint32_t capacity) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (capacity == capacity_) return;
    while (samples_.size() > capacity) samples_.pop_front();
    capacity_ = capacity;
}

uint32_t PlotStore::Capacity() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return capacity_;
}

std::size_t PlotStore::Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return samples_.size();
}

void PlotStore::Serialize(nlohmann::json& reply) const {
    std::lock_guard<std::mutex> lock(mutex_);
    nlohmann::json points = nlohmann::json::array();
    for (const PlotSample& sample : samples_) {
        nlohmann::json point = {{"Ordinal", sample.ordinal}, {"Time", sample.time}};
        // Each value's name becomes a key beside "Ordinal" and "Time"; a repeated name keeps the
        // last value.
        for (int i = 0; i < sample.count && i < PlotSample::kMaxValues; ++i) point[sample.names[i]] = sample.values[i];
        points.push_back(std::move(point));
    }
    reply["Points"] = std::move(points);
    reply["Count"] = samples_.size();
}

}  // namespace zorv::aldrith::diagnostics

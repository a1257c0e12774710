#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace zorv::aldrith::diagnostics {

// One decoded frame: up to five named values at the frame's receive time.
struct PlotSample {
    static constexpr int kMaxValues = 5;

    int32_t ordinal = 0;  // process-wide, rising: lets the tool tell new samples from known ones
    double time = 0;      // seconds
    std::array<std::string, kMaxValues> names;
    std::array<double, kMaxValues> values{};
    int32_t count = 0;
};

// The newest samples, at most `capacity` of them, oldest first.
class PlotStore {
public:
    static constexpr uint32_t kInitialCapacity = 50;

    explicit PlotStore(uint32_t capacity = kInitialCapacity) : capacity_(capacity) {}

    // Adds a one-value sample.
    void Push(const char* name, const double& value, double time);
    // Adds a sample (its ordinal is assigned here), dropping the oldest when full.
    void Add(PlotSample sample);
    // A new capacity; the oldest samples beyond it go at once.
    void SetCapacity(uint32_t capacity);
    uint32_t Capacity() const;
    std::size_t Size() const;

    // reply "Points": one object per sample ("Ordinal", "Time" and a member per value), oldest
    // first; reply "Count": how many. The samples stay.
    void Serialize(nlohmann::json& reply) const;

private:
    mutable std::mutex mutex_;
    uint32_t capacity_;
    std::deque<PlotSample> samples_;
};

}  // namespace zorv::aldrith::diagnostics

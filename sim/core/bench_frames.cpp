/*
 * Parses the blank-separated bench names and keeps two maps by arbitration ID, one of frames to
 * repeat and one of watched IDs. SetInput changes both, Advance sends the repeated frames the
 * scheduler reports as due, and OnRobotFrame updates the watches that GetValue reads. Every ID the
 * scheduler reports must be in periodic_, because Advance uses at(), which throws on a missing
 * key. A command is checked in full before it changes a map or sends, so a rejected one has no
 * effect.
 */
#include "sim/core/bench_frames.h"

#include <cmath>
#include <optional>
#include <vector>

#include "protocol/arbitration_id.h"
#include "protocol/error_codes.h"

namespace zorv::aldrith::sim {
namespace {


// Tokens between single blanks; two blanks in a row give an empty token, which no field accepts.
std::vector<std::string_view> Tokens(std::string_view name) {
    std::vector<std::string_view> tokens;
    for (;;) {
        const size_t blank = name.find(' ');
        // Without a blank, substr takes all that is left, so even an empty name yields one token
        // and callers may read tokens[0] unchecked.
        tokens.push_back(name.substr(0, blank));
        if (blank == std::string_view::npos) return tokens;
        name.remove_prefix(blank + 1);
    }
}

std::optional<uint8_t> HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

// An arbitration ID: 1..8 hex digits, at most 29 bits.
std::optional<uint32_t> ParseId(std::string_view text) {
    // Eight digits fill 32 bits exactly, so the shifts below lose nothing before the range check.
    if (text.empty() || text.size() > 8) return std::nullopt;
    uint32_t id = 0;
    for (const char c : text) {
        const auto digit = HexDigit(c);
        if (!digit) return std::nullopt;
        id = (id << 4) | *digit;
    }
    return id <= protocol::arbid::kIdMask ? std::optional<uint32_t>(id) : std::nullopt;
}

// A byte index: 1..3 decimal digits.
std::optional<uint32_t> ParseIndex(std::string_view text) {
    if (text.empty() || text.size() > 3) return std::nullopt;
    uint32_t index = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        index = index * 10 + static_cast<uint32_t>(c - '0');
    }
    return index;
}

// "<name> <id>" with the expected name; the ID or nothing.
std::optional<uint32_t> ParseNameAndId(const std::vector<std::string_view>& tokens, std::string_view name) {
    if (tokens.size() < 2 || tokens[0] != name) return std::nullopt;
    return ParseId(tokens[1]);
}

}  // namespace

int BenchFrames::SetInput(std::string_view name, double value, FrameSink& sink) {
    const auto tokens = Tokens(name);
    if (tokens[0] == "BenchWatch") {
        const auto id = ParseNameAndId(tokens, "BenchWatch");
        // NaN is unequal to 0 and would otherwise start a watch.
        if (!id || tokens.size() != 2 || std::isnan(value)) return error::kInvalidParam;
        if (value == 0) {
            watches_.erase(*id);
        } else {
            // Replacing the whole Watch restarts the count and also forgets the latest frame.
            watches_.insert_or_assign(*id, Watch{});
        }
        return error::kOk;
    }
    // "BenchFrame <id> <data>"; with no data the frame is empty, written with or without its blank.
    const auto id = ParseNameAndId(tokens, "BenchFrame");
    if (!id || tokens.size() > 3) return error::kInvalidParam;
    const std::string_view hex = tokens.size() == 3 ? tokens[2] : std::string_view();
    // Two digits make a byte, so at most 16 digits keep the writes below within data.
    if (hex.size() % 2 != 0 || hex.size() > 2 * kMaxPayload) return error::kInvalidParam;
    Frame frame;
    frame.len = static_cast<uint8_t>(hex.size() / 2);
    for (uint8_t i = 0; i < frame.len; ++i) {
        const auto high = HexDigit(hex[2 * i]);
        const auto low = HexDigit(hex[2 * i + 1]);
        if (!high || !low) return error::kInvalidParam;
        frame.data[i] = static_cast<uint8_t>((*high << 4) | *low);
    }
    // NaN needs its own test because the comparisons after it are all false for NaN. A period of
    // 2.5 fails the floor test, while a negative fraction passes and stops the frame.
    if (std::isnan(value) || value > kMaxPeriodMs || (value > 0 && value != std::floor(value))) {
        return error::kInvalidParam;
    }
    if (value < 0) {
        periodic_.erase(*id);
        schedule_.SetPeriod(*id, 0);
        return error::kOk;
    }
    // With value 0 only this send happens, and an earlier periodic frame of the ID keeps running.
    sink.Send(*id, frame.data, frame.len);
    if (value > 0) {
        periodic_.insert_or_assign(*id, frame);
        schedule_.SetPeriod(*id, static_cast<uint32_t>(value));
    }
    return error::kOk;
}

int BenchFrames::GetValue(std::string_view name, double& value) const {
    const auto tokens = Tokens(name);
    const auto id = ParseNameAndId(tokens, "BenchSeen");
    if (!id || tokens.size() > 3) return error::kInvalidParam;
    std::optional<uint32_t> index;
    if (tokens.size() == 3) {
        index = ParseIndex(tokens[2]);
        if (!index) return error::kInvalidParam;
    }
    const auto watch = watches_.find(*id);
    if (watch == watches_.end()) {
        value = -1;
    } else if (!index) {
        value = watch->second.seen;
    } else {
        const Frame& latest = watch->second.latest;
        // An index past the latest frame's length is a valid question answered with -1, not an
        // error.
        value = watch->second.any && *index < latest.len ? latest.data[*index] : -1;
    }
    return error::kOk;
}

void BenchFrames::Advance(int elapsedMs, FrameSink& sink) {
    schedule_.Advance(elapsedMs, [&](uint32_t id) {
        const Frame& frame = periodic_.at(id);
        sink.Send(id, frame.data, frame.len);
    });
}

void BenchFrames::OnRobotFrame(uint32_t arbId, const uint8_t* data, uint8_t len) {
    const auto watch = watches_.find(arbId);
    if (watch == watches_.end()) return;
    Watch& w = watch->second;
    w.seen += 1;
    w.any = true;
    // Null data counts as an empty frame and a longer one is cut to 8 bytes. Older bytes past len
    // stay in the array, hidden by the length check in GetValue.
    w.latest.len = data == nullptr ? 0 : (len > kMaxPayload ? kMaxPayload : len);
    for (uint8_t i = 0; i < w.latest.len; ++i) w.latest.data[i] = data[i];
}

}  // namespace zorv::aldrith::sim

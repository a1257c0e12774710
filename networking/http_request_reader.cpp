#include "networking/http_request_reader.h"

#include <algorithm>
#include <limits>

namespace zorv::aldrith::networking {
namespace {

// Just past the empty line that ends a header block in text, searching from `from`; npos while it is
// not in. A line ends in LF, with or without a CR before it.
std::size_t HeaderEnd(std::string_view text, std::size_t from) {
    for (std::size_t lf = text.find('\n', from); lf != std::string_view::npos; lf = text.find('\n', lf + 1)) {
        std::size_t next = lf + 1;
        if (next < text.size() && text[next] == '\r') ++next;
        if (next < text.size() && text[next] == '\n') return next + 1;
    }
    return std::string_view::npos;
}

// The longest end of a header block: CR LF CR LF, minus the byte that completes it.
constexpr std::size_t kHeaderEndOverlap = 3;

enum class LengthParse { kOk, kNotANumber, kTooLarge };

// Digits only; a value beyond 64 bits is too large rather than malformed.
LengthParse ParseLength(const std::string& text, uint64_t& value) {
    if (text.empty()) return LengthParse::kNotANumber;
    value = 0;
    bool overflow = false;
    for (char c : text) {
        if (c < '0' || c > '9') return LengthParse::kNotANumber;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) overflow = true;
        value = overflow ? value : value * 10 + digit;
    }
    return overflow ? LengthParse::kTooLarge : LengthParse::kOk;
}

}  // namespace

void HttpRequestReader::Append(const char* data, std::size_t length, int64_t nowMs) {
    if (failure_ != Status::kNeedMore || length == 0) return;
    if (inBody_) {
        if (nowMs - lastBodyBlockMs_ > limits_.maxBodyGapMs) stalled_ = true;
        lastBodyBlockMs_ = nowMs;
    } else if (pending_.empty()) {
        requestStartMs_ = nowMs;
        requestBytes_ = 0;
    }
    lastAppendMs_ = nowMs;
    requestBytes_ += length;
    pending_.append(data, length);
}

HttpRequestReader::Status HttpRequestReader::Next(HttpRequest& request) {
    if (failure_ != Status::kNeedMore) return failure_;
    if (!inBody_) {
        bodyGrant_.Reset();  // the previous request, if it had a body, is gone by now
        if (scanned_ == 0) {
            // Empty lines between requests are no request: the connection stays idle.
            pending_.erase(0, std::min(pending_.find_first_not_of("\r\n"), pending_.size()));
        }
        const std::size_t from = scanned_ >= kHeaderEndOverlap ? scanned_ - kHeaderEndOverlap : 0;
        const std::size_t headLength = HeaderEnd(pending_, from);
        if (headLength == std::string::npos) {
            scanned_ = pending_.size();
            return pending_.size() > limits_.maxHeaderBytes ? Fail(Status::kHeaderTooLarge) : Status::kNeedMore;
        }
        if (headLength > limits_.maxHeaderBytes) return Fail(Status::kHeaderTooLarge);
        current_ = HttpRequest{};
        current_.head.assign(pending_, 0, headLength);
        pending_.erase(0, headLength);
        scanned_ = 0;
        const Status started = StartBody();
        if (started != Status::kNeedMore) return Fail(started);
    }
    if (stalled_) return Fail(Status::kBodyStalled);

    const uint64_t missing = expected_ - current_.body.size();
    const std::size_t take = static_cast<std::size_t>(std::min<uint64_t>(missing, pending_.size()));
    // Charged before they are stored; when they do not fit, this body may be the one to give way.
    if (take > 0 && !bodyGrant_.Grow(current_.body.size() + take, lastAppendMs_)) return Fail(Status::kOverBudget);
    current_.body.Append(std::string_view(pending_).substr(0, take));  // fits: the body has room for expected_
    pending_.erase(0, take);
    if (current_.body.size() < expected_) return Status::kNeedMore;
    bodyGrant_.Complete();

    inBody_ = false;
    continueWanted_ = false;
    request = std::move(current_);
    request.peer = peer_;
    current_ = HttpRequest{};
    // Bytes already in belong to the next request, which started when they came.
    requestStartMs_ = lastAppendMs_;
    requestBytes_ = pending_.size();
    return Status::kRequest;
}

HttpRequestReader::Status HttpRequestReader::StartBody() {
    expected_ = 0;
    bool lengthSeen = false;
    bool expectsContinue = false;
    for (const HeaderField& field : current_.Headers()) {
        // A coded body cannot be framed here; reading it as the next request would desynchronise.
        if (EqualsIgnoringCase(field.name, "Transfer-Encoding")) return Status::kBadFraming;
        if (EqualsIgnoringCase(field.name, "Expect")) expectsContinue = EqualsIgnoringCase(field.value, "100-continue");
        if (!EqualsIgnoringCase(field.name, "Content-Length")) continue;
        uint64_t length = 0;
        switch (ParseLength(field.value, length)) {
            case LengthParse::kNotANumber: return Status::kBadFraming;
            case LengthParse::kTooLarge: return Status::kBodyTooLarge;
            case LengthParse::kOk: break;
        }
        if (lengthSeen && length != expected_) return Status::kBadFraming;
        lengthSeen = true;
        expected_ = length;
    }
    if (expected_ > limits_.maxBodyBytes) return Status::kBodyTooLarge;
    if (expected_ > 0) {
        // Room for the whole body in the address space, once: only what arrives is touched. When the
        // system has none to give, the body cannot be taken any more than one the budget refuses.
        if (!current_.body.Reserve(static_cast<std::size_t>(expected_))) return Status::kOverBudget;
        limits_.Budget().StartBody({peer_, lastAppendMs_, limits_.bodyPace, givesWay_}, bodyGrant_);
    }
    bodyStartMs_ = lastAppendMs_;
    inBody_ = true;
    stalled_ = false;
    lastBodyBlockMs_ = lastAppendMs_;
    continueWanted_ = expectsContinue && expected_ > pending_.size();
    return Status::kNeedMore;
}

bool HttpRequestReader::TakeContinueRequest() {
    const bool wanted = continueWanted_ && inBody_;
    continueWanted_ = false;
    return wanted;
}

std::optional<int64_t> HttpRequestReader::DueMs() const {
    if (!UnderWay()) return std::nullopt;
    if (!inBody_) return limits_.headerPace.DueMs(requestStartMs_, requestBytes_);
    return limits_.bodyPace.DueMs(bodyStartMs_, BodyBytesIn());
}

std::optional<int64_t> HttpRequestReader::DeadlineMs() const {
    if (!UnderWay()) return std::nullopt;
    // A body is given up as soon as it falls behind its pace.
    return inBody_ ? DueMs() : requestStartMs_ + limits_.headerDeadlineMs;
}

HttpRequestReader::Status HttpRequestReader::Expire(int64_t nowMs) {
    const std::optional<int64_t> deadline = DeadlineMs();
    if (!deadline || nowMs < *deadline) return failure_;
    return Fail(inBody_ ? Status::kBodyTimedOut : Status::kHeaderTimedOut);
}

bool HttpRequestReader::GiveUp() {
    const bool body = UnderWay() && inBody_;
    Fail(Status::kOverBudget);
    return body;
}

HttpRequestReader::Status HttpRequestReader::Fail(Status status) {
    failure_ = status;
    pending_.clear();
    pending_.shrink_to_fit();
    current_ = HttpRequest{};
    bodyGrant_.Reset();
    inBody_ = false;
    return status;
}

}  // namespace zorv::aldrith::networking

// Fuzzes header-line parsing and the reading of Content-Length: the input is a header block (an
// empty line is added when it has none). Checked against a plain reading of the same lines: the
// block runs from the first byte that is no line break to the first empty line (a line may end in
// LF or CR LF), and the body the reader takes is exactly as long as the one length all
// Content-Length lines agree on.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/fuzz_support.h"
#include "networking/http_request_reader.h"

namespace {

using zorv::aldrith::networking::BodyBudget;
using zorv::aldrith::networking::EqualsIgnoringCase;
using zorv::aldrith::networking::HttpRequest;
using zorv::aldrith::networking::HttpRequestReader;
using Status = HttpRequestReader::Status;

constexpr uint64_t kMaxBody = 4096;

void Require(bool condition, const char* what) { fuzz_support::Require(condition, "headers", what); }

bool AllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The header block of text, read line by line; empty when text holds nothing but line breaks.
std::string PlainHead(const std::string& text) {
    const std::size_t start = text.find_first_not_of("\r\n");
    if (start == std::string::npos) return {};
    for (std::size_t at = start; at < text.size(); ++at) {
        if (text[at] != '\n') continue;
        std::size_t next = at + 1;
        if (next < text.size() && text[next] == '\r') ++next;
        if (next < text.size() && text[next] == '\n') return text.substr(start, next + 1 - start);
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = std::string(reinterpret_cast<const char*>(data), size) + "\r\n\r\n";
    const std::string head = PlainHead(text);

    HttpRequest parsed;
    parsed.head = head;
    Require(parsed.RequestLine().find('\n') == std::string::npos, "request line spans lines");
    // The plain reading: every Content-Length must be digits and all must agree.
    std::optional<uint64_t> length;
    bool framable = true;
    bool tooLarge = false;
    for (const auto& field : parsed.Headers()) {
        Require(field.name.find('\n') == std::string::npos && field.value.find('\n') == std::string::npos,
                "a header field spans lines");
        if (EqualsIgnoringCase(field.name, "Transfer-Encoding")) framable = false;
        if (!EqualsIgnoringCase(field.name, "Content-Length")) continue;
        if (!AllDigits(field.value)) {
            framable = false;
            continue;
        }
        std::string digits = field.value.substr(std::min(field.value.find_first_not_of('0'), field.value.size()));
        if (digits.size() > 6) {
            tooLarge = true;
            continue;
        }
        const uint64_t value = digits.empty() ? 0 : std::stoull(digits);
        if (length && *length != value) framable = false;
        length = value;
    }

    BodyBudget budget(1024 * 1024);
    HttpRequestReader::Limits limits;
    limits.maxHeaderBytes = 1 << 20;
    limits.maxBodyBytes = kMaxBody;
    limits.bodyBudget = &budget;
    HttpRequestReader reader(limits);
    const std::string body(kMaxBody, 'b');
    reader.Append(text.data(), text.size(), 0);
    reader.Append(body.data(), body.size(), 0);
    HttpRequest request;
    const Status status = reader.Next(request);
    if (head.empty()) {
        Require(status == Status::kNeedMore, "line breaks alone made a request");
        return 0;
    }
    if (status == Status::kRequest) {
        Require(framable && !tooLarge, "an unframable request was taken");
        Require(request.head == head, "the header block changed");
        Require(request.body.size() == length.value_or(0), "the body length is not the announced one");
    } else {
        Require(status == Status::kBadFraming || status == Status::kBodyTooLarge, "unexpected status");
        Require(!framable || tooLarge || length.value_or(0) > kMaxBody, "a framable request was refused");
    }
    return 0;
}

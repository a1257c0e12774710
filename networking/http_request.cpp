/*
 * Parses a request's head on demand and caches nothing, so each call walks the text again. Headers
 * splits what follows the first line into fields, and both LastHeader and KeepsAlive search that
 * list.
 */
#include "networking/http_request.h"

#include <cctype>

namespace zorv::aldrith::networking {
namespace {

// CR is stripped from the back only, where splitting at LF leaves it. The result points into the
// caller's text.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts matter: std::tolower is undefined for a negative char other than EOF.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::string HttpRequest::RequestLine() const {
    std::string line = head.substr(0, head.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::vector<HeaderField> HttpRequest::Headers() const {
    std::vector<HeaderField> fields;
    std::string_view rest(head);
    const size_t firstBreak = rest.find('\n');
    rest = firstBreak == std::string_view::npos ? std::string_view() : rest.substr(firstBreak + 1);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        // Without the npos check, npos + 1 would wrap to 0 and an unterminated last line would be
        // read forever.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const size_t colon = line.find(':');
        // Also skips the blank line that ends the head.
        if (colon == std::string_view::npos) continue;
        // Only the first colon splits: "Host: a:80" gives "Host" and "a:80".
        fields.push_back({std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1)))});
    }
    return fields;
}

bool HttpRequest::KeepsAlive() const {
    const std::string line = RequestLine();
    bool keepAlive = !line.ends_with(" HTTP/1.0");
    for (const HeaderField& field : Headers()) {
        if (!EqualsIgnoringCase(field.name, "Connection")) continue;
        std::string_view options(field.value);
        while (!options.empty()) {
            const std::size_t comma = options.find(',');
            const std::string_view option = Trim(options.substr(0, comma));
            options = comma == std::string_view::npos ? std::string_view() : options.substr(comma + 1);
            // Wins over keep-alive in either order: "keep-alive, close" returns false.
            if (EqualsIgnoringCase(option, "close")) return false;
            if (EqualsIgnoringCase(option, "keep-alive")) keepAlive = true;
        }
    }
    return keepAlive;
}

std::optional<std::string> HttpRequest::LastHeader(std::string_view name) const {
    std::optional<std::string> value;
    for (HeaderField& field : Headers()) {
        // Each later match replaces the one before; moving is fine because Headers built these
        // fields for this call.
        if (EqualsIgnoringCase(field.name, name)) value = std::move(field.value);
    }
    return value;
}

}  // namespace zorv::aldrith::networking

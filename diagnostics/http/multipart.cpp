#include "diagnostics/http/multipart.h"

#include "platform/string_util.h"

namespace zorv::aldrith::diagnostics {
namespace {

constexpr const char* kBoundaryKey = "boundary=";
constexpr std::string_view kLineBreak = "\r\n";
constexpr std::string_view kEmptyLine = "\r\n\r\n";  // the end of the part's header lines

// The content of a part that starts with the line break ending the delimiter's line.
std::optional<std::string_view> PartContent(std::string_view part) {
    if (!part.starts_with(kLineBreak)) return part;
    const std::size_t headersEnd = part.find(kEmptyLine);
    if (headersEnd == std::string_view::npos) return std::nullopt;
    const std::size_t start = headersEnd + kEmptyLine.size();
    // The line break before the closing delimiter belongs to the delimiter, not to the content.
    if (!part.ends_with(kLineBreak) || part.size() - kLineBreak.size() < start) return std::nullopt;
    return part.substr(start, part.size() - kLineBreak.size() - start);
}

}  // namespace

bool IsMultipartFormData(const std::string& contentType) {
    return string_util::toLower(contentType).find("multipart/form-data") != std::string::npos;
}

std::string BoundaryDelimiter(const std::string& contentType) {
    const std::size_t key = string_util::toLower(contentType).find(kBoundaryKey);
    if (key == std::string::npos) return std::string();
    std::size_t start = key + std::string(kBoundaryKey).size();
    std::size_t end;
    if (start < contentType.size() && contentType[start] == '"') {
        ++start;
        end = contentType.find('"', start);
        if (end == std::string::npos) return std::string();  // an unclosed quote names nothing
    } else {
        end = contentType.find_first_of("; \t\r", start);
        if (end == std::string::npos) end = contentType.size();
    }
    if (end == start) return std::string();
    return "--" + contentType.substr(start, end - start);
}

std::optional<std::string_view> FindFilePart(std::string_view body, std::string_view delimiter) {
    if (delimiter.empty()) return std::nullopt;
    const std::size_t next = body.find(delimiter, delimiter.size());  // skips the one at the start
    const std::string closing = std::string(delimiter) + "--";
    const std::size_t close = body.find(closing);
    if (next == std::string_view::npos || next != close) return std::nullopt;
    return PartContent(body.substr(delimiter.size(), next - delimiter.size()));
}

}  // namespace zorv::aldrith::diagnostics

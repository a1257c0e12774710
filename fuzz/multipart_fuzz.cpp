// Fuzzes the boundary of a multipart Content-Type and the finder of the one file part. The input's
// first line is the Content-Type value, the rest the body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "diagnostics/http/multipart.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace diag = zorv::aldrith::diagnostics;

void Require(bool condition, const char* what) { fuzz_support::Require(condition, "multipart", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = std::min(input.find('\n'), input.size());
    const std::string contentType = input.substr(0, lineEnd);
    const std::string_view body = std::string_view(input).substr(std::min(lineEnd + 1, input.size()));

    (void)diag::IsMultipartFormData(contentType);
    const std::string delimiter = diag::BoundaryDelimiter(contentType);
    Require(delimiter.empty() || (delimiter.size() > 2 && delimiter.rfind("--", 0) == 0),
            "a delimiter that does not start with --");

    // Any delimiter, also one taken from the body itself.
    const std::string fromBody(body.substr(0, std::min<std::size_t>(body.size(), 2 + (size % 7))));
    for (const std::string& d : {delimiter, fromBody}) {
        const auto part = diag::FindFilePart(body, d);
        if (!part) continue;
        Require(!d.empty(), "a part without a delimiter");
        const std::size_t start = static_cast<std::size_t>(part->data() - body.data());
        Require(part->data() >= body.data() + d.size() && start + part->size() <= body.size(),
                "the content does not lie after the first delimiter");
        // The content ends at the closing delimiter, or at the line break right before it.
        std::string_view after = body.substr(start + part->size());
        if (after.substr(0, 2) == "\r\n" && after.substr(2, d.size() + 2) == d + "--") after.remove_prefix(2);
        Require(after.substr(0, d.size() + 2) == d + "--", "the content does not end at the closing delimiter");
        Require(part->find(d) == std::string_view::npos, "the content holds another delimiter");
    }
    return 0;
}

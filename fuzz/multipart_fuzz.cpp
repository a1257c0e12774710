// Fuzzes the boundary of a multipart Content-Type and the finder of the one file part. The input's
// first line is the Content-Type value, the rest the body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "diagnostics/multipart.h"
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
        Require(part->data() == body.data() + d.size(), "the part does not start after the first delimiter");
        const std::string_view after = body.substr(d.size() + part->size());
        Require(after.substr(0, d.size() + 2) == d + "--", "the part does not end at the closing delimiter");
        Require(part->find(d) == std::string_view::npos, "the part holds another delimiter");
    }
    return 0;
}

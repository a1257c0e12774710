/*
 * Checks how an uploaded file is taken out of a multipart request: the content type is recognised,
 * a delimiter is derived from its boundary parameter, and the one file part is cut out of the body
 * with that delimiter. An empty delimiter means that there is no usable boundary, and the search
 * then finds no file. The result of the search is a view, so the body has to outlive it.
 */
#include "diagnostics/http/multipart.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace zorv::aldrith::diagnostics;

namespace {

TEST(Multipart, RecognisesFormDataIgnoringCase) {
    EXPECT_TRUE(IsMultipartFormData("multipart/form-data; boundary=x"));
    EXPECT_TRUE(IsMultipartFormData("Multipart/Form-Data; boundary=x"));
    EXPECT_FALSE(IsMultipartFormData("application/json"));
    EXPECT_FALSE(IsMultipartFormData(""));
}

// The delimiter is the boundary with "--" in front, so abc123 becomes --abc123. The parameter's
// name is matched without case, but its value keeps its case. An unquoted value ends at ";", while
// a quoted one may contain it; a missing, empty or unclosed value gives an empty string.
TEST(Multipart, BoundaryMayBeQuotedOrPlain) {
    const struct {
        const char* contentType;
        const char* delimiter;
    } cases[] = {
        {"multipart/form-data; boundary=\"abc123\"", "--abc123"},
        {"multipart/form-data; boundary=------------------------d74496d66958873e", "--------------------------d74496d66958873e"},
        {"multipart/form-data; boundary=abc; charset=utf-8", "--abc"},
        {"multipart/form-data; BOUNDARY=Mixed", "--Mixed"},
        {"multipart/form-data; boundary=\"a b;c\"", "--a b;c"},
        {"multipart/form-data; boundary=\"unclosed", ""},
        {"multipart/form-data; boundary=", ""},
        {"multipart/form-data", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(BoundaryDelimiter(c.contentType), c.delimiter) << c.contentType;
}

TEST(Multipart, FindsTheContentOfTheOnlyFilePartAndNothingElse) {
    const std::string content = "{\"a\":1}";
    // Begins with the line break that ends the delimiter line and finishes with the one before the
    // next delimiter, so it can be placed directly between delimiters.
    const std::string part = "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"c.json\"\r\n"
                             "Content-Type: application/json\r\n\r\n" + content + "\r\n";
    // The first empty line ends the headers, and just one line break before the closing delimiter
    // is dropped: "l1\r\n\r\nl2\r\n\r\n" yields "l1\r\n\r\nl2\r\n". The binary case passes its
    // lengths, 7 bytes of framing plus 3 of content, because a plain literal would stop at the
    // NUL.
    const struct {
        const char* name;
        std::string body;
        std::string delimiter;
        std::optional<std::string> expected;
    } cases[] = {
        {"one part with headers", "--b" + part + "--b--\r\n", "--b", content},
        {"one part without headers", "--b\r\n\r\n" + content + "\r\n--b--", "--b", content},
        {"content with line breaks and blank lines of its own", "--b\r\nX: y\r\n\r\nl1\r\n\r\nl2\r\n\r\n--b--",
         "--b", "l1\r\n\r\nl2\r\n"},
        {"empty content", "--b\r\nX: y\r\n\r\n\r\n--b--", "--b", ""},
        {"binary content", std::string("--b\r\n\r\n\x00\xff\r", 10) + "\r\n--b--", "--b", std::string("\x00\xff\r", 3)},
        {"a part without the leading line break is taken whole", "--bXYZ--b--", "--b", "XYZ"},
        {"headers without their empty line", "--b\r\nX: y\r\n--b--", "--b", std::nullopt},
        {"a bare line break", "--b\r\n--b--", "--b", std::nullopt},
        {"no line break before the closing delimiter", "--b\r\n\r\nabc--b--", "--b", std::nullopt},
        {"two parts", "--b" + part + "--b" + part + "--b--\r\n", "--b", std::nullopt},
        {"no closing delimiter", "--b" + part + "--b\r\n", "--b", std::nullopt},
        {"no delimiter after the part at all", "--b" + part, "--b", std::nullopt},
        {"closing delimiter only", "--b--", "--b", std::nullopt},
        {"delimiter longer than the body", "--", "--boundary", std::nullopt},
        {"no usable boundary", "--b" + part + "--b--", "", std::nullopt},
        {"empty body", "", "--b", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<std::string_view> found = FindFilePart(c.body, c.delimiter);
        // Ends the test on a mismatch, so that the expected value is known to exist where it is
        // dereferenced below.
        ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.name;
        if (found) {
            EXPECT_EQ(*found, *c.expected) << c.name;
        }
    }
}

}  // namespace

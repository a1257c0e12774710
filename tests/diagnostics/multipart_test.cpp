/*
 * Checks the two helpers that read a multipart Content-Type value: one recognises the type, the
 * other turns the boundary parameter into the delimiter that separates the parts.
 */
#include "diagnostics/multipart.h"

#include <gtest/gtest.h>

using namespace zorv::aldrith::diagnostics;

namespace {

TEST(Multipart, RecognisesFormDataIgnoringCase) {
    EXPECT_TRUE(IsMultipartFormData("multipart/form-data; boundary=x"));
    EXPECT_TRUE(IsMultipartFormData("Multipart/Form-Data; boundary=x"));
    EXPECT_FALSE(IsMultipartFormData("application/json"));
    EXPECT_FALSE(IsMultipartFormData(""));
}

// The delimiter is "--" plus the boundary. A plain value ends at the semicolon, while a quoted one
// keeps spaces and semicolons; a missing, empty or unclosed boundary gives an empty string.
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

}  // namespace

#pragma once

// Checks every C family's unknown-handle test makes: its table of cases against the functions its
// header declares, and its description function for a handle it does not know.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/log_probe.h"

namespace zorv::aldrith::testing_support {

// The functions a public header declares under a name prefix: every prefixed name followed by "(".
inline std::set<std::string> DeclaredNames(const char* headerPath, const std::string& prefix) {
    std::ifstream header(headerPath);
    std::stringstream text;
    text << header.rdbuf();
    const std::string content = text.str();
    std::set<std::string> names;
    for (size_t at = content.find(prefix); at != std::string::npos; at = content.find(prefix, at + 1)) {
        size_t end = at + prefix.size();
        while (end < content.size() &&
               (std::isalnum(static_cast<unsigned char>(content[end])) || content[end] == '_')) {
            ++end;
        }
        if (end < content.size() && content[end] == '(') names.insert(content.substr(at, end - at));
    }
    return names;
}

// One call of a family's unknown-handle table: the export's name without the family prefix, the
// label it logs under (nullptr when it never logs), and the call.
struct UnknownHandleCase {
    const char* name;
    const char* label;
    std::function<int32_t(void*)> call;
};

// The records of one call on a handle the family does not know: none for a call that never logs,
// else exactly one, with the code and label, the empty origin of an unknown device and level 1.
inline void ExpectUnknownHandleRecord(const std::vector<platform::LogRecord>& records, int32_t code,
                                      const char* label) {
    if (label == nullptr) {
        EXPECT_TRUE(records.empty());
        return;
    }
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, code);
    EXPECT_EQ(records[0].function, label);
    EXPECT_EQ(records[0].origin, "");
    EXPECT_EQ(records[0].hierarchy, 1);
}

// An unknown handle's description is the empty text (nothing at all with capacity 0), -601, unlogged.
inline void ExpectEmptyUnloggedDescription(int32_t (*describe)(void*, char*, int32_t, size_t*), void* handle) {
    LogProbe probe;
    char buffer[80];
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    size_t length = 99;
    EXPECT_EQ(describe(handle, buffer, sizeof buffer, &length), -601);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(length, 1u);

    buffer[0] = 'x';
    length = 99;
    EXPECT_EQ(describe(handle, buffer, 0, &length), -601);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(length, 99u);
    EXPECT_TRUE(probe.Records().empty());
}

}  // namespace zorv::aldrith::testing_support

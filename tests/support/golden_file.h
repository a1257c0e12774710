#pragma once

// Golden files: the independent statement of what a test expects, kept beside the tests as text.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace zorv::aldrith::testing_support {

// The whole file; a missing file fails the test and reads as "".
inline std::string ReadGoldenFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        ADD_FAILURE() << "missing golden file " << path;
        return {};
    }
    std::stringstream golden;
    golden << file.rdbuf();
    return golden.str();
}

// Compares `text` with the file at `path`; ZA_UPDATE_GOLDEN=1 rewrites the file instead.
inline void ExpectGolden(const std::string& path, const std::string& text) {
    if (std::getenv("ZA_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(path) << text << '\n';
        return;
    }
    EXPECT_EQ(ReadGoldenFile(path), text + '\n') << "differs from " << path;
}

}  // namespace zorv::aldrith::testing_support

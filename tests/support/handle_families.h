#pragma once

// The C families that hand out handles, read from the documented interface: every family with a
// documented c_<Family>_Destroy. exports.only_documented_names keeps that list equal to what the
// library exports, so a test that runs once per C family and checks its rows against this set fails
// for a family added to the library and not to its table.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::aldrith::testing_support {

// The <Family> of each documented c_<Family>_Destroy in `listingPath` (one name a line, '#' comments).
inline std::set<std::string> DocumentedHandleFamilies(const char* listingPath) {
    constexpr std::string_view kPrefix = "c_";
    constexpr std::string_view kSuffix = "_Destroy";
    std::ifstream listing(listingPath);
    std::set<std::string> families;
    for (std::string line; std::getline(listing, line);) {
        std::string name;
        std::istringstream(line.substr(0, line.find('#'))) >> name;
        if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) continue;
        const std::string family = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
        if (!family.empty() && family.find('_') == std::string::npos) families.insert(family);
    }
    return families;
}

// Each family of the documented interface has exactly one of `rowFamilies`, and no row names another.
inline void ExpectOneRowPerHandleFamily(std::vector<std::string> rowFamilies, const char* listingPath) {
    const std::set<std::string> documented = DocumentedHandleFamilies(listingPath);
    ASSERT_FALSE(documented.empty()) << "no c_<Family>_Destroy read from " << listingPath;
    std::sort(rowFamilies.begin(), rowFamilies.end());
    EXPECT_EQ(rowFamilies, std::vector<std::string>(documented.begin(), documented.end()))
        << "one row per C family with handles, named as its exports are (c_<Family>_)";
}

}  // namespace zorv::aldrith::testing_support

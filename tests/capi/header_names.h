#pragma once

// Test-only: the functions a public header declares, so that a table of calls can be checked
// against it.

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace zorv::aldrith::testing_support {

// The names starting with `prefix` that the header at `path` declares as functions.
inline std::set<std::string> HeaderFunctionNames(const char* path, const std::string& prefix) {
    std::ifstream header(path);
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

}  // namespace zorv::aldrith::testing_support

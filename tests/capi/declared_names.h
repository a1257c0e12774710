#pragma once

// The functions a public header declares under a name prefix: every prefixed name that is followed
// by "(". Lets a family's table of cases be checked against its header.

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace zorv::aldrith::testing_support {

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

}  // namespace zorv::aldrith::testing_support

#pragma once

#include <string>
#include <string_view>

namespace zorv::aldrith::diagnostics::config2 {

// U+FFFD in UTF-8: what each ill-formed part of a text becomes.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// `text` with every ill-formed UTF-8 sequence (each maximal ill-formed part) replaced by U+FFFD, so
// that text a device sent can always be printed in a JSON document. Well-formed text is unchanged.
std::string ReplaceInvalidUtf8(std::string_view text);

}  // namespace zorv::aldrith::diagnostics::config2

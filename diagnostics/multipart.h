#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorv::aldrith::diagnostics {

// True when a Content-Type value names multipart/form-data (media types ignore case).
bool IsMultipartFormData(const std::string& contentType);

// "--" and the boundary parameter of a multipart Content-Type value, quoted (boundary="x") or
// plain (boundary=x, up to the next ";" or blank); empty when there is no usable boundary.
std::string BoundaryDelimiter(const std::string& contentType);

// The one file part of a multipart body: everything between the first delimiter and the closing
// one (delimiter + "--"), the part's own header lines and the line break before the closing
// delimiter included. Nothing when the delimiter is empty, when there is no closing delimiter or
// when the body holds more than one part.
std::optional<std::string_view> FindFilePart(std::string_view body, std::string_view delimiter);

}  // namespace zorv::aldrith::diagnostics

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

// The content of the one file part of a multipart body. The part is what lies between the first
// delimiter and the closing one (delimiter + "--"). A part that starts with a line break, as every
// standard client writes it, has header lines up to an empty line and its content ends at the line
// break before the closing delimiter: the content is what lies between the two. A part without
// that leading line break is taken whole. Nothing when the delimiter is empty, when there is no
// closing delimiter, when the body holds more than one part, or when a part with a leading line
// break lacks its empty line or its final line break.
std::optional<std::string_view> FindFilePart(std::string_view body, std::string_view delimiter);

}  // namespace zorv::aldrith::diagnostics

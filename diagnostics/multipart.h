#pragma once

#include <string>

namespace zorv::aldrith::diagnostics {

// True when a Content-Type value names multipart/form-data (media types ignore case).
bool IsMultipartFormData(const std::string& contentType);

// "--" and the boundary parameter of a multipart Content-Type value, quoted (boundary="x") or
// plain (boundary=x, up to the next ";" or blank); empty when there is no usable boundary.
std::string BoundaryDelimiter(const std::string& contentType);

}  // namespace zorv::aldrith::diagnostics

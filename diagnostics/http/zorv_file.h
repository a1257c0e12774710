#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zorv::aldrith::diagnostics {

// Where the actions read firmware and configuration files named by a request's `file` key.
inline constexpr const char* kZorvFileDirectory = "/tmp/zorv/";
inline constexpr std::size_t kZorvFileMaxBytes = 8u * 1024 * 1024;
inline constexpr std::size_t kZorvFileNameMaxLength = 128;

// True for a plain file name: 1 to 128 characters of a-z, 0-9, ".", "_" and "-", not starting with
// "." (so no path, no parent and no hidden file).
bool IsZorvFileName(const std::string& name);

// The bytes of directory + name when name is a plain file name and that is a regular file of at most
// kZorvFileMaxBytes, opened without following a link or waiting on a pipe and read through the
// descriptor that was checked. The directory itself must be a directory, not a link to one, owned
// by this process's user or by root, and the file is opened relative to it. Nothing otherwise: the
// caller treats that as a file that cannot be opened. directory ends with "/"; tests pass their own.
std::optional<std::string> ReadZorvFile(const std::string& name, const std::string& directory = kZorvFileDirectory);

// The content of the one file part of a multipart body (FindFilePart), held to the bound of a file
// in the directory: a part larger than kZorvFileMaxBytes counts as no file, whichever way it came.
std::optional<std::string_view> UploadedZorvFile(std::string_view body, std::string_view delimiter);

}  // namespace zorv::aldrith::diagnostics

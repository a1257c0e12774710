#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/unique_fd.h"

// The folders the diagnostics server reads files from and writes files into are shared places such as
// /tmp: anyone could have made one first, could swap it for a link while the server works in it, or
// could plant a file in it. So a folder is opened once, as a descriptor, without following a link,
// and trusted only when it belongs to this process's user or to root and no one else may write
// into it; a folder others may write into is trusted only when it is sticky (others cannot replace
// or remove what is not theirs), and then only its files that belong to the user or root and that
// no one else may write count.
// Every file operation then goes through that descriptor, so the folder checked is the folder used.
namespace zorv::aldrith::diagnostics {

enum class DirectoryTrust {
    kTrusted,
    kMissing,           // nothing there (nothing to warn about: the folder is optional)
    kNotADirectory,     // a link, a file or anything else that is not a plain directory
    kForeignOwner,      // a directory (or, in a shared folder, a file) owned by another user
    kWritableByOthers,  // a directory group or others may write into, and not sticky
    kFileWritableByOthers,  // in a shared folder, a file group or others may write
};

struct TrustedDirectory {
    platform::UniqueFd fd;  // valid only when trust is kTrusted
    DirectoryTrust trust = DirectoryTrust::kMissing;
    bool shared = false;    // sticky and writable by others: each file must belong to the user or root,
                            // and no one else may write it
};

// Opens path (trailing slashes ignored) as described above.
TrustedDirectory OpenTrustedDirectory(const std::string& path);

// Opens a regular file of a trusted folder to read (no link followed, never waiting on a pipe), and
// fills info. Invalid when there is no such file, or when, in a shared folder, it belongs to another
// user or others may write it: then distrust says which (kTrusted otherwise).
platform::UniqueFd OpenTrustedFile(const TrustedDirectory& folder, const std::string& name, struct stat& info,
                                   DirectoryTrust& distrust);

// True when name may be replaced in a trusted folder: it is not shared, or nothing is there, or what
// is there belongs to the user or root.
bool MayReplace(const TrustedDirectory& folder, const std::string& name);

// A few words for a log line: why the folder was not used.
const char* DescribeDistrust(DirectoryTrust trust);

// Logs, with the tag, "<path> is <why>: <consequence>" once per path and reason: the folders are
// looked at every 100 ms.
void WarnOnce(const char* tag, const std::string& path, DirectoryTrust trust, const char* consequence);

}  // namespace zorv::aldrith::diagnostics

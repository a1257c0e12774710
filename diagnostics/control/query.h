#pragma once

#include <map>
#include <string>

namespace zorv::aldrith::diagnostics {

// The keys and values of a request's query.
using QueryMap = std::map<std::string, std::string>;

// "+" becomes a blank and "%" with two hex digits the byte they spell. A "%" not followed by two
// hex digits stays as written, and so does "%00": a decoded text holds a NUL only where its input
// held one.
std::string UrlDecode(const std::string& text);

// The raw, still encoded, query of a request target: the text after its first "?"; empty when it
// has none.
std::string RawQueryOfTarget(const std::string& target);

// Whether the value of "newname" keeps its case: a GET's does, a POST's saved query does not.
enum class NameCase { kKept, kLowerCased };

// Splits a raw query on "&", each piece on "=", and only then decodes the key and the value, so an
// encoded "&" or "=" stays inside the key or value it was written in. Keys and values are
// lower-cased, but with NameCase::kKept the value of "newname" (its key in any case) keeps its own.
// A piece that does not split into exactly a key and a non-empty value is ignored, and so is one
// holding a raw NUL byte; a later key replaces an earlier one.
QueryMap ParseQuery(const std::string& rawQuery, NameCase nameCase);

// The raw query as a person reads it: decoded and lower-cased as a whole (a POST's echo).
std::string DecodedQueryText(const std::string& rawQuery);

// Typed reads: an absent key gives the default, a value that does not read gives 0 or false, and
// characters after a number are ignored. Booleans read the words "true" and "false".
int QueryGetInt(const QueryMap& query, const std::string& key, int defaultValue);
bool QueryGetBool(const QueryMap& query, const std::string& key, bool defaultValue);
double QueryGetDouble(const QueryMap& query, const std::string& key, double defaultValue);

}  // namespace zorv::aldrith::diagnostics

#pragma once

#include <map>
#include <string>

namespace zorv::aldrith::diagnostics {

// The keys and values of a request's query text.
using QueryMap = std::map<std::string, std::string>;

// "+" becomes a blank; "%" and two characters become the byte they spell in hexadecimal (a
// character that is no hex digit counts as 0); anything else, and a "%" with fewer than two
// characters after it, is kept.
std::string UrlDecode(const std::string& text);

// The query text of a request target: the decoded text after the first "?", lower-cased. With
// keepNameCase, the value of "newname=" keeps its case. Empty when the target has no "?".
std::string QueryTextFromTarget(const std::string& target, bool keepNameCase);

// Splits "k=v&k2=v2"; pieces that do not split into exactly a key and a value are ignored, and a
// later key replaces an earlier one.
QueryMap ParseQuery(const std::string& queryText);

// Typed reads: an absent key gives the default, a value that does not read gives 0 or false, and
// characters after a number are ignored. Booleans read the words "true" and "false".
int QueryGetInt(const QueryMap& query, const std::string& key, int defaultValue);
bool QueryGetBool(const QueryMap& query, const std::string& key, bool defaultValue);
double QueryGetDouble(const QueryMap& query, const std::string& key, double defaultValue);

}  // namespace zorv::aldrith::diagnostics

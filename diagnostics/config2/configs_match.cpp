/*
 * Decides whether a configuration read back from a device agrees with the one written. Each
 * document is first indexed by entry identity, then the written entries look up their partners and
 * compare values key by key. Numbers pass through the field's own encode and decode, so rounding
 * by the device format is not taken for a difference. The index holds pointers into the caller's
 * documents, which must stay unchanged during the call.
 */
#include "diagnostics/config2/configs_match.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "diagnostics/config2/fields/field_catalogue.h"
#include "diagnostics/config2/fields/field_conversion.h"
#include "platform/string_util.h"

namespace zorv::aldrith::diagnostics {

namespace {

using nlohmann::json;
using config2::Conversion;

using EntriesByIdentity = std::map<std::string, const json*>;

// "Type" and "Ordinal" (0 when absent; numbers compare by value, so 1 and 1.0 are one identity).
std::string IdentityOf(const json& entry) {
    // Absent, 0 and 0.0 ordinals all end in "0.0", so a SlotGroup without one becomes "SlotGroup",
    // a newline and "0.0". The '#' keeps a text ordinal such as "1" apart from the number 1.
    std::string identity = entry.at("Type").get<std::string>();
    identity += '\n';
    const auto ordinal = entry.find("Ordinal");
    if (ordinal == entry.end()) {
        identity += json(0.0).dump();
    } else if (ordinal->is_number()) {
        identity += json(ordinal->get<double>()).dump();
    } else {
        identity += '#';
        identity += ordinal->dump();
    }
    return identity;
}

// Nothing for an entry that is not an object; a JSON error for a document without "Configs".
std::optional<EntriesByIdentity> EntriesOf(const json& document) {
    const json& configs = document.at("Configs");
    if (configs.is_null()) return EntriesByIdentity{};
    if (!configs.is_structured()) return std::nullopt;  // a lone scalar is an entry that is not an object
    EntriesByIdentity entries;
    for (const json& entry : configs) {
        if (!entry.is_object()) return std::nullopt;
        // Assignment, unlike insert, lets a later duplicate replace the earlier one.
        entries[IdentityOf(entry)] = &entry;
    }
    return entries;
}

// Lets a written true match a read-back 1. Null, strings, arrays and objects have no number and so
// fail the comparison.
std::optional<double> NumberOf(const json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_number()) return value.get<double>();
    return std::nullopt;
}

bool NumberMatchesUnder(Conversion conversion, double readBack, double written) {
    // A value the field cannot hold must be refused before EncodeWord sees it.
    if (!config2::Accepts(conversion, written)) return false;
    const double expected = config2::DecodeWord(conversion, config2::EncodeWord(conversion, written));
    // With a step of 0.01 and an expected 1.50, a read-back of 1.504 matches and 1.506 does not.
    return std::fabs(readBack - expected) <= config2::Quantum(conversion) / 2.0;
}

// A value of a (type, key) that several models store differently matches when it matches as any
// of them stores it.
bool NumbersMatch(const std::string& type, const std::string& key, double readBack, double written) {
    const auto conversions = config2::FieldConversions(type, key);
    // Written 0.1 matches a read-back of 0.10000000149, because both round to the same float.
    if (conversions.empty()) return static_cast<float>(readBack) == static_cast<float>(written);
    return std::any_of(conversions.begin(), conversions.end(),
                       [&](Conversion c) { return NumberMatchesUnder(c, readBack, written); });
}

bool ValueMatches(const std::string& type, const std::string& key, const json& readBack, const json& written) {
    // Strict in this direction: a read-back true does not equal a written 1.
    if (readBack.is_boolean()) return readBack == written;
    if (readBack.is_string()) {
        return written.is_string() && string_util::toLower(readBack.get<std::string>()) ==
                                          string_util::toLower(written.get<std::string>());
    }
    const auto readNumber = NumberOf(readBack);
    const auto writtenNumber = NumberOf(written);
    return readNumber && writtenNumber && NumbersMatch(type, key, *readNumber, *writtenNumber);
}

bool EntryMatches(const json& readBack, const json& written) {
    const std::string type = written.at("Type").get<std::string>();
    const json& readValues = readBack.at("Values");
    const json& writtenValues = written.at("Values");
    if (!readValues.is_object() || !writtenValues.is_object()) return false;
    for (auto item = writtenValues.begin(); item != writtenValues.end(); ++item) {
        const auto partner = readValues.find(item.key());
        if (partner == readValues.end()) continue;
        if (!ValueMatches(type, item.key(), *partner, item.value())) return false;
    }
    return true;
}

}  // namespace

bool ConfigsMatch(const json& readBack, const json& written) {
    try {
        const auto readEntries = EntriesOf(readBack);
        const auto writtenEntries = EntriesOf(written);
        // Identities are unique within each map, so equal sizes plus a partner for every written
        // entry prove that both hold the same set.
        if (!readEntries || !writtenEntries || readEntries->size() != writtenEntries->size()) return false;
        for (const auto& [identity, writtenEntry] : *writtenEntries) {
            const auto partner = readEntries->find(identity);
            if (partner == readEntries->end() || !EntryMatches(*partner->second, *writtenEntry)) return false;
        }
        return true;
    } catch (const json::exception&) {
        return false;
    }
}

}  // namespace zorv::aldrith::diagnostics

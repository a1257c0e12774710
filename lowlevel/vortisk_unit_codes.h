#pragma once

// What the encoder device stores for a unit name. The table is the protocol layer's; the device
// cuts a long name that no row has to its leading ASCII characters.

#include <string>
#include <string_view>

namespace zorv::aldrith::sensors::lowlevel {

// The first min(n, length) characters, ending early before the first byte with its high bit set;
// n < 1 gives the empty text.
std::string TruncateAscii(std::string_view text, int n);

// What to store for a unit name at `width`: a name that fits unchanged; a longer one as the code of
// its row (compared without letter case), else `TruncateAscii` of it. The empty text for a width
// without a table.
std::string UnitNameToCode(std::string_view name, int width);

}  // namespace zorv::aldrith::sensors::lowlevel

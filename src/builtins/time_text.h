// The time text: how a file time reaches a script ("utime:" and decimal seconds since the
// Unix epoch). Written by the sys_ file-time built-ins, read by them and by the utime_ family.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace zelkc {

// "utime:" followed by the seconds in decimal, a minus sign for times before the epoch.
string_t format_time_text(int64_t seconds);

// True when text starts with exactly "utime:" and the rest begins, after optional white
// space and an optional sign, with at least one decimal digit; anything after the digits is
// ignored. A number outside the 64-bit range does not parse (it would be a wrong time).
[[nodiscard]] bool read_time_text(const char* text, int64_t& seconds);

}  // namespace zelkc

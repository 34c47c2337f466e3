// The time text writer and reader shared by the sys_ and utime_ built-ins.
#include "builtins/time_text.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

namespace zelkc {

namespace {
constexpr char time_text_prefix[] = "utime:";
constexpr size_t time_text_prefix_length = sizeof(time_text_prefix) - 1;
}  // namespace

string_t format_time_text(int64_t seconds) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "utime:%" PRId64, seconds);
  return string_t(buffer);
}

bool read_time_text(const char* text, int64_t& seconds) {
  if (text == nullptr || std::strncmp(text, time_text_prefix, time_text_prefix_length) != 0) {
    return false;
  }
  const char* p = text + time_text_prefix_length;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  // Accumulate towards the negative side, which holds one more value than the positive.
  constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
  int64_t value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    int64_t digit = *p - '0';
    if (value < (lowest + digit) / 10) return false;
    value = value * 10 - digit;
  }
  if (!negative) {
    if (value == lowest) return false;
    value = -value;
  }
  seconds = value;
  return true;
}

}  // namespace zelkc

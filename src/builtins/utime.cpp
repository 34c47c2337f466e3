// The utime_ family: turning a time text into a readable local date, and comparing two time
// texts. Both read their arguments with read_time_text (time_text.h) and keep no state.
#include <climits>
#include <cstdio>
#include <ctime>
#include <iterator>

#include "builtins/families.h"
#include "builtins/time_text.h"
#include "core/diag.h"
#include "engine/builtin.h"

namespace zelkc {

namespace {

// The layout the C standard gives asctime (and so ctime), without its line end: "Thu Jul  3
// 12:26:40 2003". Written here because not every C library keeps it (Windows' pads the day
// with a zero). False for a year that int cannot hold, where ctime gives no text either.
bool write_ctime_layout(const std::tm& t, string_t& out) {
  static constexpr char days[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr char months[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (t.tm_wday < 0 || t.tm_wday > 6 || t.tm_mon < 0 || t.tm_mon > 11) return false;
  const int64_t year = int64_t{t.tm_year} + 1900;
  if (year > INT_MAX) return false;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", days[t.tm_wday],
                months[t.tm_mon], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(year));
  out = buffer;
  return true;
}

builtin_done_t utime_to_str(run_context_t&, const builtin_args_t& args, builtin_result_t& result) {
  const string_t time = arg_string(args, 0);
  int64_t seconds = 0;
  result.text().clear();
  if (!read_time_text(time.c_str(), seconds)) {
    diag("utime_to_str: %s: unable to parse\n", time.c_str());
    return result.done();
  }
  // localtime gives no date for a year it cannot hold (or a time_t narrower than 64 bits
  // cannot hold the value): that is reported, never a crash.
  const std::time_t t = static_cast<std::time_t>(seconds);
  const std::tm* local = static_cast<int64_t>(t) == seconds ? std::localtime(&t) : nullptr;
  if (local == nullptr || !write_ctime_layout(*local, result.text())) {
    diag("utime_to_str: %s: unable to convert\n", time.c_str());
    return result.done();
  }
  return result.done();
}

builtin_done_t utime_is_later_than(run_context_t&, const builtin_args_t& args,
                                   builtin_result_t& result) {
  const string_t time1 = arg_string(args, 0);
  const string_t time2 = arg_string(args, 1);
  int64_t seconds1 = 0;
  int64_t seconds2 = 0;
  result.text().clear();
  if (!read_time_text(time1.c_str(), seconds1) || !read_time_text(time2.c_str(), seconds2)) {
    diag("utime_is_later_than: %s, %s: unable to parse\n", time1.c_str(), time2.c_str());
    return result.done();
  }
  if (seconds1 > seconds2) result.text() = "true";
  return result.done();
}

// clang-format off
constexpr builtin_param_t time_params[] = {{"time", type_string, nullptr}, {}};
constexpr builtin_param_t two_time_params[] = {
  {"time1", type_string, nullptr}, {"time2", type_string, nullptr}, {}};

constexpr builtin_func_t utime_records[] = {
  {"utime_is_later_than", utime_is_later_than, type_string, two_time_params,
   "returns not 'empty' if 'time1' is later than 'time2' (unix times)"},
  {"utime_to_str", utime_to_str, type_string, time_params,
   "unpacks unix time to string (like as ctime in C/C++, but without \\n at end)"},
};
// clang-format on
static_assert(std::size(utime_records) == 2);

}  // namespace

std::span<const builtin_func_t> utime_functions() { return utime_records; }

}  // namespace zelkc

// The utime_ family: turning a time text into a readable local date, and comparing two time
// texts. Both read their arguments with read_time_text (time_text.h) and keep no state.
#include <ctime>
#include <iterator>

#include "builtins/families.h"
#include "builtins/time_text.h"
#include "core/diag.h"
#include "engine/builtin.h"

namespace zelkc {

namespace {

builtin_done_t utime_to_str(run_context_t&, const builtin_args_t& args, builtin_result_t& result) {
  const string_t time = arg_string(args, 0);
  int64_t seconds = 0;
  result.text().clear();
  if (!read_time_text(time.c_str(), seconds)) {
    diag("utime_to_str: %s: unable to parse\n", time.c_str());
    return result.done();
  }
  // ctime gives no text for a year its layout cannot hold (or a time_t narrower than 64
  // bits cannot hold the value): that is reported, never a crash.
  const std::time_t t = static_cast<std::time_t>(seconds);
  const char* text = static_cast<int64_t>(t) == seconds ? std::ctime(&t) : nullptr;
  if (text == nullptr) {
    diag("utime_to_str: %s: unable to convert\n", time.c_str());
    return result.done();
  }
  result.text() = text;
  uint32_t length = result.text().length();
  if (length > 0 && result.text().at(length - 1) == '\n') result.text().set_at(length - 1, '\0');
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

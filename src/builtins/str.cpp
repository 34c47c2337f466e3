// The str_ family: joining and trimming string arrays, taking paths apart (path_names.h),
// escaping text for script source and splitting text at separator bytes. None has state,
// prints or fails.
#include <cstdio>
#include <iterator>
#include <string>

#include "builtins/families.h"
#include "builtins/path_names.h"
#include "engine/builtin.h"

namespace zelkc {

namespace {

// Long results are built in a std::string and assigned once: string_t grows in fixed steps,
// so appending piece by piece would copy the text over and over.
void join(const string_list_t& items, const char* delimiter, string_t& out) {
  std::string joined;
  for (uint32_t i = 0; i < items.count(); ++i) {
    // The delimiter goes in front of every item but the first, so none trails the last item and a
    // single item comes out bare. Empty items still get their delimiters.
    if (i > 0) joined += delimiter;
    joined += items.at(i).view();
  }
  out = string_t(std::string_view(joined));
}

// Shares its script name with the delimiter form below; the two records differ in their parameter
// lists. This one fixes the delimiter to a single space. An empty array gives the empty text.
builtin_done_t str_array_to_str(run_context_t&, const builtin_args_t& args,
                                builtin_result_t& result) {
  join(arg_list(args, 0), " ", result.text());
  return result.done();
}

builtin_done_t str_array_to_str_delimiter(run_context_t&, const builtin_args_t& args,
                                          builtin_result_t& result) {
  string_list_t items = arg_list(args, 0);
  // The pointer from c_str() may come from a temporary, which lives until the end of this whole
  // call. Storing the pointer in a variable first would lose that guarantee.
  join(items, arg_string(args, 1).c_str(), result.text());
  return result.done();
}

builtin_done_t str_array_first(run_context_t&, const builtin_args_t& args,
                               builtin_result_t& result) {
  string_list_t a = arg_list(args, 0);
  // The empty check must come before at(0). A script can't tell an empty array from one whose
  // first item is the empty text, since both give an empty result.
  return a.empty() ? result.set_empty() : result.set(a.at(0));
}

builtin_done_t str_array_last(run_context_t&, const builtin_args_t& args,
                              builtin_result_t& result) {
  string_list_t a = arg_list(args, 0);
  // count() - 1 is unsigned arithmetic and would wrap on an empty array, so the check has to come
  // first.
  return a.empty() ? result.set_empty() : result.set(a.at(a.count() - 1));
}

// Drops the item from the local list and then appends what is left to the result list, so the
// order of the remaining items is kept. An empty array gives an empty result.
builtin_done_t str_array_erase_first(run_context_t&, const builtin_args_t& args,
                                     builtin_result_t& result) {
  string_list_t a = arg_list(args, 0);
  a.remove_first();
  result.list().append_all(a);
  return result.done();
}

// Mirror of str_array_erase_first: {"a", "b", "c"} becomes {"a", "b"}, and an array of one item
// gives an empty list.
builtin_done_t str_array_erase_last(run_context_t&, const builtin_args_t& args,
                                    builtin_result_t& result) {
  string_list_t a = arg_list(args, 0);
  a.remove_last();
  result.list().append_all(a);
  return result.done();
}

// The built-ins that turn one string into another, each by a path function.
template <string_t (*transform)(const string_t&)>
builtin_done_t one_string(run_context_t&, const builtin_args_t& args, builtin_result_t& result) {
  // The view object is a temporary that lasts until the end of this statement, which covers both
  // the transform and the set. Because transform is a template argument, each path function gets a
  // handler of its own with the plain signature the record table needs.
  return result.set(transform(arg_string_view_t(args, 0).text()));
}

// List form of str_correct_path_separators. It gives one result item for each input item, in the
// same order, so a script can pair the two lists by position.
builtin_done_t str_correct_path_separators_list(run_context_t&, const builtin_args_t& args,
                                                builtin_result_t& result) {
  for (const string_t& s : arg_list(args, 0)) {
    result.list().append_copy(correct_path_separators(s));
  }
  return result.done();
}

// Written out rather than made with one_string, but it works the same way: with_ending_slash
// returns a new text, which becomes the result. The empty text turns into a lone separator.
builtin_done_t str_check_ending_slash(run_context_t&, const builtin_args_t& args,
                                      builtin_result_t& result) {
  return result.set(with_ending_slash(arg_string(args, 0)));
}

// Applies the same rule to each item separately. Items that already end in '/' or '\' pass through
// unchanged and still appear in the result, so the item count stays the same.
builtin_done_t str_check_ending_slash_list(run_context_t&, const builtin_args_t& args,
                                           builtin_result_t& result) {
  for (const string_t& s : arg_list(args, 0)) result.list().append_copy(with_ending_slash(s));
  return result.done();
}

// Bytes 1..31 without a short escape take the \xNN form; everything from 32 up (127 and the
// high half included) stands for itself.
string_t escape_encode(const string_t& what) {
  std::string out;
  for (uint32_t i = 0; i < what.length(); ++i) {
    // The cast matters where char is signed: a byte such as 0xE9 would be negative there, would
    // pass the c < 32 test below and would be written as an escape instead of standing for itself.
    const unsigned char c = static_cast<unsigned char>(what.at(i));
    switch (c) {
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (c < 32) {
          // The longest text written here is four characters and the terminator, for example \x1f,
          // so 8 bytes are enough. The two-digit format pads byte 1 to \x01.
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(c));
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return string_t(std::string_view(out));
}

// The quotes around the literal are not added, so the caller has to supply them. An empty text
// encodes to an empty text.
builtin_done_t str_escape_encode(run_context_t&, const builtin_args_t& args,
                                 builtin_result_t& result) {
  return result.set(escape_encode(arg_string(args, 0)));
}

// Encodes each item by itself and keeps empty items, so the result has as many items as the
// argument.
builtin_done_t str_escape_encode_list(run_context_t&, const builtin_args_t& args,
                                      builtin_result_t& result) {
  for (const string_t& s : arg_list(args, 0)) result.list().append_copy(escape_encode(s));
  return result.done();
}

// Every byte of the second argument is a separator by itself, not part of a longer delimiter. Runs
// of separators, and those at either end, give no pieces. With no separators the whole text is one
// piece, and an empty text gives an empty list.
builtin_done_t str_split(run_context_t&, const builtin_args_t& args, builtin_result_t& result) {
  const string_t src = arg_string(args, 0);
  const string_t separators = arg_string(args, 1);
  bool is_separator[256] = {};
  // The loop variable is unsigned char so that bytes from 128 up index the upper half of the table
  // instead of going negative. A separator named twice just sets the same entry again.
  for (unsigned char c : separators.view()) is_separator[c] = true;
  uint32_t start = 0;
  // The loop runs one step past the last byte so that the end of the text closes the last piece
  // like a separator. The end test must stay first in the condition, since it keeps at() from
  // being called with i equal to the length.
  for (uint32_t i = 0; i <= src.length(); ++i) {
    if (i == src.length() || is_separator[static_cast<unsigned char>(src.at(i))]) {
      // For "a,b;;c" the pieces start at 0, 2 and 5. At the second ';' both i and start are 4, so
      // nothing is added and start moves on to 5.
      if (i > start) {
        string_t piece;
        piece.assign_part(src, start, i - start);
        result.list().append_copy(piece);
      }
      start = i + 1;
    }
  }
  return result.done();
}

// clang-format off
constexpr builtin_param_t what_list_params[] = {{"what", type_string_list, nullptr}, {}};
// Each parameter list ends with an empty {} entry, which is not a parameter: this one describes
// two. A new parameter goes in front of it, in the order in which the handler reads its arguments
// by index.
constexpr builtin_param_t what_list_delimiter_params[] = {
  {"what", type_string_list, nullptr}, {"delimiter", type_string, nullptr}, {}};
constexpr builtin_param_t a_list_params[] = {{"a", type_string_list, nullptr}, {}};
constexpr builtin_param_t full_name_params[] = {{"full_name", type_string, nullptr}, {}};
constexpr builtin_param_t full_names_params[] = {{"full_names", type_string_list, nullptr}, {}};
constexpr builtin_param_t slash_params[] = {{"full_name", type_string, "full path name"}, {}};
constexpr builtin_param_t slash_list_params[] = {
  {"full_names", type_string_list, "full path names"}, {}};
constexpr builtin_param_t escape_params[] = {{"what", type_string, "string for convertation"}, {}};
constexpr builtin_param_t escape_list_params[] = {
  {"what", type_string_list, "strings for convertation"}, {}};
constexpr builtin_param_t split_params[] = {
  {"src", type_string, "strings for spliting"}, {"separators", type_string, "set of separators"}, {}};

// Kept in name order, with the overloads of one name next to each other: 18 records for 14 names.
// Overloads differ in their parameter lists, so two records must not share both name and parameter
// types. The count asserted below has to change together with the table. The types in a record
// must match what its handler reads and fills: text for type_string, the list for
// type_string_list.
constexpr builtin_func_t str_records[] = {
  {"str_array_erase_first", str_array_erase_first, type_string_list, a_list_params,
   "erases first item from specified array."},
  {"str_array_erase_last", str_array_erase_last, type_string_list, a_list_params,
   "erases last item from specified array."},
  {"str_array_first", str_array_first, type_string, a_list_params,
   "returns first item from array. Returns 'empty' if array has no items"},
  {"str_array_last", str_array_last, type_string, a_list_params,
   "returns last item from array. Returns 'empty' if array has no items"},
  {"str_array_to_str", str_array_to_str, type_string, what_list_params,
   "returns concatenation of all items from specified array. Items separated by spaces"},
  {"str_array_to_str", str_array_to_str_delimiter, type_string, what_list_delimiter_params,
   "returns concatenation of all items from specified array. Items separated by specified "
   "delimiter. Delimiter not added after last array item"},
  {"str_check_ending_slash", str_check_ending_slash, type_string, slash_params,
   "adds ending slash to path name (if needed). Default path separator for current platform used."},
  {"str_check_ending_slash", str_check_ending_slash_list, type_string_list, slash_list_params,
   "adds ending slash to path name (if needed). Default path separator for current platform used."},
  {"str_correct_path_separators", one_string<correct_path_separators>, type_string, full_name_params,
   "changes path separators by default separator on current platform"},
  {"str_correct_path_separators", str_correct_path_separators_list, type_string_list,
   full_names_params, "changes path separators by default separator on current platform"},
  {"str_escape_encode", str_escape_encode, type_string, escape_params,
   "makes representation of string which can be used in zelk source code. Special and non "
   "printable characters converted to appropriate escape sequences. Result is not enclosed in "
   "double quotes."},
  {"str_escape_encode", str_escape_encode_list, type_string_list, escape_list_params,
   "makes representation of strings which can be used in zelk source code. Special and non "
   "printable characters converted to appropriate escape sequences. Result is not enclosed in "
   "double quotes."},
  {"str_exclude_file_ext", one_string<exclude_file_ext>, type_string, full_name_params,
   "returns file path and file name without extension"},
  {"str_exclude_file_path", one_string<exclude_file_path>, type_string, full_name_params,
   "returns file name and extension"},
  {"str_extract_file_ext", one_string<extract_file_ext>, type_string, full_name_params,
   "returns only extension with point"},
  {"str_extract_file_name", one_string<extract_file_name>, type_string, full_name_params,
   "returns only file name (without path and extension)"},
  {"str_extract_file_path", one_string<extract_file_path>, type_string, full_name_params,
   "returns only path name (without file name and extension)"},
  {"str_split", str_split, type_string_list, split_params,
   "Split string into pieces. Empty pieces ignored"},
};
// clang-format on
static_assert(std::size(str_records) == 18);

}  // namespace

// The table has static storage, so the span stays valid for the whole life of the process and the
// caller owns nothing.
std::span<const builtin_func_t> str_functions() { return str_records; }

}  // namespace zelkc

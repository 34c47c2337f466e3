// The words a run records for zelkc_query_cmd_line_args: what a script needs to start another
// run of zelkc with the same preprocessor options.
#pragma once

#include "core/string_list.h"
#include "driver/option.h"

namespace zelkc {

// The command line's own -u, then -d, then -i values as "name value" (empty values skipped,
// -i values as written), then "@path" for each response file, then "-c" when compile_only.
// Options from ZELK4 and from inside response files are not passed in: they are not recorded.
void collect_recorded_cmd_line(const list_option_t& undefine, const list_option_t& define,
                               const list_option_t& include, const response_option_t& responses,
                               bool compile_only, string_list_t& out);

}  // namespace zelkc

// The preprocessor stage of a run, as the driver calls it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "preprocessor/pp_symbol_table.h"
#include "preprocessor/pp_text.h"

namespace zelkc {

// Preprocesses the main script into text. 0 on success; any other value means the
// preprocessing failed and its messages have been printed.
[[nodiscard]] int32_t preprocess_main_file(const char* file_name, pp_symbol_table_t& symbols,
                                           pp_text_t& text);

// The -pre output: "#line %u \"%s\"\n%s\n" for every block in order.
void dump_pp_text(const pp_text_t& text, FILE* out);

}  // namespace zelkc

// The preprocessor stage as the driver calls it: the main file's run and the -pre dump.
#include "preprocessor/preprocess.h"

#include <memory>

#include "preprocessor/pp_parser.h"

namespace zelkc {

int32_t preprocess_main_file(const char* file_name, pp_symbol_table_t& symbols, pp_text_t& text) {
  symbols.set_include_depth(1);
  auto parser = std::make_unique<pp_parser_t>(symbols, text);
  return parser->run(file_name);
}

void dump_pp_text(const pp_text_t& text, FILE* out) {
  for (uint32_t i = 0; i < text.count(); ++i) {
    const pp_block_t& b = text.block_at(i);
    std::fprintf(out, "#line %u \"%s\"\n", b.line, b.file);
    // Written by length: a NUL byte copied from a source file must not cut the block.
    std::fwrite(b.text.text(), 1, b.text.length(), out);
    std::fputc('\n', out);
  }
}

}  // namespace zelkc

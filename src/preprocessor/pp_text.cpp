// pp_text_t: files and blocks of the preprocessed text.
#include "preprocessor/pp_text.h"

#include "core/alloc.h"

namespace zelkc {

namespace {
constexpr size_t kept_buffer_capacity = 1 << 16;
}  // namespace

pp_text_t::~pp_text_t() {
  delete open_block_;
  for (pp_block_t* b : blocks_) delete b;
}

void pp_text_t::begin_file(const char* name) {
  file_names_.append_copy(name);
  current_file_ = file_names_.at(file_names_.count() - 1).text();
  file_stack_.append(current_file_);
}

void pp_text_t::begin_block(uint32_t line) {
  close_block();
  open_block_ = new pp_block_t{current_file_, line, string_t()};
}

void pp_text_t::close_block() {
  if (open_block_ == nullptr) return;
  open_block_->text.append_bytes(open_text_.data(), to_u32(open_text_.size()));
  // A long block's buffer is not kept for the rest of the run, only a common one's.
  if (open_text_.capacity() > kept_buffer_capacity) {
    std::string().swap(open_text_);
  } else {
    open_text_.clear();
  }
  blocks_.append(open_block_);
  open_block_ = nullptr;
}

void pp_text_t::end_file() {
  close_block();
  if (file_stack_.count() != 0) file_stack_.take_at(file_stack_.count() - 1);
  current_file_ = file_stack_.count() != 0 ? file_stack_.at(file_stack_.count() - 1) : nullptr;
}

}  // namespace zelkc

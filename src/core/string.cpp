// string_t: buffer management under the capacity rule.
#include "core/string.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#ifndef _WIN32
#include <pthread.h>  // a thread's end, for the pooled buffers
#endif

#include "core/alloc.h"

namespace zelkc {

namespace {

// Short buffers are pooled (below) except under AddressSanitizer and on Windows, which has no
// POSIX thread keys (and whose toolchain runs no destructor of a thread's own object), so that
// an ended thread's buffers could serve nobody.
#if defined(__SANITIZE_ADDRESS__) || defined(_WIN32)
#define ZELKC_POOLED_BUFFERS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELKC_POOLED_BUFFERS 0
#endif
#endif
#ifndef ZELKC_POOLED_BUFFERS
#define ZELKC_POOLED_BUFFERS 1
#endif

#if ZELKC_POOLED_BUFFERS
// Names, and most other texts, are shorter than 128 bytes, so the capacity rule gives their
// buffers 64 or 128 bytes; a large build makes and drops them by the hundred thousand, and
// malloc spends a hundred instructions and more on each new one. Buffers of those two sizes
// come from blocks that last as long as the process: each thread takes them from lists of
// its own and gives them back to its own, without a lock. A buffer given back on another
// thread than the one that took it simply joins that thread's list; buffers are all alike.
// A thread that ends hands its lists to the shared ones, where a thread whose own lists have
// run dry looks before it makes a block, so helper threads started again and again reuse the
// same blocks. Under AddressSanitizer every buffer is malloc's, so that its bounds and life
// stay checked.
constexpr uint32_t pooled_limit = 128;
constexpr uint32_t size_classes = pooled_limit / 64;
constexpr uint32_t buffers_per_block = 512;

struct free_buffer_t {
  free_buffer_t* next;
};
struct size_class_t {
  free_buffer_t* free;
  char* next;  // the unused rest of the thread's newest block
  char* end;
};
struct thread_buffers_t {
  size_class_t classes[size_classes];
};
// Trivial, so that the many uses of it need no check that it was made.
constinit thread_local thread_buffers_t thread_buffers{};

// Every block is linked through its first bytes: the blocks stay reachable from here to the
// end, so that a leak checker counts none of them lost when their thread has ended.
std::mutex shared_mutex;
void* newest_block = nullptr;
size_t blocks_made = 0;
free_buffer_t* shared_free[size_classes] = {};

constexpr size_t block_header = 64;

// At a thread's end, its buffers, the unused rest of its blocks included, go to the shared
// lists.
void give_back_thread_buffers() {
  for (uint32_t c = 0; c < size_classes; ++c) {
    size_class_t& sizes = thread_buffers.classes[c];
    uint32_t capacity = (c + 1) * 64;
    for (; sizes.next != sizes.end; sizes.next += capacity) {
      auto* buffer = reinterpret_cast<free_buffer_t*>(sizes.next);
      buffer->next = sizes.free;
      sizes.free = buffer;
    }
    if (sizes.free == nullptr) continue;
    free_buffer_t* last = sizes.free;
    while (last->next != nullptr) last = last->next;
    std::lock_guard<std::mutex> lock(shared_mutex);
    last->next = shared_free[c];
    shared_free[c] = sizes.free;
    sizes.free = nullptr;
  }
}
// The hand-over at a thread's end is a thread key's destructor rather than a thread-local
// object's: registering the latter allocates, and where memory has run out the C library ends
// the process on the spot instead of letting malloc's failure take its orderly course. Setting
// a key's value allocates nothing for the first keys of a process, and a failure there only
// leaves the thread's buffers to itself.
void thread_ends(void*) { give_back_thread_buffers(); }
constinit thread_local bool thread_end_armed = false;

void arm_thread_end() {
  static pthread_key_t key;
  static const bool have_key = pthread_key_create(&key, thread_ends) == 0;
  if (have_key) (void)pthread_setspecific(key, &thread_end_armed);
  thread_end_armed = true;
}

[[gnu::noinline]] char* refill(size_class_t& sizes, uint32_t capacity) {
  if (!thread_end_armed) arm_thread_end();
  uint32_t c = capacity / 64 - 1;
  char* block = nullptr;
  {
    std::lock_guard<std::mutex> lock(shared_mutex);
    if (free_buffer_t* buffer = shared_free[c]) {
      shared_free[c] = nullptr;
      sizes.free = buffer->next;
      return reinterpret_cast<char*>(buffer);
    }
    block = static_cast<char*>(checked_malloc(block_header + size_t{buffers_per_block} * capacity));
    std::memcpy(block, &newest_block, sizeof newest_block);
    newest_block = block;
    ++blocks_made;
  }
  sizes.next = block + block_header + capacity;
  sizes.end = block + block_header + size_t{buffers_per_block} * capacity;
  return block + block_header;
}

char* new_buffer(uint32_t capacity) {
  if (capacity <= pooled_limit) {
    size_class_t& sizes = thread_buffers.classes[capacity / 64 - 1];
    if (free_buffer_t* buffer = sizes.free) {
      sizes.free = buffer->next;
      return reinterpret_cast<char*>(buffer);
    }
    if (sizes.next == sizes.end) return refill(sizes, capacity);
    char* buffer = sizes.next;
    sizes.next += capacity;
    return buffer;
  }
  return static_cast<char*>(checked_malloc(capacity));
}

void free_buffer(char* text, uint32_t capacity) {
  if (capacity <= pooled_limit) {
    size_class_t& sizes = thread_buffers.classes[capacity / 64 - 1];
    auto* buffer = reinterpret_cast<free_buffer_t*>(text);
    buffer->next = sizes.free;
    sizes.free = buffer;
    return;
  }
  std::free(text);
}

size_t count_blocks() {
  std::lock_guard<std::mutex> lock(shared_mutex);
  return blocks_made;
}
#else
char* new_buffer(uint32_t capacity) { return static_cast<char*>(checked_malloc(capacity)); }
void free_buffer(char* text, uint32_t) { std::free(text); }
size_t count_blocks() { return 0; }
#endif

}  // namespace

size_t string_buffer_blocks() { return count_blocks(); }

string_t::string_t() : text_(new_buffer(64)), length_(0), capacity_(64) { text_[0] = '\0'; }

string_t::string_t(const char* text) : string_t(text, to_u32(std::strlen(text))) {}

string_t::string_t(std::string_view text) : string_t(text.data(), to_u32(text.size())) {}

string_t::string_t(const char* text, uint32_t count)
    : text_(nullptr), length_(count), capacity_(capacity_for(uint64_t{count} + 1)) {
  text_ = new_buffer(capacity_);
  if (count != 0) std::memcpy(text_, text, count);
  text_[count] = '\0';
}

string_t::string_t(const string_t& other)
    : text_(new_buffer(other.capacity_)), length_(other.length_), capacity_(other.capacity_) {
  std::memcpy(text_, other.text_, length_ + 1);
}

// A moved-from string is left as a valid empty string, never with a null buffer.
string_t::string_t(string_t&& other) noexcept
    : text_(other.text_), length_(other.length_), capacity_(other.capacity_) {
  other.text_ = new_buffer(64);
  other.text_[0] = '\0';
  other.length_ = 0;
  other.capacity_ = 64;
}

string_t& string_t::operator=(const string_t& other) {
  assign(other);
  return *this;
}

string_t& string_t::operator=(string_t&& other) noexcept {
  if (this != &other) {
    char* t = text_;
    uint32_t l = length_, c = capacity_;
    text_ = other.text_;
    length_ = other.length_;
    capacity_ = other.capacity_;
    other.text_ = t;
    other.length_ = l;
    other.capacity_ = c;
  }
  return *this;
}

string_t& string_t::operator=(const char* text) {
  assign(text);
  return *this;
}

string_t::~string_t() { free_buffer(text_, capacity_); }

void string_t::assign(const char* text) {
  if (text == text_) return;
  uint32_t n = to_u32(std::strlen(text));
  uint32_t cap = capacity_for(uint64_t{n} + 1);
  if (cap == capacity_) {
    // The buffer already has the size the rule gives; memmove, as the text may lie inside it.
    std::memmove(text_, text, n + 1);
    length_ = n;
    return;
  }
  // The new buffer is filled before the old one goes, so a text inside it stays readable.
  char* buf = new_buffer(cap);
  std::memcpy(buf, text, n + 1);
  free_buffer(text_, capacity_);
  text_ = buf;
  length_ = n;
  capacity_ = cap;
}

void string_t::assign_part_other(const char* source, uint32_t offset, uint32_t count) {
  if (count == 0) {
    length_ = 0;
    text_[0] = '\0';
    return;
  }
  if (count >= capacity_) {
    uint32_t cap = capacity_for(uint64_t{count} + 1);
    char* buf = new_buffer(cap);
    std::memcpy(buf, source + offset, count);
    free_buffer(text_, capacity_);
    text_ = buf;
    capacity_ = cap;
  } else {
    std::memmove(text_, source + offset, count);
  }
  length_ = count;
  text_[count] = '\0';
}

void string_t::grow_to(uint32_t new_capacity) {
  char* buf = new_buffer(new_capacity);
  std::memcpy(buf, text_, length_ + 1);
  free_buffer(text_, capacity_);
  text_ = buf;
  capacity_ = new_capacity;
}

void string_t::append(const char* text) { append_bytes(text, to_u32(std::strlen(text))); }

void string_t::append(const string_t& other) {
  if (&other == this) {
    string_t copy(other);
    append_bytes(copy.text_, copy.length_);
  } else {
    append_bytes(other.text_, other.length_);
  }
}

void string_t::append_bytes(const char* bytes, uint32_t count) {
  uint64_t new_length = uint64_t{length_} + count;
  if (new_length >= capacity_) {
    if (new_length + 1 > UINT32_MAX) out_of_memory();
    // bytes may point into our own buffer; copy them out before it moves.
    if (bytes >= text_ && bytes < text_ + capacity_) {
      string_t copy(bytes, count);
      grow_to(capacity_for(new_length + 1));
      std::memcpy(text_ + length_, copy.text_, count);
    } else {
      grow_to(capacity_for(new_length + 1));
      std::memcpy(text_ + length_, bytes, count);
    }
  } else {
    std::memmove(text_ + length_, bytes, count);
  }
  length_ = static_cast<uint32_t>(new_length);
  text_[length_] = '\0';
}

void string_t::append(char c) {
  uint32_t new_length = length_ + 1;
  if (new_length >= capacity_) grow_to(capacity_for(uint64_t{new_length} + 1));
  text_[new_length - 1] = c;
  text_[new_length] = '\0';
  length_ = new_length;
}

void string_t::set_at(uint32_t position, char c) {
  text_[position] = c;
  if (c == '\0') length_ = position;
}

void string_t::to_lower() {
  for (uint32_t i = 0; i < length_; ++i)
    text_[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text_[i])));
}

int string_t::compare(const char* other) const {
  if (other == text_) return 0;
  const auto* a = reinterpret_cast<const unsigned char*>(text_);
  const auto* b = reinterpret_cast<const unsigned char*>(other);
  for (;; ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (*a == 0) return 0;
  }
}

int string_t::compare(const string_t& other) const { return compare(other.text_); }

}  // namespace zelkc

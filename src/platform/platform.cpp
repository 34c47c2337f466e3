// The platform in use, the file-system generation and the override for tests: the same on
// every platform, around the native_platform() that the build's platform file defines.
#include "platform/platform.h"

namespace zelkc {

namespace {
platform_t* current = nullptr;
uint64_t generation = 1;
}  // namespace

platform_t& platform() { return current != nullptr ? *current : native_platform(); }

uint64_t fs_generation() { return generation; }

void fs_changed() { ++generation; }

// Another platform is another file system: nothing learnt about the previous one holds.
scoped_platform_override_t::scoped_platform_override_t(platform_t& replacement)
    : previous_(current) {
  current = &replacement;
  fs_changed();
}

scoped_platform_override_t::~scoped_platform_override_t() {
  current = previous_;
  fs_changed();
}

}  // namespace zelkc

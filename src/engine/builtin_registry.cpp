// The built-in registry: sorted insertion of the families' records, look-up by name,
// overload resolution with its failure report, signatures and the -api listing.
#include "engine/builtin_registry.h"

#include <cstdlib>
#include <cstring>

#include "core/diag.h"

namespace zelkc {

namespace {

// Byte-wise, as string_t compares.
int compare_names(const char* a, const char* b) { return std::strcmp(a, b); }

// The walk to the null-name entry gives the parameter count, and comparing it first keeps the loop
// inside both arrays. An argument that is neither scalar nor array passes both kind tests, so a
// nested call has to be resolved before it serves as an argument here.
bool matches(const builtin_func_t& func, const builtin_args_t& args) {
  uint32_t n = 0;
  while (func.params[n].name != nullptr) ++n;
  if (n != args.count()) return false;
  for (uint32_t i = 0; i < n; ++i) {
    const expr_node_t* a = args.at(i);
    // Both tests apply: `empty`, scalar and array at once, matches no parameter.
    if (a->is_scalar() && func.params[i].type != type_string) return false;
    if (a->is_array() && func.params[i].type != type_string_list) return false;
  }
  return true;
}

}  // namespace

// Stores pointers into the families' tables, not copies, so those tables must outlive the
// registry.
builtin_registry_t::builtin_registry_t(std::span<const std::span<const builtin_func_t>> families,
                                       run_context_t* run, uint32_t expected_count)
    : funcs_(128), run_(run) {
  for (const auto& family : families) {
    for (const builtin_func_t& func : family) {
      // Upper bound: equal names go after those already present, keeping table order.
      uint32_t lo = 0, hi = funcs_.count();
      // With get, join, zz_last present, a second join probes index 1, is not less, so lo becomes
      // 2; it is less than zz_last, so hi becomes 2, and it goes in right after the first join.
      while (lo != hi) {
        uint32_t mid = (lo + hi) / 2;
        if (compare_names(func.name, funcs_.at(mid)->name) < 0) {
          hi = mid;
        } else {
          lo = mid + 1;
        }
      }
      funcs_.insert_at(lo, &func);
    }
  }
  if (funcs_.count() != expected_count) {
    diag("zelkc: internal error: %u built-in overloads registered, expected %u\n", funcs_.count(),
         expected_count);
    std::abort();
  }
}

// Lower bound, unlike the constructor's search: an equal name moves hi down, so the result is the
// first of its overloads and a walk with next_overload misses none.
uint32_t builtin_registry_t::find_first(const char* name) const {
  uint32_t lo = 0, hi = funcs_.count();
  while (lo != hi) {
    uint32_t mid = (lo + hi) / 2;
    if (compare_names(funcs_.at(mid)->name, name) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo < funcs_.count() && compare_names(funcs_.at(lo)->name, name) == 0) return lo;
  return not_found;
}

// Looking one place ahead is enough because sorting puts equal names side by side. The index must
// be a real position: not_found + 1 would wrap to 0.
uint32_t builtin_registry_t::next_overload(uint32_t index) const {
  if (index + 1 < funcs_.count() &&
      compare_names(funcs_.at(index + 1)->name, funcs_.at(index)->name) == 0)
    return index + 1;
  return not_found;
}

const builtin_func_t* builtin_registry_t::resolve(const char* name, const builtin_args_t& args,
                                                  const char* file, unsigned line) const {
  // The first match in table order wins. For an unknown name this is not_found, so both loops over
  // the overloads are skipped and the report lists no candidates.
  uint32_t first = find_first(name);
  for (uint32_t i = first; i != not_found; i = next_overload(i)) {
    if (matches(*funcs_.at(i), args)) return funcs_.at(i);
  }
  diag("%s: %u: no appropriate function found for call: %s(", file, line, name);
  for (uint32_t i = 0; i < args.count(); ++i) {
    diag(" %s", args.at(i)->is_scalar() ? "string" : "string[]");
    diag("%s", i + 1 < args.count() ? "," : " ");
  }
  diag(")\n\tcandidates are:\n");
  for (uint32_t i = first; i != not_found; i = next_overload(i)) {
    diag("\t\t%s", signature_text(*funcs_.at(i)).c_str());
  }
  return nullptr;
}

std::string builtin_registry_t::signature_text(const builtin_func_t& func) {
  std::string text = func.return_type == type_string_list ? "string[]\n" : "string\n";
  text += func.name;
  text += "(";
  for (const builtin_param_t* p = func.params; p->name != nullptr; ++p) {
    text += p->type == type_string_list ? " string[] " : " string ";
    text += p->name;
    // Reading p[1] stays in bounds because p is a named entry, so at least the null-name entry
    // follows it.
    text += p[1].name != nullptr ? "," : " ";
  }
  text += ");\n";
  return text;
}

void builtin_registry_t::print_signature(const builtin_func_t& func, FILE* out) {
  std::fputs(signature_text(func).c_str(), out);
}

void builtin_registry_t::print_api(FILE* out) const {
  for (const builtin_func_t* func : funcs_) {
    print_signature(*func, out);
    if (func->description != nullptr) std::fprintf(out, "\t%s\n", func->description);
    for (const builtin_param_t* p = func->params; p->name != nullptr; ++p) {
      if (p->description != nullptr) std::fprintf(out, "\t%s\t%s\n", p->name, p->description);
    }
  }
}

}  // namespace zelkc

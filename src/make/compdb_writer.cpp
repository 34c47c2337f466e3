// The JSON compilation database: shell splitting of build commands and JSON quoting.
#include "make/compdb_writer.h"

#include <cstdio>

namespace zelkc {

namespace {

// Turns plan nodes into the text of a JSON compilation database. compdb_text takes the nodes whose
// first dependence is named like a C or C++ source and tries their commands in order with
// compile_arguments. That function splits the line with shell_splitter_t and keeps the first
// simple command that has the source as a whole word. The splitter's methods advance one shared
// cursor, so an instance serves a single split. A node without a matching command leaves no entry.
bool is_blank(char c) { return c == ' ' || c == '\t'; }
// Characters that end a word and separate two simple commands.
bool is_separator(char c) { return c == ';' || c == '&' || c == '|' || c == '(' || c == ')'; }
bool is_redirection(char c) { return c == '<' || c == '>'; }
bool is_digits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}
// NAME=... before the command word.
bool is_assignment(const std::string& word) {
  // The name before the first = must not be empty or start with a digit: A1=x passes, while =x and
  // 1A=x do not.
  size_t eq = word.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  for (size_t i = 0; i < eq; ++i) {
    char c = word[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

// Splits a shell command line into simple commands, each a list of words, as /bin/sh reads
// them: what it needs to find the compile command, not a shell.
class shell_splitter_t {
 public:
  explicit shell_splitter_t(std::string_view text) : text_(text) {}

  // False on an open quote or a trailing backslash.
  bool split(std::vector<std::vector<std::string>>& commands) {
    // Words go to commands.back(), so one list must be open from the start. A separator opens
    // another only when the current one has words, so && adds no empty command, and at most one
    // empty list is left to pop at the end.
    commands.emplace_back();
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (is_blank(c)) {
        ++pos_;
      } else if (c == '\n' || is_separator(c)) {
        ++pos_;
        if (!commands.back().empty()) commands.emplace_back();
      } else if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        // A # is tested for only where a word would start, so in a#b it is an ordinary character
        // of the word.
        std::string word;
        bool quoted = false;
        if (!read_word(word, quoted)) return false;
        // In 2>err the digits touch the operator and are dropped as its descriptor. In "2">x the
        // quotes make them an argument, and in 2 >x the blank does.
        if (pos_ < text_.size() && is_redirection(text_[pos_]) && !quoted && is_digits(word)) {
          word.clear();  // the file descriptor of "2>err"
        }
        // The quoted flag tells the empty argument "" from no word at all, which is what a
        // backslash before a line end leaves when it stands alone.
        if (!word.empty() || quoted) commands.back().push_back(word);
        if (pos_ < text_.size() && is_redirection(text_[pos_]) && !skip_redirection()) {
          return false;
        }
      }
    }
    if (commands.back().empty()) commands.pop_back();
    return true;
  }

 private:
  // Reads one word up to a blank, a line end, a separator or a redirection.
  bool read_word(std::string& word, bool& quoted) {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (is_blank(c) || c == '\n' || is_separator(c) || is_redirection(c)) return true;
      ++pos_;
      // Quotes do not end a word, so neighbouring pieces join: -D'X="1"' becomes -DX="1".
      if (c == '\'') {
        quoted = true;
        size_t end = text_.find('\'', pos_);
        if (end == std::string_view::npos) return false;
        word.append(text_.substr(pos_, end - pos_));
        pos_ = end + 1;
      } else if (c == '"') {
        quoted = true;
        if (!read_double_quoted(word)) return false;
      } else if (c == '\\') {
        if (pos_ >= text_.size()) return false;
        char next = text_[pos_++];
        if (next != '\n') word.push_back(next);
      } else {
        word.push_back(c);
      }
    }
    return true;
  }

  // Inside double quotes a backslash quotes only $ ` " \ and the line end.
  bool read_double_quoted(std::string& word) {
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '"') return true;
      // Before other characters the backslash itself stays: "\x" keeps both characters, while "\""
      // gives one quote mark.
      if (c == '\\' && pos_ < text_.size()) {
        char next = text_[pos_];
        if (next == '$' || next == '`' || next == '"' || next == '\\' || next == '\n') {
          ++pos_;
          if (next != '\n') word.push_back(next);
          continue;
        }
      }
      word.push_back(c);
    }
    return false;
  }

  // At < or >: the operator (>, >>, >&, <, <<, <>, <&, >|) and its target word go.
  bool skip_redirection() {
    // The operator is skipped by kind of character, not matched exactly: in 2>&1 this takes >& and
    // leaves 1 to be read as the target.
    ++pos_;
    while (pos_ < text_.size() &&
           (is_redirection(text_[pos_]) || text_[pos_] == '&' || text_[pos_] == '|')) {
      ++pos_;
    }
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
    std::string target;
    bool quoted = false;
    // A missing target reads as an empty word and still succeeds; an open quote or a trailing
    // backslash fails.
    return read_word(target, quoted);
  }

  // A view, not a copy: the command text must stay alive while the splitter is in use.
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

bool is_c_or_cpp_source(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  // A dot before the last slash belongs to a folder, so dir.c/a has no extension. Both kinds of
  // slash count.
  size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos && slash > dot) return false;
  std::string_view ext = name.substr(dot + 1);
  // The comparison is case-sensitive: CPP and C match, Cpp does not.
  for (std::string_view known : {"c", "cc", "cp", "cxx", "cpp", "CPP", "c++", "C"}) {
    if (ext == known) return true;
  }
  return false;
}

// On false, words is left as the caller passed it.
bool compile_arguments(std::string_view command, std::string_view source,
                       std::vector<std::string>& words) {
  std::vector<std::vector<std::string>> commands;
  if (!shell_splitter_t(command).split(commands)) return false;
  for (std::vector<std::string>& simple : commands) {
    bool names_source = false;
    // The comparison is made after quotes are removed and on whole words, so 'my file.c' matches
    // my file.c, and a.c does not match a.c.bak.
    for (const std::string& word : simple) names_source = names_source || word == source;
    if (!names_source) continue;
    size_t first = 0;
    while (first < simple.size() && is_assignment(simple[first])) ++first;
    words.assign(simple.begin() + static_cast<std::ptrdiff_t>(first), simple.end());
    return true;
  }
  return false;
}

std::string json_quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Where char is signed, bytes from 0x80 up are negative. Without the cast they would be
        // taken for control characters instead of passing unchanged.
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
          out += buf;
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string compdb_text(const std::vector<plan_node_t>& nodes) {
  std::string out = "[";
  bool any = false;
  for (const plan_node_t& node : nodes) {
    // The empty test must come first, because front() on an empty vector is undefined.
    if (node.deps.empty() || !is_c_or_cpp_source(node.deps.front())) continue;
    const std::string& source = node.deps.front();
    std::vector<std::string> words;
    bool found = false;
    for (size_t i = 0; i < node.cmds.size() && !found; ++i) {
      found = compile_arguments(node.cmds[i], source, words);
    }
    if (!found) continue;
    // The comma goes in front of an entry, since it is not yet known whether another will follow
    // and JSON allows no trailing comma.
    out += any ? ",\n  {" : "\n  {";
    any = true;
    out += "\n    \"directory\": " + json_quoted(node.directory) + ",\n";
    out += "    \"file\": " + json_quoted(source) + ",\n";
    out += "    \"output\": " + json_quoted(node.name) + ",\n";
    out += "    \"arguments\": [";
    for (size_t i = 0; i < words.size(); ++i) {
      if (i > 0) out += ", ";
      out += json_quoted(words[i]);
    }
    out += "]\n  }";
  }
  out += any ? "\n]\n" : "]\n";
  return out;
}

}  // namespace zelkc

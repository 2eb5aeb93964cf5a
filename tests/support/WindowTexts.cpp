/*
 * Reads a bash file of NAME='text' assignments into a name-to-text map and fills the {} in its
 * texts. ParseWindowTexts walks the source line by line, takes each name and hands the rest of the
 * line to AssignedValue. AssignedValue rebuilds the value, or throws through Refuse on any form
 * this reader would take otherwise than bash. WindowTexts loads the file once into a
 * function-local static, and FillWindowText reads from that table.
 */
#include "tests/support/WindowTexts.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

namespace {

bool StartsName(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool InName(char c) { return StartsName(c) || (c >= '0' && c <= '9'); }

[[noreturn]] void Refuse(std::size_t lineNumber, std::string_view line, const std::string& why) {
  throw std::runtime_error("window texts, line " + std::to_string(lineNumber) + " (" + std::string(line) +
                           "): " + why + "; bash would read it otherwise than this reader");
}

// The value of an assignment, from just after its "=".
std::string AssignedValue(std::string_view rest, std::size_t lineNumber, std::string_view line) {
  std::string value;
  std::size_t at = 0;
  // Traced on 'It'\''s {}': the quoted It, then the escaped quote, then the quoted s {} give It's
  // {}. An empty rest gives an empty value, as NAME= does in bash.
  while (at < rest.size()) {
    const char c = rest[at];
    if (c == '\'') {
      const std::size_t close = rest.find('\'', at + 1);
      if (close == std::string_view::npos) Refuse(lineNumber, line, "a quote left open");
      value.append(rest.substr(at + 1, close - at - 1));
      at = close + 1;
    } else if (c == '\\') {
      // In bash a trailing backslash joins the next line, and this line-by-line reader cannot
      // follow that.
      if (at + 1 == rest.size()) Refuse(lineNumber, line, "a backslash that continues the line");
      value += rest[at + 1];
      at += 2;
    } else if (c == ' ' || c == '\t') {
      // A blank ends the value, and only a comment may follow it; a further word would make bash
      // run a command with NAME set instead of assigning it.
      const std::size_t next = rest.find_first_not_of(" \t", at);
      if (next != std::string_view::npos && rest[next] != '#')
        Refuse(lineNumber, line, "more than one word after the name");
      break;
    } else {
      // Double quotes, $ and any other bare character are refused here, the \r of a CRLF line
      // among them.
      Refuse(lineNumber, line, std::string("'") + c + "' outside single quotes");
    }
  }
  return value;
}

}  // namespace

WindowTextTable ParseWindowTexts(std::string_view source) {
  WindowTextTable table;
  std::size_t lineNumber = 0;
  while (!source.empty()) {
    const std::size_t end = source.find('\n');
    const std::string_view line = source.substr(0, end);
    source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
    ++lineNumber;
    std::size_t nameEnd = 0;
    if (line.empty() || !StartsName(line[0])) continue;
    while (nameEnd < line.size() && InName(line[nameEnd])) ++nameEnd;
    // Lines that do not start with a name are passed over, and so is a name not followed at once
    // by =, such as the shell function's header.
    if (nameEnd == line.size() || line[nameEnd] != '=') continue;
    // insert_or_assign lets a later assignment of the same name win, as it would in bash.
    table.insert_or_assign(std::string(line.substr(0, nameEnd)),
                           AssignedValue(line.substr(nameEnd + 1), lineNumber, line));
  }
  return table;
}

std::string FillWindowText(const WindowTextTable& table, std::string_view name,
                           std::span<const std::string_view> fills) {
  const auto found = table.find(name);
  if (found == table.end()) throw std::runtime_error("no window text named " + std::string(name));
  const std::string& text = found->second;
  std::string filled;
  std::size_t from = 0;
  for (const std::string_view fill : fills) {
    // The search runs over the stored text only, so a fill that itself contains {} is never filled
    // again: Copy to {} with the fill a{}b gives Copy to a{}b.
    const std::size_t hole = text.find("{}", from);
    if (hole == std::string::npos)
      throw std::runtime_error("window text " + std::string(name) + " has fewer {} than the " +
                               std::to_string(fills.size()) + " fills given");
    filled.append(text, from, hole - from).append(fill);
    from = hole + 2;
  }
  if (text.find("{}", from) != std::string::npos)
    throw std::runtime_error("window text " + std::string(name) + " has more {} than the " +
                             std::to_string(fills.size()) + " fills given");
  return filled.append(text, from);
}

std::filesystem::path WindowTextsFile() { return KESTU_WINDOW_TEXTS; }

const WindowTextTable& WindowTexts() {
  // A throw from the loader leaves the static uninitialized, so the next call tries to read the
  // file again.
  static const WindowTextTable table = [] {
    std::ifstream file(WindowTextsFile(), std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + WindowTextsFile().string());
    std::ostringstream source;
    source << file.rdbuf();
    return ParseWindowTexts(source.str());
  }();
  return table;
}

}  // namespace testing_support

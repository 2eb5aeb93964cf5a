// How the lines of a hive file read: its header and encoding, its key lines
// and value lines, and the small text helpers the readers call on every
// line. Only the hive reader's own files include it.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/registry/hive.h"

namespace registry {

// Inline: the readers call these on every line.
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

inline std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

inline std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

inline std::string_view Trim(std::string_view text) { return TrimRight(TrimLeft(text)); }

inline int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The letter case of 1252 as a table: every path the readers see is lowered.
extern const std::array<char, 256> kLowerCase;

inline char Lower(char c) { return kLowerCase[static_cast<unsigned char>(c)]; }

void LowerCase(std::string& text);

// UTF-16LE bytes to ANSI; an odd last byte is dropped.
std::string Utf16BytesToAnsi(std::string_view bytes);

HiveSyntax SyntaxOfHeader(std::string_view line);

// How a file's text is encoded on disk.
enum class TextForm { Ansi, Utf8, Utf16 };

struct Encoding {
  TextForm form = TextForm::Ansi;
  std::size_t markLength = 0;  // the byte-order mark before the text
};

// The encoding that a file's first bytes show.
Encoding EncodingOf(std::string_view start);

// How the lines of one file read: its syntax, and how its text becomes ANSI.
class Grammar {
 public:
  Grammar(HiveSyntax syntax, TextForm form)
      : syntax_(syntax), utf8_(form == TextForm::Utf8), unicode_(form != TextForm::Ansi) {}

  enum class KeyLineKind { NoKey, Key, Deletion };

  // What a key line (starting with "[") names: a key below the hive's root, a
  // deletion of one, or nothing that can be read. The path is ANSI text.
  KeyLineKind ReadKeyLine(std::string_view line, std::string& path) const;

  // False only where a key line certainly names neither the key at a
  // lower-case path, nor a key on the way to it, nor one below it: a look at
  // the line's text as it stands, which gives up (true) at the first
  // character it cannot judge without decoding. Most key lines of a large
  // hive part from the path in their first names and are passed over so.
  bool MayConcern(std::string_view line, std::string_view lowerPath) const;

  // Whether a value line holds hex data, the one kind that may go on over
  // further lines.
  static bool IsHexValue(std::string_view line);

  // Sets or removes the value that a value line (starting with '"' or '@')
  // gives; a line that cannot be read changes nothing.
  void ApplyValueLine(std::string_view line, Key& key) const;

 private:
  bool Wine() const { return syntax_ == HiveSyntax::Wine; }

  void AppendAnsi(std::string& out, std::string_view text) const;
  bool ParseQuoted(std::string_view text, std::size_t& position, std::string& out, char terminator = '"') const;
  bool ParseTypedString(std::string_view text, Value& value) const;
  bool ParseHex(std::string_view text, Value& value) const;

  HiveSyntax syntax_;
  bool utf8_;     // names and strings are converted from UTF-8 as they are read
  bool unicode_;  // string data in hex form is UTF-16
};

}  // namespace registry

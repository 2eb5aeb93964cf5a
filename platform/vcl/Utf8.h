// The class library's 1252 text as UTF-8 and back, for what leaves the
// program as UTF-8 (the accessible tree). Each platform's folder implements
// it: on Linux over this personality's code page tables, on Windows over the
// system's conversions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vcl {

std::string Utf8FromAnsi(std::string_view ansi);
// Invalid UTF-8 and characters with no 1252 form become '?'.
std::string AnsiFromUtf8(std::string_view utf8);

// Characters in a UTF-8 text: every byte but the continuation bytes counts.
inline std::size_t Utf8CharacterCount(std::string_view utf8) {
  std::size_t count = 0;
  for (char byte : utf8) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return count;
}

// The byte at which a text's character starts; the text's size past its end.
inline std::size_t Utf8ByteOffset(std::string_view utf8, std::size_t character) {
  std::size_t offset = 0;
  for (; offset < utf8.size(); ++offset)
    if ((static_cast<unsigned char>(utf8[offset]) & 0xC0) != 0x80 && character-- == 0) return offset;
  return offset;
}

}  // namespace vcl

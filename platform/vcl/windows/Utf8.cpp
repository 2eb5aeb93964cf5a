/*
 * Converts text between the 1252 ANSI code page and UTF-8 by way of UTF-16, each direction being a
 * Wide step followed by a Narrow one.
 */
#include "platform/vcl/Utf8.h"

#include <windows.h>

namespace vcl {

namespace {

// Uses two calls: the first asks for the needed length, and the second fills a string of exactly
// that size. A failed conversion gives an empty string.
std::wstring Wide(std::string_view text, UINT codePage) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string Narrow(const std::wstring& wide, UINT codePage) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  // Only 1252 takes a default character; UTF-8 has a form for every one.
  const char* unmappable = codePage == CP_UTF8 ? nullptr : "?";
  const int length = WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, unmappable, nullptr);
  std::string narrow(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) WideCharToMultiByte(codePage, 0, wide.data(), size, narrow.data(), length, unmappable, nullptr);
  return narrow;
}

}  // namespace

std::string Utf8FromAnsi(std::string_view ansi) { return Narrow(Wide(ansi, 1252), CP_UTF8); }

// Characters that have no 1252 form come out as '?'.
std::string AnsiFromUtf8(std::string_view utf8) { return Narrow(Wide(utf8, CP_UTF8), 1252); }

}  // namespace vcl

// The class library's 1252 text as UTF-8 and back, for what leaves the
// program as UTF-8 (the accessible tree). Each platform's folder implements
// it: on Linux over this personality's code page tables, on Windows over the
// system's conversions.
#pragma once

#include <string>
#include <string_view>

namespace vcl {

std::string Utf8FromAnsi(std::string_view ansi);
// Invalid UTF-8 and characters with no 1252 form become '?'.
std::string AnsiFromUtf8(std::string_view utf8);

}  // namespace vcl

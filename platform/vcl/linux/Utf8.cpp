/*
 * Both conversions hand their text to win32's code-page helpers: ANSI to UTF-8 and back.
 */
#include "platform/vcl/Utf8.h"

#include "platform/base/codepage.h"

namespace vcl {

std::string Utf8FromAnsi(std::string_view ansi) { return win32::AnsiToUtf8(ansi); }

std::string AnsiFromUtf8(std::string_view utf8) { return win32::Utf8ToAnsi(utf8); }

}  // namespace vcl

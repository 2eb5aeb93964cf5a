#include "platform/vcl/TextFiles.h"

namespace vcl {

std::string InOutErrorMessage(DWORD code) {
  switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 100: return "Read beyond end of file";
    case 101: return "Disk full";
    case 106: return "Invalid numeric input";
    default: return "I/O error " + std::to_string(code);
  }
}

void RaiseInOutError(DWORD code) { throw EInOutError(InOutErrorMessage(code), code); }

void TextFile::Writeln(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  Write(line);
}

}  // namespace vcl

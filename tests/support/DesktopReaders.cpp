/*
 * Runs outside checkers through a shell pipe and reads desktop entries as plain text, so tests can
 * compare what the shell publishes with readers apart from its writer. Run returns the combined
 * stdout and stderr with an "exit <status>" line appended, and callers judge success by that
 * trailing line. Quoted turns each path into a single shell word. UnquoteExec builds on
 * UnescapeValue before it splits an Exec value. ParsedMenu writes a base menu and a wine script
 * into the scratch folder before it runs the parser over only those folders.
 */
#include "tests/support/DesktopReaders.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace testing_support {

namespace fs = std::filesystem;

namespace {

// Wraps text in single quotes and replaces each embedded quote with close, escaped quote, reopen:
// it's becomes 'it'\''s', which the shell reads back as one word.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The command's output and, last, "exit <status>".
std::string Run(const std::string& command) {
  // Stderr joins the pipe and the echo runs whatever the status, so a failing command still yields
  // its message and then its status; pclose as the deleter closes the pipe on every way out.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((command + " 2>&1; echo \"exit $?\"").c_str(), "r"), ::pclose);
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string output;
  char buffer[4096];
  while (std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, read);
  return output;
}

}  // namespace

std::string DesktopFileComplaints(const fs::path& file) {
  const std::string output = Run("desktop-file-validate " + Quoted(file.string()));
  // Any other output, warnings with a zero status included, is returned whole.
  return output == "exit 0\n" ? std::string() : output;
}

std::map<std::string, std::string> DesktopEntryKeys(const fs::path& file) {
  std::map<std::string, std::string> keys;
  std::ifstream in(file, std::ios::binary);
  bool inGroup = false;
  for (std::string line; std::getline(in, line);) {
    // Any bracketed line ends the current group, and only the exact header reopens it, so keys of
    // other groups are skipped.
    if (line.starts_with("[")) {
      inGroup = line == "[Desktop Entry]";
      continue;
    }
    // The split is at the first =, so values may hold = themselves; lines without one are dropped,
    // and a repeated key keeps its last value.
    const auto equals = line.find('=');
    if (inGroup && equals != std::string::npos) keys[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return keys;
}

std::string UnescapeValue(const std::string& value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (value[i] != '\\' || i + 1 == value.size()) {
      text += value[i];
      continue;
    }
    const char next = value[++i];
    switch (next) {
      case 's': text += ' '; break;
      case 'n': text += '\n'; break;
      case 't': text += '\t'; break;
      case 'r': text += '\r'; break;
      case '\\': text += '\\'; break;
      // Unknown escapes keep both characters, so \$ and \" survive for UnquoteExec's quoting
      // rules.
      default: text += '\\'; text += next;
    }
  }
  return text;
}

std::optional<std::vector<std::string>> UnquoteExec(const std::string& value) {
  // The escapes of a string value come off first; others stay for the quoting.
  const std::string text = UnescapeValue(value);
  // Characters allowed only inside double quotes; one in an unquoted argument rejects the whole
  // value.
  constexpr std::string_view kReserved = "\t\n\"'\\><~|&;$*?#()`";
  std::vector<std::string> argv;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    std::string argument;
    if (text[i] == '"') {
      bool closed = false;
      // The increment also steps past the closing quote, leaving i on the character after it.
      for (++i; i < text.size() && !closed; ++i) {
        if (text[i] == '"') {
          closed = true;
        } else if (text[i] == '\\') {
          // Inside quotes a backslash may escape only ", `, $ or itself; anything else, or a
          // backslash at the end, rejects the value.
          if (i + 1 == text.size() || std::string_view("\"`$\\").find(text[i + 1]) == std::string_view::npos)
            return std::nullopt;
          argument += text[++i];
        } else {
          argument += text[i];
        }
      }
      // A quote encloses a whole argument.
      if (!closed || (i < text.size() && text[i] != ' ')) return std::nullopt;
    } else {
      for (; i < text.size() && text[i] != ' '; ++i) {
        if (kReserved.find(text[i]) != std::string_view::npos) return std::nullopt;
        argument += text[i];
      }
    }
    // Field codes last: this reader knows only the literal %.
    std::string plain;
    for (std::size_t k = 0; k < argument.size(); ++k) {
      if (argument[k] == '%') {
        // This applies to quoted arguments too: %%f gives %f, while %f or a trailing % gives
        // nullopt.
        if (k + 1 == argument.size() || argument[k + 1] != '%') return std::nullopt;
        ++k;
      }
      plain += argument[k];
    }
    // Empty quotes give an empty argument; a value of only spaces gives an empty argv, not
    // nullopt.
    argv.push_back(plain);
  }
  return argv;
}

std::string ParsedMenu(const fs::path& dataHome, const fs::path& configHome, const fs::path& scratch) {
  // Only the test's folders: no menu, entry or directory file of the machine's.
  const fs::path configDirs = scratch / "config-dirs";
  const fs::path dataDirs = scratch / "data-dirs";
  fs::create_directories(configDirs / "menus");
  fs::create_directories(dataDirs);
  {
    // Rewritten on each call with trunc, so a second call in the same scratch folder starts from
    // the same text.
    std::ofstream base(configDirs / "menus" / "applications.menu", std::ios::binary | std::ios::trunc);
    base << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Menu>\n  <Name>Applications</Name>\n  <DefaultAppDirs/>\n  <DefaultDirectoryDirs/>\n"
            "  <MergeDir>applications-merged</MergeDir>\n  <DefaultMergeDirs/>\n</Menu>\n";
  }
  // The entries ask for wine (TryExec): a stand-in on the PATH, never run,
  // shows the menu as a user with Wine sees it.
  const fs::path bin = scratch / "bin";
  fs::create_directories(bin);
  {
    std::ofstream wine(bin / "wine", std::ios::binary | std::ios::trunc);
    wine << "#!/bin/sh\nexit 1\n";
  }
  // owner_all replaces every permission bit, leaving the owner read, write and execute so a PATH
  // lookup finds the file executable.
  fs::permissions(bin / "wine", fs::perms::owner_all);
  // The scratch bin comes first on PATH; XDG_MENU_PREFIX is set empty so no value of the caller's
  // carries over.
  return Run("env PATH=" + Quoted(bin.string() + ":/usr/bin:/bin") + " XDG_DATA_HOME=" + Quoted(dataHome.string()) +
             " XDG_CONFIG_HOME=" + Quoted(configHome.string()) +
             " XDG_DATA_DIRS=" + Quoted(dataDirs.string()) + " XDG_CONFIG_DIRS=" + Quoted(configDirs.string()) +
             " XDG_MENU_PREFIX= /usr/bin/python3 " + Quoted(KESTU_READ_MENU_SCRIPT) + " " +
             Quoted((configDirs / "menus" / "applications.menu").string()));
}

std::string MenuDocumentType(const fs::path& file) {
  const std::string output =
      Run("/usr/bin/python3 -c 'import sys, xml.dom.minidom\n"
          "d = xml.dom.minidom.parse(sys.argv[1]).doctype\n"
          "print(\"\" if d is None else \" \".join([d.name, d.publicId, d.systemId]), end=\"\")' " +
          Quoted(file.string()));
  constexpr std::string_view kSuccess = "exit 0\n";
  // Only a success has its status line stripped; a failure's traceback and nonzero status come
  // back whole.
  return output.ends_with(kSuccess) ? output.substr(0, output.size() - kSuccess.size()) : output;
}

}  // namespace testing_support

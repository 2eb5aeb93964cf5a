#include "platform/desktop/DesktopEntries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/desktop/PeIcons.h"
#include "platform/desktop/Png.h"
#include "platform/registry/hive.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/codepage.h"
#include "platform/win32/paths.h"
#include "platform/win32/prefix.h"
#include "platform/win32/replacement.h"
#include "platform/win32/win32.h"

namespace fs = std::filesystem;

namespace desktop {
namespace {

constexpr std::string_view kShellFoldersKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The menu levels above a shortcut's own folders, named as Wine names its own
// so that its entries and ours share one submenu.
constexpr const char* kVendor = "wine";
constexpr const char* kTopLevelId = "wine-wine";
constexpr const char* kTopLevelName = "Wine";
constexpr const char* kProgramsLevel = "Programs";
// The icon sizes a desktop asks for, and the largest program read for its icon.
constexpr int kIconSizes[] = {16, 32, 48};
constexpr off_t kLargestIconSource = off_t{64} << 20;
constexpr off_t kLargestUserDirs = off_t{1} << 20;
constexpr off_t kLargestEntry = off_t{1} << 20;
// The icons of a document's entry and of the menu levels, by their names in the icon theme.
constexpr const char* kDocumentIcon = "text-x-generic";
constexpr const char* kTopLevelIcon = "wine";
constexpr const char* kFolderIcon = "folder";
// How many names an entry tries beside files not ours before it gives up.
constexpr int kMostNames = 100;

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(separator, start)) != std::string_view::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  parts.push_back(text.substr(start));
  return parts;
}

bool EndsWithIgnoreCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && win32::AnsiEqualsIgnoreCase(text.substr(text.size() - end.size()), end);
}

// A value the format can carry: valid UTF-8, and no control character but
// those its escapes name.
bool Writable(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if ((c < 0x20 && c != '\n' && c != '\t' && c != '\r') || c == 0x7F) return false;
      ++i;
      continue;
    }
    const int length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    if (length == 0 || (length == 3 && c > 0xEF) || i + length > text.size()) return false;
    for (int k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += static_cast<std::size_t>(length);
  }
  return true;
}

std::string XmlEscape(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&apos;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// The full Windows form of a shell folder of the user, or nothing.
std::optional<std::string> ShellFolder(const win32::Prefix& prefix, const char* name) {
  const auto hive = registry::Hive::LoadKey(prefix.UserHive(), kShellFoldersKey);
  if (!hive) return std::nullopt;
  const registry::Key* key = hive->FindKey(kShellFoldersKey);
  if (key == nullptr) return std::nullopt;
  const auto value = key->values.find(name);
  if (value == key->values.end()) return std::nullopt;
  if (value->second.type != registry::REG_SZ && value->second.type != registry::REG_EXPAND_SZ) return std::nullopt;
  const std::string text = value->second.data.substr(0, value->second.data.find('\0'));
  std::string full;
  if (text.empty() || win32::FullPathName(text, full) != ERROR_SUCCESS) return std::nullopt;
  return full;
}

// The folders and the name of path below folder, or nothing where it does not lie below it.
std::optional<std::vector<std::string>> Below(const std::string& path, std::string folder) {
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  if (path.size() <= folder.size() + 1 || path[folder.size()] != '\\' ||
      !win32::AnsiEqualsIgnoreCase(std::string_view(path).substr(0, folder.size()), folder))
    return std::nullopt;
  std::vector<std::string> parts;
  for (std::string_view part : Split(std::string_view(path).substr(folder.size() + 1), '\\'))
    if (!part.empty()) parts.emplace_back(part);
  if (parts.empty()) return std::nullopt;
  return parts;
}

std::string FileName(const std::string& windowsPath) {
  return windowsPath.substr(windowsPath.find_last_of("\\:") + 1);
}

std::string Lower(std::string text) {
  for (char& c : text) c = win32::AnsiToLower(c);
  return text;
}

// The host folder of a Windows path that exists, or nothing.
std::optional<fs::path> HostFolder(const std::string& windowsPath) {
  if (windowsPath.empty()) return std::nullopt;
  win32::ResolvedPath resolved;
  if (win32::ResolvePath(windowsPath, resolved) != ERROR_SUCCESS) return std::nullopt;
  std::error_code error;
  if (!fs::is_directory(resolved.host, error)) return std::nullopt;
  return resolved.host;
}

// Which host files a read takes.
enum class Accept {
  AnyFile,       // a program in the prefix, wherever its name leads
  UsersOwnFile,  // one the process's user owns: another user's settings do not steer its writes
  FileNotLink,   // the entry at the name itself: a link there is nothing we wrote
};

// The bytes of a regular host file of at most limit bytes, read close-on-exec; nothing otherwise.
std::optional<std::string> ReadHostFile(const fs::path& path, off_t limit, Accept accept = Accept::AnyFile) {
  const int noFollow = accept == Accept::FileNotLink ? O_NOFOLLOW : 0;
  const win32::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | noFollow));
  if (!file.IsOpen()) return std::nullopt;
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > limit) return std::nullopt;
  if (accept == Accept::UsersOwnFile && status.st_uid != ::geteuid()) return std::nullopt;
  std::string data;
  char buffer[65536];
  ssize_t n = 0;
  while ((n = ::read(file.Get(), buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) data.append(buffer, static_cast<std::size_t>(n));
  if (n != 0 || static_cast<off_t>(data.size()) > limit) return std::nullopt;
  return data;
}

// True where nothing at all stands at path, not even a dangling link.
bool Vacant(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) != 0 && errno == ENOENT;
}

// Writes text to path in one step, its folders made first: true once it is
// there whole. Nothing is made in a folder, or on the way to one, that
// another user owns. Without a mode, the umask decides as for any new file.
bool Publish(const fs::path& path, std::string_view text, std::optional<mode_t> mode = std::nullopt) {
  if (!win32::OwnerOnTheWay(path.parent_path()).ours) return false;
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) return false;
  win32::Replacement file(path, win32::TemporaryKind::Write);
  if (file.CreationError() != ERROR_SUCCESS || file.Write(text) != ERROR_SUCCESS) return false;
  if (mode && ::fchmod(file.Fd(), *mode) != 0) return false;
  return file.Commit() == ERROR_SUCCESS;
}

struct Entry {
  std::string name;
  std::vector<std::string> exec;
  std::optional<fs::path> path;
  std::string comment;
  std::string windowClass;
  std::string icon;  // a name in the icon theme, or empty
};

// The text of an application entry; nothing where a value cannot be written.
std::optional<std::string> EntryText(const Entry& entry) {
  std::vector<std::pair<const char*, std::string>> keys = {
      {"Type", "Application"},
      {"Name", entry.name},
      {"Exec", ExecCommand(entry.exec)},
      {"TryExec", "wine"},
  };
  if (entry.path) keys.emplace_back("Path", entry.path->string());
  if (!entry.comment.empty()) keys.emplace_back("Comment", entry.comment);
  if (!entry.icon.empty()) keys.emplace_back("Icon", entry.icon);
  keys.emplace_back("StartupNotify", "true");
  keys.emplace_back("StartupWMClass", entry.windowClass);
  std::string text = "[Desktop Entry]\n";
  for (const auto& [key, value] : keys) {
    if (!Writable(value)) return std::nullopt;
    text += std::string(key) + "=" + EscapeValue(value) + "\n";
  }
  return text;
}

// One level of the menu: its desktop-directory ID, its display name.
struct MenuLevel {
  std::string id;
  std::string name;
};

// Every menu file declares the format's document type, by which a reader
// knows its version (Wine's menu builder declares it too).
std::string MenuFragment(const std::vector<MenuLevel>& levels, const std::string& entryId) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
      "<Menu>\n  <Name>Applications</Name>\n";
  std::string indent = "  ";
  for (const MenuLevel& level : levels) {
    text += indent + "<Menu>\n";
    indent += "  ";
    text += indent + "<Name>" + XmlEscape(level.id) + "</Name>\n";
    text += indent + "<Directory>" + XmlEscape(level.id) + ".directory</Directory>\n";
  }
  text += indent + "<Include>\n" + indent + "  <Filename>" + XmlEscape(entryId) + "</Filename>\n" + indent +
          "</Include>\n";
  for (std::size_t i = 0; i < levels.size(); ++i) {
    indent.resize(indent.size() - 2);
    text += indent + "</Menu>\n";
  }
  return text + "</Menu>\n";
}

std::string Utf8(std::string_view ansi) { return win32::AnsiToUtf8(ansi); }

// The argv that starts wine in this prefix, and one that starts a Windows path so.
std::vector<std::string> WineInPrefix(const win32::Prefix& prefix) {
  return {"env", "WINEPREFIX=" + prefix.Root().string(), "wine"};
}
std::vector<std::string> WineCommand(const win32::Prefix& prefix, const std::string& windowsPath) {
  std::vector<std::string> argv = WineInPrefix(prefix);
  argv.push_back(Utf8(windowsPath));
  return argv;
}

// A name of the target's own in the icon theme: its file name and a short
// hash of the prefix and its path, which Windows compares in any letter case.
std::string IconName(const win32::Prefix& prefix, const std::string& targetPath) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  const auto add = [&hash](unsigned char c) {
    hash ^= c;
    hash *= 16777619u;
  };
  for (char c : prefix.Root().string()) add(static_cast<unsigned char>(c));
  add(0);
  for (char c : targetPath) add(static_cast<unsigned char>(win32::AnsiToUpper(c)));
  std::string stem = Lower(FileName(targetPath));
  stem = stem.substr(0, stem.rfind('.'));
  for (char& c : stem)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) c = '_';
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", hash);
  return "wine-" + stem + "-" + hex;
}

// The icon an entry names: a program's own, with its pictures still to be
// written; the desktop's generic text icon for a document; none for a
// program that holds none.
struct EntryIcon {
  std::string name;
  std::vector<std::pair<fs::path, std::string>> pictures;  // PNG bytes by host file
};

bool IsProgram(const std::string& windowsPath) {
  return EndsWithIgnoreCase(windowsPath, ".exe") || EndsWithIgnoreCase(windowsPath, ".com");
}

// The target's icon; a program's own at the sizes a desktop asks for, read
// and encoded here, written by PublishEntry only.
EntryIcon IconOf(const win32::Prefix& prefix, const std::string& targetPath, const fs::path& dataHome) {
  if (!IsProgram(targetPath)) return {kDocumentIcon, {}};
  EntryIcon icon;
  if (dataHome.empty()) return icon;
  win32::ResolvedPath resolved;
  if (win32::ResolvePath(targetPath, resolved) != ERROR_SUCCESS) return icon;
  const auto program = ReadHostFile(resolved.host, kLargestIconSource);
  if (!program) return icon;
  const std::vector<Image> images = ReadPeIcons(*program);
  const std::string name = IconName(prefix, targetPath);
  for (int size : kIconSizes) {
    for (const Image& image : images) {
      if (image.Width != size || image.Height != size) continue;
      std::string png = EncodePng(image);
      if (png.empty()) continue;
      const std::string folder = std::to_string(size) + "x" + std::to_string(size);
      icon.pictures.emplace_back(dataHome / "icons/hicolor" / folder / "apps" / (name + ".png"), std::move(png));
      break;
    }
  }
  if (!icon.pictures.empty()) icon.name = name;
  return icon;
}

// The keys of a desktop entry's [Desktop Entry] group, values as written.
std::vector<std::pair<std::string_view, std::string_view>> EntryKeys(std::string_view text) {
  std::vector<std::pair<std::string_view, std::string_view>> keys;
  bool inGroup = false;
  for (std::string_view line : Split(text, '\n')) {
    if (line.starts_with("[")) {
      inGroup = line == "[Desktop Entry]";
    } else if (const std::size_t equals = line.find('='); inGroup && equals != std::string_view::npos) {
      keys.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
  }
  return keys;
}

// True where the file at a name may take this shortcut's entry: nothing is
// there, or the entry we wrote for it before, one that starts a program or a
// shortcut through wine in this same prefix under the shortcut's name.
// Anything else there (a person's file, another program's, a link, our entry
// of another shortcut) is not ours to change.
bool FreeOrOurs(const fs::path& file, const win32::Prefix& prefix, const std::string& name) {
  if (Vacant(file)) return true;
  const auto text = ReadHostFile(file, kLargestEntry, Accept::FileNotLink);
  if (!text) return false;
  const std::string ourCommand = EscapeValue(ExecCommand(WineInPrefix(prefix))) + " ";
  bool application = false;
  bool ourExec = false;
  bool ourName = false;
  for (const auto& [key, value] : EntryKeys(*text)) {
    if (key == "Type") application = value == "Application";
    if (key == "Exec") ourExec = value.starts_with(ourCommand);
    if (key == "Name") ourName = value == EscapeValue(name);
  }
  return application && ourExec && ourName;
}

// The name of the n-th file an entry may take: the shortcut's own, then
// "<name>-2", "<name>-3" and on, beside a file at the name that is not ours.
std::string NthName(const std::string& name, int n) { return n == 1 ? name : name + "-" + std::to_string(n); }

// Writes the entry's icons, then the entry, once its text is known to be
// writable: true once the entry is there. An entry whose icons could not be
// written goes without an Icon line; icons made for an entry that could not
// be written are taken away again, so that no icon stays that nothing names.
bool PublishEntry(Entry entry, const EntryIcon& icon, const fs::path& file, std::optional<mode_t> mode) {
  entry.icon = icon.name;
  if (!EntryText(entry)) return false;
  std::vector<fs::path> made;
  bool pictured = false;
  for (const auto& [path, png] : icon.pictures) {
    const bool vacant = Vacant(path);
    if (!Publish(path, png)) continue;
    pictured = true;
    if (vacant) made.push_back(path);
  }
  if (!icon.pictures.empty() && !pictured) entry.icon.clear();
  if (Publish(file, *EntryText(entry), mode)) return true;
  std::error_code ignored;
  for (const fs::path& path : made) fs::remove(path, ignored);
  return false;
}

// A shortcut in the user's Programs folder tree: the entry, the directory
// files of its menu levels, and the fragment that puts it into the menu, in
// that order, so that no fragment names an entry not yet there. The entry
// and its fragment take the first name free of anything not ours, together.
void PublishMenuEntry(const win32::Prefix& prefix, const SavedLink& link, const std::vector<std::string>& below,
                      const HostPlaces& places) {
  if (places.dataHome.empty() || places.configHome.empty()) return;
  const std::string& linkName = below.back();
  const std::string name = Utf8(linkName.substr(0, linkName.size() - 4));
  std::vector<std::string> folders = {kProgramsLevel};
  for (std::size_t i = 0; i + 1 < below.size(); ++i) folders.push_back(Utf8(below[i]));

  fs::path entryFolder = places.dataHome / "applications" / kVendor;
  std::string levelId = kVendor;
  std::vector<MenuLevel> levels = {{kTopLevelId, kTopLevelName}};
  for (const std::string& folder : folders) {
    if (!Writable(folder)) return;
    entryFolder /= folder;
    levelId += "-" + folder;
    levels.push_back({levelId, folder});
  }
  const Entry entry{name,
                    WineCommand(prefix, link.linkPath),
                    HostFolder(link.workingDirectory),
                    Utf8(link.description),
                    Utf8(Lower(FileName(link.targetPath))),
                    {}};
  if (!EntryText(entry)) return;

  const fs::path fragments = places.configHome / "menus" / "applications-merged";
  for (int n = 1; n <= kMostNames; ++n) {
    const std::string fileName = NthName(name, n);
    const fs::path entryFile = entryFolder / (fileName + ".desktop");
    const std::string entryId = levelId + "-" + fileName;
    const fs::path fragmentFile = fragments / (entryId + ".menu");
    const std::string fragment = MenuFragment(levels, entryId + ".desktop");
    if (!FreeOrOurs(entryFile, prefix, name)) continue;
    if (!Vacant(fragmentFile) && ReadHostFile(fragmentFile, kLargestEntry, Accept::FileNotLink) != fragment) continue;

    if (!PublishEntry(entry, IconOf(prefix, link.targetPath, places.dataHome), entryFile, std::nullopt)) return;
    // Directory files are shared with Wine's own: one already there is kept.
    for (const MenuLevel& level : levels) {
      const fs::path directory = places.dataHome / "desktop-directories" / (level.id + ".directory");
      const std::string text = "[Desktop Entry]\nType=Directory\nName=" + EscapeValue(level.name) +
                               "\nIcon=" + (level.id == kTopLevelId ? kTopLevelIcon : kFolderIcon) + "\n";
      if (Vacant(directory) && !Publish(directory, text)) return;
    }
    Publish(fragmentFile, fragment);
    return;
  }
}

// A shortcut on a desktop: an executable entry in the user's desktop folder,
// starting a program itself; any other target through its shortcut.
void PublishDesktopEntry(const win32::Prefix& prefix, const SavedLink& link, const HostPlaces& places) {
  if (places.desktopFolder.empty()) return;
  const std::string linkName = FileName(link.linkPath);
  const std::string name = Utf8(linkName.substr(0, linkName.size() - 4));
  const Entry entry{name,
                    WineCommand(prefix, IsProgram(link.targetPath) ? link.targetPath : link.linkPath),
                    HostFolder(link.workingDirectory),
                    Utf8(link.description),
                    Utf8(Lower(FileName(link.targetPath))),
                    {}};
  if (!EntryText(entry)) return;
  for (int n = 1; n <= kMostNames; ++n) {
    const fs::path entryFile = places.desktopFolder / (NthName(name, n) + ".desktop");
    if (!FreeOrOurs(entryFile, prefix, name)) continue;
    PublishEntry(entry, IconOf(prefix, link.targetPath, places.dataHome), entryFile, 0755);
    return;
  }
}

void PublishLinkUnguarded(const SavedLink& link) {
  if (const char* overrides = std::getenv("WINEDLLOVERRIDES"); overrides != nullptr && MenuBuilderDisabled(overrides))
    return;
  if (!EndsWithIgnoreCase(link.linkPath, ".lnk") || FileName(link.linkPath).size() <= 4) return;
  const win32::Prefix& prefix = win32::Prefix::Current();
  if (prefix.Root().empty()) return;
  if (const auto programs = ShellFolder(prefix, "Programs")) {
    if (const auto below = Below(link.linkPath, *programs)) {
      PublishMenuEntry(prefix, link, *below, CurrentHostPlaces());
      return;
    }
  }
  std::vector<std::string> desktops = {prefix.WindowsDirectory() + "\\desktop"};
  if (const auto desktopFolder = ShellFolder(prefix, "Desktop")) desktops.push_back(*desktopFolder);
  for (const std::string& folder : desktops) {
    const auto below = Below(link.linkPath, folder);
    if (below && below->size() == 1) {
      PublishDesktopEntry(prefix, link, CurrentHostPlaces());
      return;
    }
  }
}

// XDG_* where it names a full path (a relative one is to be ignored), else home/fallback.
fs::path XdgFolder(const char* variable, const fs::path& home, const char* fallback) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
  return home.empty() ? fs::path() : home / fallback;
}

// The folder where the process's user may write in it, else nothing.
fs::path OursOnly(const fs::path& folder) { return win32::OwnerOnTheWay(folder).ours ? folder : fs::path(); }

// One folder named twice, in one form or another ("/home/k", "/home/k/"), or on disk.
bool SameFolder(const fs::path& first, const fs::path& second) {
  if (first.empty() || second.empty()) return false;
  const auto plain = [](const fs::path& folder) {
    fs::path normal = folder.lexically_normal();
    return normal.has_relative_path() && normal.filename().empty() ? normal.parent_path() : normal;
  };
  std::error_code ignored;
  return plain(first) == plain(second) || fs::equivalent(first, second, ignored);
}

}  // namespace

void PublishLink(const SavedLink& link) {
  const DWORD lastError = GetLastError();
  try {
    PublishLinkUnguarded(link);
  } catch (...) {
    // Publishing is the shell's courtesy; the shortcut is saved all the same.
  }
  SetLastError(lastError);
}

HostPlaces CurrentHostPlaces() {
  const fs::path home = win32::HomeFolder();
  HostPlaces places;
  places.dataHome = OursOnly(XdgFolder("XDG_DATA_HOME", home, ".local/share"));
  places.configHome = OursOnly(XdgFolder("XDG_CONFIG_HOME", home, ".config"));
  std::optional<fs::path> desktop;
  if (!places.configHome.empty())
    if (const auto text = ReadHostFile(places.configHome / "user-dirs.dirs", kLargestUserDirs, Accept::UsersOwnFile))
      desktop = DesktopDirFromUserDirs(*text, home);
  if (!desktop && !home.empty()) desktop = home / "Desktop";
  // A desktop folder that is the home itself is how xdg-user-dirs switches the desktop off.
  if (desktop && !SameFolder(*desktop, home)) places.desktopFolder = OursOnly(*desktop);
  return places;
}

std::optional<fs::path> DesktopDirFromUserDirs(std::string_view text, const fs::path& home) {
  std::optional<fs::path> found;
  for (std::string_view line : Split(text, '\n')) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    constexpr std::string_view kKey = "XDG_DESKTOP_DIR=\"";
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    // The file is shell text: inside double quotes a backslash escapes the
    // next character; the closing quote ends the value.
    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < line.size() && !closed; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        value += line[++i];
      } else if (line[i] == '"') {
        closed = true;
      } else {
        value += line[i];
      }
    }
    if (!closed) continue;
    if (value.starts_with("$HOME/") || value == "$HOME") {
      if (home.empty()) continue;
      const std::string rest = value.substr(std::min<std::size_t>(value.size(), 6));
      found = rest.empty() ? home : home / rest;
    } else if (value.starts_with("/")) {
      found = fs::path(value);
    }
  }
  return found;
}

bool MenuBuilderDisabled(std::string_view overrides) {
  std::optional<bool> named;
  std::optional<bool> everything;
  for (std::string_view item : Split(overrides, ';')) {
    const std::size_t equals = item.find('=');
    const std::string_view names = item.substr(0, equals);
    const std::string_view mode = equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
    // Native or builtin enables it; no mode, or "d", disables it.
    bool disabled = true;
    for (std::string_view letter : Split(mode, ','))
      if (win32::AnsiEqualsIgnoreCase(letter, "n") || win32::AnsiEqualsIgnoreCase(letter, "b")) disabled = false;
    for (std::string_view name : Split(names, ',')) {
      if (win32::AnsiEqualsIgnoreCase(name, "winemenubuilder.exe") ||
          win32::AnsiEqualsIgnoreCase(name, "winemenubuilder"))
        named = disabled;
      else if (name == "*")
        everything = disabled;
    }
  }
  return named.value_or(everything.value_or(false));
}

std::string ExecCommand(const std::vector<std::string>& argv) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string command;
  for (const std::string& argument : argv) {
    if (!command.empty()) command += ' ';
    const bool quoted = argument.empty() || argument.find_first_of(kReserved) != std::string::npos;
    if (quoted) command += '"';
    for (char c : argument) {
      if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) command += '\\';
      command += c;
      if (c == '%') command += '%';
    }
    if (quoted) command += '"';
  }
  return command;
}

std::string EscapeValue(std::string_view text) {
  std::string escaped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\t': escaped += "\\t"; break;
      case '\r': escaped += "\\r"; break;
      case ' ':
        escaped += i == 0 ? "\\s" : " ";
        break;
      default: escaped += text[i];
    }
  }
  return escaped;
}

}  // namespace desktop

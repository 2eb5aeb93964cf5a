// What the shell publishes to the host desktop when a shortcut is saved under
// the user's Programs folder or onto a desktop: freedesktop.org desktop
// entries, menu fragments and directory files under XDG_DATA_HOME and
// XDG_CONFIG_HOME, and an executable entry in the user's desktop folder, each
// starting the shortcut (or on the desktop, its target) through wine in this
// prefix, with the target's own icon where it is a program holding one, the
// desktop's generic text icon where it is a document. A file at a published
// name that is not the entry we wrote for the shortcut is left as it is, and
// the entry goes beside it as "<name>-2", "<name>-3" and on; a directory file
// already there is kept.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

// A shortcut the link object has saved. Windows paths in ANSI, full form.
struct SavedLink {
  std::string linkPath;
  std::string targetPath;
  std::string workingDirectory;
  std::string description;
};

// Publishes link where it lies in the user's Programs folder tree (a menu
// entry) or straight in a desktop folder (an entry on the user's desktop);
// elsewhere, or where WINEDLLOVERRIDES disables winemenubuilder, nothing.
// A failure to publish is dropped: it never raises, and leaves the thread's
// last error as it was.
void PublishLink(const SavedLink& link);

// Where the host's desktop files go. Each is empty where it is not known, or
// where it (or the nearest folder on its way) is another user's: a process
// run by root with a person's HOME writes nothing of root's there. The
// desktop folder is read from a user-dirs.dirs of the process's user only,
// and is none where it names the home folder itself (the desktop switched off).
struct HostPlaces {
  std::filesystem::path dataHome;       // XDG_DATA_HOME, else ~/.local/share
  std::filesystem::path configHome;     // XDG_CONFIG_HOME, else ~/.config
  std::filesystem::path desktopFolder;  // XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop
};
HostPlaces CurrentHostPlaces();

// The XDG_DESKTOP_DIR of a user-dirs.dirs text, the only two forms it may
// take: "$HOME/..." and "/...". Nothing where it names none.
std::optional<std::filesystem::path> DesktopDirFromUserDirs(std::string_view text,
                                                            const std::filesystem::path& home);

// True where a WINEDLLOVERRIDES value disables winemenubuilder: an entry
// naming winemenubuilder.exe or winemenubuilder (any letter case, "*" for
// every name) whose mode is empty or "d". Entries are separated by ';', the
// names of an entry by ','; the last entry that names it decides.
bool MenuBuilderDisabled(std::string_view overrides);

// An Exec value (before the string escapes of a key's value) from argv:
// arguments holding a reserved character are quoted with `"`, `` ` ``, `$`
// and `\` escaped; a literal % is doubled.
std::string ExecCommand(const std::vector<std::string>& argv);

// A value of type string with \\, \n, \t, \r escaped, and a leading blank as \s.
std::string EscapeValue(std::string_view text);

}  // namespace desktop

// What the link object publishes to the host desktop when it saves a
// shortcut, read back by desktop-file-validate, python3-xdg's menu parser and
// an Exec unquoter of the tests' own.
#include "platform/desktop/DesktopEntries.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/PeWriter.h"
#include "platform/com/ComPtr.h"
#include "platform/com/objbase.h"
#include "platform/com/shlobj.h"
#include "platform/base/codepage.h"
#include "platform/win32/paths.h"
#include "platform/win32/prefix.h"
#include "tests/support/DesktopReaders.h"
#include "tests/support/DiskSnapshot.h"
#include "tests/support/LinkReaders.h"
#include "tests/support/RowNames.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempPrefix.h"
#include "tests/desktop/Pictures.h"

namespace {

namespace fs = std::filesystem;
using testing_support::DesktopEntryKeys;
using testing_support::DesktopFileComplaints;
using testing_support::PrintTo;
using testing_support::ScopedVariable;
using testing_support::SnapshotOf;
using testing_support::TempPrefix;
using testing_support::UnescapeValue;
using testing_support::UnquoteExec;
using testing_support::WriteFile;

using Argv = std::vector<std::string>;

// The folder is created before its write permission is taken away, so the row has a folder that
// exists but will not take new files; as the rows below note, this does not stop root.
void MakeReadOnlyFolder(const fs::path& folder) {
  fs::create_directories(folder);
  testing_support::MakeReadOnly(folder);
}

// --- The Exec line ------------------------------------------------------------

TEST(ExecCommandTest, EveryArgumentComesBackWholeThroughTheFormatsUnquoting) {
  // ExecCommand quotes the argument list for an Exec line, and EscapeValue then escapes that line
  // as a string value. UnquoteExec undoes both steps. Each argument must come back byte for byte,
  // including an empty one, a leading blank, a tab, a line end and UTF-8.
  struct Row {
    const char* name;
    Argv argv;
  } rows[] = {
      {"plain words", {"env", "WINEPREFIX=/home/kestu/.wine", "wine", "calendar"}},
      {"blanks", {"env", "WINEPREFIX=/home/a b/my prefix", "wine", "C:\\My Programs\\Calendar.lnk"}},
      {"backslashes", {"wine", "C:\\windows\\Start Menu\\Programs\\Kestu Graphics\\Calendar.lnk"}},
      {"a doubled backslash and one at the end", {"wine", "\\\\server\\share\\", "a\\"}},
      {"per cent signs", {"wine", "C:\\100%\\Calendar.lnk", "%f", "%%"}},
      {"double quotes", {"wine", "say \"hello\"", "\""}},
      {"dollar and backquote", {"wine", "$HOME", "`id`", "C:\\$x`y"}},
      {"shell operators", {"wine", "a&b|c;d<e>f(g)h#i*j?k~l'm"}},
      {"e acute", {"env", "WINEPREFIX=/home/caf\xC3\xA9/.wine", "wine", "C:\\Caf\xC3\xA9\\Calendar.lnk"}},
      {"an empty argument", {"wine", ""}},
      {"a leading blank", {" leading", "x"}},
      {"a tab and a line end", {"wine", "a\tb\nc"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The calls go in the order in which the value reaches the file: the quoting first, then the
    // string escaping that wraps it.
    const std::string value = desktop::EscapeValue(desktop::ExecCommand(row.argv));
    const auto argv = UnquoteExec(value);
    ASSERT_TRUE(argv.has_value()) << value;
    EXPECT_EQ(*argv, row.argv) << value;
  }
}

// The exact text in the file. In a Windows path, one backslash becomes two inside the Exec quotes,
// and the string escaping then doubles each of those, giving four. A per cent sign is written as
// %% and needs no quotes, while a blank makes the whole argument quoted.
TEST(ExecCommandTest, QuotesOnlyWhatNeedsItAndEscapesAsTheFormatSays) {
  struct Row {
    const char* name;
    Argv argv;
    const char* value;  // as it stands in the file
  } rows[] = {
      {"nothing to quote", {"env", "WINEPREFIX=/home/k/.wine", "wine"}, "env WINEPREFIX=/home/k/.wine wine"},
      {"a Windows path: four backslashes for one", {"wine", "C:\\Kestu\\Calendar.lnk"},
       "wine \"C:\\\\\\\\Kestu\\\\\\\\Calendar.lnk\""},
      {"a blank quotes the whole argument", {"env", "WINEPREFIX=/a b"}, "env \"WINEPREFIX=/a b\""},
      {"a per cent sign doubled, unquoted", {"wine", "100%"}, "wine 100%%"},
      // The quoting's backslash is itself escaped as a string's: \\" stands for ".
      {"quote, dollar and backquote escaped", {"\"$`"}, "\"\\\\\"\\\\$\\\\`\""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(desktop::EscapeValue(desktop::ExecCommand(row.argv)), row.value);
  }
  // EscapeValue alone: a leading blank becomes \s, a backslash becomes \\, a tab \t and a line end
  // \n.
  EXPECT_EQ(desktop::EscapeValue(" lead\\in\tg\n"), "\\slead\\\\in\\tg\\n");
}

// --- Wine's switch ------------------------------------------------------------

TEST(MenuBuilderSwitchTest, DisabledOnlyWhereWineWouldLeaveItUnloaded) {
  // In these rows, the name matches in any letter case, with or without .exe. A bare name, an
  // empty value or d disables the builder, while n,b or b leave it loaded. Entries are separated
  // by ';', a comma lists names that share one value, and the last entry that matches wins, *
  // included. A name that only resembles it, such as .ex or a longer name, does not match.
  struct Row {
    const char* overrides;
    bool disabled;
  } rows[] = {
      {"", false},
      {"winemenubuilder.exe=d", true},
      {"winemenubuilder.exe=", true},
      {"winemenubuilder.exe", true},
      {"winemenubuilder=d", true},
      {"WineMenuBuilder.EXE=D", true},
      {"winemenubuilder.exe=n,b", false},
      {"winemenubuilder.exe=b", false},
      {"mshtml=d;winemenubuilder.exe=d", true},
      {"mshtml,winemenubuilder.exe=d", true},
      {"mshtml,winemenubuilder.exe=n", false},
      {"mshtml=;winebrowser.exe=d", false},
      {"winemenubuilder.exe=d;winemenubuilder.exe=b", false},
      {"winemenubuilder.exe=b;winemenubuilder.exe=d", true},
      {"*=d", true},
      {"*=d;winemenubuilder.exe=b", false},
      {"winemenubuilder.ex=d", false},
      {"xwinemenubuilder=d", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.overrides);
    EXPECT_EQ(desktop::MenuBuilderDisabled(row.overrides), row.disabled);
  }
}

// --- The user's desktop folder --------------------------------------------------

TEST(UserDirsTest, TheDesktopFolderInEitherFormTheFileMayHold) {
  // The home is passed in rather than taken from the environment, so the rows do not depend on the
  // test's HOME. $HOME expands, "$HOME/" is the home itself, \" and \$ are unescaped, and the last
  // assignment wins. A relative value, a longer variable name, an unclosed quote or a commented
  // line gives no folder.
  const fs::path home = "/home/kestu";
  struct Row {
    const char* name;
    const char* text;
    std::optional<fs::path> desktop;
  } rows[] = {
      {"below the home folder", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", home / "Bureau"},
      {"a full path", "XDG_DESKTOP_DIR=\"/data/desk\"\n", fs::path("/data/desk")},
      {"the home folder itself", "XDG_DESKTOP_DIR=\"$HOME/\"\n", home},
      {"among the others, with comments",
       "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n  XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n",
       home / "Schreibtisch"},
      {"shell escapes", "XDG_DESKTOP_DIR=\"$HOME/a \\\"b\\\" \\$c\"\n", home / "a \"b\" $c"},
      {"the last line wins", "XDG_DESKTOP_DIR=\"$HOME/one\"\nXDG_DESKTOP_DIR=\"$HOME/two\"\n", home / "two"},
      {"a relative path is no form of it", "XDG_DESKTOP_DIR=\"Desktop\"\n", std::nullopt},
      {"another variable", "XDG_DESKTOP_DIRS=\"$HOME/x\"\n", std::nullopt},
      {"an unclosed quote", "XDG_DESKTOP_DIR=\"$HOME/x\n", std::nullopt},
      {"a commented line", "#XDG_DESKTOP_DIR=\"$HOME/x\"\n", std::nullopt},
      {"none", "", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(desktop::DesktopDirFromUserDirs(row.text, home), row.desktop);
  }
}

// The environment of one row, put back at its end.
class Environment {
 public:
  // Each change adds a ScopedVariable of its own, so the variable is put back when the Environment
  // is destroyed.
  void Set(const char* name, const std::string& value) {
    variables_.push_back(std::make_unique<ScopedVariable>(name, value.c_str()));
  }
  // A null value unsets the variable for the row.
  void Unset(const char* name) { variables_.push_back(std::make_unique<ScopedVariable>(name, nullptr)); }

 private:
  // Held through unique_ptr, so each ScopedVariable stays at one address while the vector grows,
  // and is never copied or moved.
  std::vector<std::unique_ptr<ScopedVariable>> variables_;
};

// Root rows hand files to another user, which only root can do; SetUp skips them otherwise.
enum class Needs { AnyUser, Root };

// A user-dirs.dirs of the process's user naming the desktop folder.
void NameTheDesktop(const TempPrefix& prefix, const std::string& value) {
  // The value goes between the quotes as it is, so it must hold no quote or backslash that the
  // reader would take as an escape.
  WriteFile(prefix.ConfigHome() / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + value + "\"\n");
}

// One environment for HostPlacesTest, used both to read the places and to check where publishing
// writes.
struct PlacesRow {
  const char* name;
  Needs needs;
  // Lays the row's environment and files out; false, with the reason, where it cannot.
  std::function<bool(const TempPrefix&, Environment&, std::string&)> prepare;
  // Called only after prepare has succeeded, with the same prefix, because the paths depend on it.
  std::function<desktop::HostPlaces(const TempPrefix&)> expected;
};

// The places to expect when no variable or user-dirs.dirs overrides them.
desktop::HostPlaces DefaultPlaces(const TempPrefix& p) {
  return {p.DataHome(), p.ConfigHome(), p.Home() / "Desktop"};
}

// The desktop switched off in each form xdg-user-dirs or a person may write it.
PlacesRow DesktopSwitchedOff(const char* name, std::function<std::string(const TempPrefix&)> value) {
  // When user-dirs.dirs names the home itself as the desktop, there is no desktop folder, so the
  // expected desktop is an empty path. The data and configuration homes stay as they are.
  return {name, Needs::AnyUser,
          [value](const TempPrefix& p, Environment&, std::string&) {
            NameTheDesktop(p, value(p));
            return true;
          },
          [](const TempPrefix& p) { return desktop::HostPlaces{p.DataHome(), p.ConfigHome(), {}}; }};
}

const PlacesRow kPlacesRows[] = {
    {"defaults under the home", Needs::AnyUser,
     [](const TempPrefix&, Environment& e, std::string&) {
       // With both variables unset, the places fall back to the folders under HOME.
       e.Unset("XDG_DATA_HOME");
       e.Unset("XDG_CONFIG_HOME");
       return true;
     },
     DefaultPlaces},
    {"relative XDG values are ignored", Needs::AnyUser,
     [](const TempPrefix&, Environment& e, std::string&) {
       // Relative values count as unset, so the defaults are expected.
       e.Set("XDG_DATA_HOME", "data");
       e.Set("XDG_CONFIG_HOME", "relative/config");
       return true;
     },
     DefaultPlaces},
    {"the XDG folders and the desktop of user-dirs.dirs", Needs::AnyUser,
     [](const TempPrefix& p, Environment& e, std::string&) {
       // Absolute values are followed, and user-dirs.dirs is then read from the configuration home
       // that XDG_CONFIG_HOME names.
       e.Set("XDG_DATA_HOME", (p.Base() / "data").string());
       e.Set("XDG_CONFIG_HOME", (p.Base() / "config").string());
       WriteFile(p.Base() / "config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
       return true;
     },
     [](const TempPrefix& p) {
       return desktop::HostPlaces{p.Base() / "data", p.Base() / "config", p.Home() / "Bureau"};
     }},
    // A relative HOME falls back to the password database's home: the row
    // names every place itself, so that none of them is the real home.
    {"a relative HOME is no HOME", Needs::AnyUser,
     [](const TempPrefix& p, Environment& e, std::string&) {
       e.Set("HOME", "home");
       NameTheDesktop(p, (p.Base() / "desk").string());
       return true;
     },
     [](const TempPrefix& p) { return desktop::HostPlaces{p.DataHome(), p.ConfigHome(), p.Base() / "desk"}; }},
    DesktopSwitchedOff("the desktop switched off as $HOME and a slash", [](const TempPrefix&) { return "$HOME/"; }),
    DesktopSwitchedOff("the desktop switched off as $HOME", [](const TempPrefix&) { return "$HOME"; }),
    DesktopSwitchedOff("the desktop switched off as the home's full path",
                       [](const TempPrefix& p) { return p.Home().string(); }),
    DesktopSwitchedOff("the desktop switched off as the home's full path and a slash",
                       [](const TempPrefix& p) { return p.Home().string() + "/"; }),
    {"another user's home", Needs::Root,
     [](const TempPrefix& p, Environment&, std::string& whyNot) {
       // When the whole home belongs to another user, every place is empty, so nothing is
       // published. whyNot explains the skip when the ownership cannot be changed.
       NameTheDesktop(p, "$HOME/Bureau");
       return testing_support::GiveToAnotherUser(p.Home(), whyNot);
     },
     [](const TempPrefix&) { return desktop::HostPlaces{}; }},
    // A stand-in for /etc/xdg/autostart: a folder of the process's user.
    {"another user's user-dirs.dirs is not followed", Needs::Root,
     [](const TempPrefix& p, Environment&, std::string& whyNot) {
       // The file names a folder, but it belongs to another user, so it is not read and the
       // desktop stays at Home/Desktop.
       fs::create_directories(p.Base() / "autostart");
       NameTheDesktop(p, (p.Base() / "autostart").string());
       return testing_support::GiveToAnotherUser(p.ConfigHome() / "user-dirs.dirs", whyNot);
     },
     DefaultPlaces},
    {"a desktop folder of another user's", Needs::Root,
     [](const TempPrefix& p, Environment&, std::string& whyNot) {
       // Only the desktop is dropped: the data and configuration homes remain the user's own.
       fs::create_directories(p.Base() / "theirs");
       NameTheDesktop(p, (p.Base() / "theirs/Desktop").string());
       return testing_support::GiveToAnotherUser(p.Base() / "theirs", whyNot);
     },
     [](const TempPrefix& p) { return desktop::HostPlaces{p.DataHome(), p.ConfigHome(), {}}; }},
    {"a data home below another user's folder", Needs::Root,
     [](const TempPrefix& p, Environment& e, std::string& whyNot) {
       // Only the data home is dropped; the configuration home and the desktop are kept.
       fs::create_directories(p.Base() / "theirs");
       e.Set("XDG_DATA_HOME", (p.Base() / "theirs/data").string());
       return testing_support::GiveToAnotherUser(p.Base() / "theirs", whyNot);
     },
     [](const TempPrefix& p) { return desktop::HostPlaces{{}, p.ConfigHome(), p.Home() / "Desktop"}; }},
};

// The medium's calendar.exe, icons and all, as the target of the shortcuts.
void InstallCalendar(const TempPrefix& prefix) {
  // Creates the program group folder, so a save in it has a folder to go to. The real program is
  // copied in, so that its icons can be read.
  fs::create_directories(prefix.DriveC() / "windows/Start Menu/Programs/Kestu Graphics");
  WriteFile(prefix.DriveC() / "Kestu/Calendar.exe", testing_support::ReadFile(KESTU_CALENDAR_EXE));
}

// All three paths in one string, so a failed comparison shows them side by side.
std::string Describe(const desktop::HostPlaces& places) {
  return "data home '" + places.dataHome.string() + "', configuration home '" + places.configHome.string() +
         "', desktop '" + places.desktopFolder.string() + "'";
}

class HostPlacesTest : public ::testing::TestWithParam<PlacesRow> {
 protected:
  void SetUp() override {
    // Skipped before anything is laid out. GTEST_SKIP in SetUp keeps the test body from running.
    if (GetParam().needs == Needs::Root && ::geteuid() != 0) GTEST_SKIP() << "needs root, to hand files to another user";
    InstallCalendar(prefix_);
    std::string whyNot;
    // The row's own preparation may be impossible here, for example when there is no other user to
    // hand files to; its reason becomes the skip message.
    if (!GetParam().prepare(prefix_, environment_, whyNot)) GTEST_SKIP() << whyNot;
    // Computed only after prepare has run, since some rows move the places.
    expected_ = GetParam().expected(prefix_);
  }

  TempPrefix prefix_;
  // Declared after prefix_, so it is destroyed first, as members go in reverse order.
  Environment environment_;  // put back before the prefix's own variables
  desktop::HostPlaces expected_;
};

TEST_P(HostPlacesTest, EachPlaceFollowsTheEnvironmentWhereItIsTheUsersOwn) {
  EXPECT_EQ(Describe(desktop::CurrentHostPlaces()), Describe(expected_));
}

// --- Saving through the link object publishes ---------------------------------

// Saves a shortcut at linkPath (Windows, ANSI) to target with a working
// directory and description, through the link object; its HRESULT.
HRESULT SaveLink(const std::string& linkPath, const std::string& target, const std::string& workDir,
                 const std::string& description = "") {
  // Each call pairs its own OleInitialize with OleUninitialize, so the save works on any thread.
  // The setters' results are not checked; only the HRESULT of the save is returned. A description
  // is set only when one is given, so the default leaves the entry without a Comment.
  OleInitialize(nullptr);
  com::ComPtr<IShellLinkA> link;
  HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                    link.PutVoid());
  if (FAILED(result)) return result;
  link->SetPath(target.c_str());
  link->SetWorkingDirectory(workDir.c_str());
  if (!description.empty()) link->SetDescription(description.c_str());
  com::ComPtr<IPersistFile> file;
  result = link->QueryInterface(IID_IPersistFile, file.PutVoid());
  if (FAILED(result)) return result;
  const std::u16string wide = win32::AnsiToUtf16(linkPath);
  // The UTF-16 buffer is passed as an LPCOLESTR, the type that Save takes.
  result = file->Save(reinterpret_cast<LPCOLESTR>(wide.c_str()), TRUE);
  // Both references are released before OleUninitialize, in the same order TearDown uses.
  file.Reset();
  link.Reset();
  OleUninitialize();
  return result;
}

// The host's file names are UTF-8, while the Windows-side names in these tests are ANSI.
std::string Utf8(const std::string& ansi) { return win32::AnsiToUtf8(ansi); }

// The host form of a Windows path below C:\, relative to drive_c.
fs::path HostRelative(const std::string& windowsPath) {
  // Drops "C:\", so the path must begin with a drive letter, a colon and a backslash. For example
  // "C:\100%" gives "100%", and an ANSI é in a name becomes its two UTF-8 bytes.
  std::string relative = Utf8(windowsPath.substr(3));
  for (char& c : relative)
    if (c == '\\') c = '/';
  return relative;
}

// Names that a shell must carry through every layer of quoting: blanks, é, %,
// quotes, $, backquotes and backslashes, in the prefix's host path and in the
// Windows names (which cannot hold a quote or a backslash within a name).
struct PathRow {
  const char* name;
  const char* prefixFolder;  // host, UTF-8
  const char* group;         // the program group below Programs, ANSI
  const char* link;          // the shortcut's name without .lnk, ANSI
  const char* installDir;    // ANSI
};
const PathRow kPathRows[] = {
    {"plain", "prefix", "Kestu Graphics", "Calendar", "C:\\Kestu"},
    {"blanks everywhere", "my wine prefix", "Kestu Graphics", "My Calendar", "C:\\Program Files\\Kestu"},
    {"e acute", "caf\xC3\xA9 prefix", "Caf\xE9", "Caf\xE9 Calendar", "C:\\Caf\xE9"},
    {"per cent signs", "100% prefix", "50%", "%f Calendar", "C:\\100%"},
    {"quotes and backslashes in the prefix", "a \"quoted\" \\back\\slashed", "Kestu Graphics", "Calendar",
     "C:\\Kestu"},
    {"dollar and backquote", "$HOME `id`", "$PATH", "`date` $x", "C:\\$dollar`tick"},
    {"shell operators and an apostrophe", "a&b;c|d", "O'Brien & Sons (1)", "It's #1", "C:\\A&B(1)"},
};

class PublishPathsTest : public ::testing::TestWithParam<PathRow> {
 protected:
  // The prefix is set up in the constructor, where GetParam is available. WINEPREFIX points below
  // the TempPrefix's base, so prefix_ must already exist.
  PublishPathsTest() {
    // A prefix of the row's name, laid out at first use like any other.
    const fs::path root = prefix_.Base() / GetParam().prefixFolder;
    winePrefix_.emplace("WINEPREFIX", root.c_str());
    // Called for its effect of laying the prefix out, before the install folder is created inside
    // it.
    win32::Prefix::Current();
    prefixRoot_ = root;
    // Where installDir lies on the host, e.g. "C:\100%" becomes <root>/drive_c/100%.
    installHost_ = root / "drive_c" / HostRelative(GetParam().installDir);
    fs::create_directories(installHost_);
    // Two bytes: enough for the target to exist, but holding no icon to publish.
    WriteFile(installHost_ / "Calendar.exe", "MZ");
  }

  TempPrefix prefix_;
  // Optional, because the value is only known in the constructor's body; it is destroyed before
  // prefix_.
  std::optional<ScopedVariable> winePrefix_;
  fs::path prefixRoot_;
  fs::path installHost_;
};

// A shortcut saved under Programs\<group> becomes a valid menu entry under
// applications/wine/Programs/<group>. Name is the link's name, Comment its description (here the
// install folder), Path the install folder, and Exec starts the .lnk itself through wine in this
// prefix. Directory files and a menu fragment come with it, and python3-xdg parses the result into
// exactly one entry.
TEST_P(PublishPathsTest, AMenuShortcutBecomesAValidEntryInTheParsedMenu) {
  const PathRow& row = GetParam();
  const std::string installDir = row.installDir;
  const std::string group = row.group;
  const std::string link = row.link;
  const std::string programs = "C:\\windows\\Start Menu\\Programs";
  fs::create_directories(prefixRoot_ / "drive_c/windows/Start Menu/Programs" / Utf8(group));
  const std::string linkPath = programs + "\\" + group + "\\" + link + ".lnk";
  // The fourth argument is the description, which is checked as Comment below.
  ASSERT_EQ(SaveLink(linkPath, installDir + "\\Calendar.exe", installDir, installDir), S_OK);

  const fs::path data = prefix_.DataHome();
  const fs::path entry = data / "applications/wine/Programs" / Utf8(group) / (Utf8(link) + ".desktop");
  ASSERT_TRUE(fs::exists(entry));
  EXPECT_EQ(DesktopFileComplaints(entry), "");
  auto keys = DesktopEntryKeys(entry);
  EXPECT_EQ(keys["Type"], "Application");
  EXPECT_EQ(UnescapeValue(keys["Name"]), Utf8(link));
  EXPECT_EQ(UnescapeValue(keys["Comment"]), Utf8(installDir));
  // Compared with equivalent rather than by text, so any spelling that names the same folder
  // passes.
  EXPECT_TRUE(fs::equivalent(UnescapeValue(keys["Path"]), installHost_)) << keys["Path"];
  EXPECT_EQ(keys["TryExec"], "wine");
  EXPECT_EQ(keys["StartupNotify"], "true");
  // The target's file name, in lower case.
  EXPECT_EQ(keys["StartupWMClass"], "calendar.exe");
  EXPECT_EQ(keys.count("Icon"), 0u);  // "MZ" alone holds no icon
  const auto argv = UnquoteExec(keys["Exec"]);
  ASSERT_TRUE(argv.has_value()) << keys["Exec"];
  // The menu entry runs the .lnk's own Windows path, in UTF-8, while the desktop entry runs the
  // target.
  EXPECT_EQ(*argv, (Argv{"env", "WINEPREFIX=" + prefixRoot_.string(), "wine", Utf8(linkPath)}));

  // The group's ID, which names both its .directory file and, joined with '-' and the link's name,
  // the menu fragment.
  const std::string groupId = "wine-Programs-" + Utf8(group);
  for (const char* id : {"wine-wine", "wine-Programs"}) {
    EXPECT_EQ(DesktopFileComplaints(data / "desktop-directories" / (std::string(id) + ".directory")), "") << id;
  }
  const fs::path groupDirectory = data / "desktop-directories" / (groupId + ".directory");
  EXPECT_EQ(DesktopFileComplaints(groupDirectory), "");
  EXPECT_EQ(UnescapeValue(DesktopEntryKeys(groupDirectory)["Name"]), Utf8(group));
  const fs::path fragment = prefix_.ConfigHome() / "menus/applications-merged" / (groupId + "-" + Utf8(link) + ".menu");
  EXPECT_EQ(testing_support::MenuDocumentType(fragment),
            "Menu -//freedesktop//DTD Menu 1.0//EN http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd");
  // The menu tree as the parser builds it from these two homes, with a scratch folder for its own
  // use; "exit 0" is its status line.
  EXPECT_EQ(testing_support::ParsedMenu(data, prefix_.ConfigHome(), prefix_.Base() / "menu-scratch"),
            "Menu Wine\n"
            "  Menu Programs\n"
            "    Menu " + Utf8(group) + "\n"
            "      Entry " + Utf8(link) + " <" + groupId + "-" + Utf8(link) + ".desktop>\n"
            "exit 0\n");
}

// A desktop shortcut becomes an entry in the host's desktop folder, with mode exactly 0755 and no
// Comment, since no description was given. Its Exec runs the target program rather than the .lnk,
// and nothing is written into the menus.
TEST_P(PublishPathsTest, ADesktopShortcutBecomesAnExecutableEntryStartingTheProgram) {
  const PathRow& row = GetParam();
  const std::string installDir = row.installDir;
  const std::string link = row.link;
  ASSERT_EQ(SaveLink("C:\\windows\\desktop\\" + link + ".lnk", installDir + "\\Calendar.exe", installDir), S_OK);

  const fs::path entry = prefix_.Home() / "Desktop" / (Utf8(link) + ".desktop");
  ASSERT_TRUE(fs::exists(entry));
  EXPECT_EQ(DesktopFileComplaints(entry), "");
  struct stat status {};
  ASSERT_EQ(::stat(entry.c_str(), &status), 0);
  // The 07777 mask keeps setuid, setgid and sticky as well as the permissions, so any extra bit
  // fails the check.
  EXPECT_EQ(status.st_mode & 07777, 0755u);
  auto keys = DesktopEntryKeys(entry);
  EXPECT_EQ(UnescapeValue(keys["Name"]), Utf8(link));
  EXPECT_TRUE(fs::equivalent(UnescapeValue(keys["Path"]), installHost_)) << keys["Path"];
  EXPECT_EQ(keys.count("Comment"), 0u);
  const auto argv = UnquoteExec(keys["Exec"]);
  ASSERT_TRUE(argv.has_value()) << keys["Exec"];
  EXPECT_EQ(*argv, (Argv{"env", "WINEPREFIX=" + prefixRoot_.string(), "wine", Utf8(installDir + "\\Calendar.exe")}));
  // Nothing goes into the menus for a desktop shortcut.
  EXPECT_FALSE(fs::exists(prefix_.DataHome() / "applications"));
  EXPECT_FALSE(fs::exists(prefix_.ConfigHome() / "menus"));
}

// Each instance is named after its row's name.
INSTANTIATE_TEST_SUITE_P(Names, PublishPathsTest, ::testing::ValuesIn(kPathRows), testing_support::RowName());

// --- Which saves publish, and where ---------------------------------------------

TEST(PublishPlacesTest, OnlyTheProgramsTreeAndADesktopFolderItselfPublish) {
  // Only a .lnk somewhere below Programs, in any letter case and at any depth, or one straight in
  // the desktop folder is published. Each folder level below Programs gets its own .directory
  // file, the folder names joined by '-'. A link above Programs, in a folder on the desktop, in
  // the install folder, in Programs2 or without the .lnk extension publishes nothing.
  struct Row {
    const char* name;
    const char* linkPath;
    std::vector<std::string> published;  // below the test's home
  } rows[] = {
      {"a program group", "C:\\windows\\Start Menu\\Programs\\Kestu Graphics\\Calendar.lnk",
       {".config/menus/applications-merged/wine-Programs-Kestu Graphics-Calendar.menu",
        ".local/share/applications/wine/Programs/Kestu Graphics/Calendar.desktop",
        ".local/share/desktop-directories/wine-Programs-Kestu Graphics.directory",
        ".local/share/desktop-directories/wine-Programs.directory",
        ".local/share/desktop-directories/wine-wine.directory"}},
      {"straight in Programs", "C:\\windows\\Start Menu\\Programs\\Calendar.lnk",
       {".config/menus/applications-merged/wine-Programs-Calendar.menu",
        ".local/share/applications/wine/Programs/Calendar.desktop",
        ".local/share/desktop-directories/wine-Programs.directory",
        ".local/share/desktop-directories/wine-wine.directory"}},
      {"two levels down, in another letter case", "c:\\WINDOWS\\start menu\\PROGRAMS\\Kestu\\Tools\\Calendar.lnk",
       {".config/menus/applications-merged/wine-Programs-Kestu-Tools-Calendar.menu",
        ".local/share/applications/wine/Programs/Kestu/Tools/Calendar.desktop",
        ".local/share/desktop-directories/wine-Programs-Kestu-Tools.directory",
        ".local/share/desktop-directories/wine-Programs-Kestu.directory",
        ".local/share/desktop-directories/wine-Programs.directory",
        ".local/share/desktop-directories/wine-wine.directory"}},
      {"the desktop", "C:\\windows\\desktop\\Calendar.lnk", {"Desktop/Calendar.desktop"}},
      {"the Start Menu above Programs", "C:\\windows\\Start Menu\\Calendar.lnk", {}},
      {"a folder on the desktop", "C:\\windows\\desktop\\Folder\\Calendar.lnk", {}},
      {"the installation folder", "C:\\Kestu\\Calendar.lnk", {}},
      {"a folder named like Programs", "C:\\windows\\Start Menu\\Programs2\\Calendar.lnk", {}},
      {"not a .lnk name", "C:\\windows\\Start Menu\\Programs\\Kestu Graphics\\Calendar.pif", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh prefix for each row, so files from earlier rows are not counted.
    TempPrefix prefix;
    for (const char* folder : {"Kestu", "windows/Start Menu/Programs/Kestu Graphics", "windows/Start Menu/Programs2",
                               "windows/Start Menu/Programs/Kestu/Tools", "windows/desktop/Folder"})
      fs::create_directories(prefix.DriveC() / folder);
    WriteFile(prefix.DriveC() / "Kestu/Calendar.exe", "MZ");
    ASSERT_EQ(SaveLink(row.linkPath, "C:\\Kestu\\Calendar.exe", "C:\\Kestu", "C:\\Kestu"), S_OK);
    std::vector<std::string> published;
    // Only the snapshot entries whose content begins with "file " are counted, so the folders
    // created on the way are left out.
    for (const auto& [name, content] : SnapshotOf(prefix.Home()))
      if (content.starts_with("file ")) published.push_back(name);
    EXPECT_EQ(published, row.published);
  }
}

// In the Wine layout, the user's Desktop shell folder is published to the desktop that
// user-dirs.dirs names, here Bureau, and no Desktop folder is created in the home.
TEST(PublishPlacesTest, TheDesktopShellFolderAndTheUserDirsDesktopAreFollowed) {
  TempPrefix prefix(testing_support::PrefixLayout::Wine);
  WriteFile(prefix.ConfigHome() / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
  fs::create_directories(prefix.DriveC() / "Kestu");
  WriteFile(prefix.DriveC() / "Kestu/Calendar.exe", "MZ");
  ASSERT_EQ(SaveLink("C:\\users\\kestu\\Desktop\\Calendar.lnk", "C:\\Kestu\\Calendar.exe", "C:\\Kestu"), S_OK);
  EXPECT_EQ(DesktopFileComplaints(prefix.Home() / "Bureau/Calendar.desktop"), "");
  EXPECT_FALSE(fs::exists(prefix.Home() / "Desktop"));
}

TEST(PublishPlacesTest, WinesSwitchLeavesTheHomeUntouched) {
  // Two forms that switch the builder off: d with .exe, and an empty value without .exe after
  // another entry.
  for (const char* overrides : {"winemenubuilder.exe=d", "mshtml=;winemenubuilder="}) {
    SCOPED_TRACE(overrides);
    TempPrefix prefix;
    ScopedVariable switchedOff("WINEDLLOVERRIDES", overrides);
    fs::create_directories(prefix.DriveC() / "windows/Start Menu/Programs/Kestu Graphics");
    const auto before = SnapshotOf(prefix.Home());
    ASSERT_EQ(SaveLink("C:\\windows\\Start Menu\\Programs\\Kestu Graphics\\Calendar.lnk", "C:\\Kestu\\Calendar.exe",
                       "C:\\Kestu"),
              S_OK);
    ASSERT_EQ(SaveLink("C:\\windows\\desktop\\Calendar.lnk", "C:\\Kestu\\Calendar.exe", "C:\\Kestu"), S_OK);
    // The .lnk is still saved: the switch only stops what is published on the host.
    EXPECT_TRUE(fs::exists(prefix.DriveC() / "windows/desktop/Calendar.lnk"));
    EXPECT_EQ(SnapshotOf(prefix.Home()), before);
  }
}

// --- Whose places they are --------------------------------------------------------

constexpr const char* kMenuLink = "C:\\windows\\Start Menu\\Programs\\Kestu Graphics\\Calendar.lnk";
constexpr const char* kDesktopLink = "C:\\windows\\desktop\\Calendar.lnk";
constexpr const char* kProgram = "C:\\Kestu\\Calendar.exe";

// True when path is folder itself or lies below it. E.g. /a/b/c within /a/b gives "c", which is
// true; /a/x gives "../x", which is false; /a/b itself gives ".", which is true. An empty folder
// contains nothing, and paths with different roots give an empty result, which is false.
bool Within(const fs::path& path, const fs::path& folder) {
  const auto rest = path.lexically_relative(folder);
  return !folder.empty() && !rest.empty() && *rest.begin() != "..";
}

// The places publishing may write: nothing but them and the folders on their way.
bool MayWrite(const fs::path& path, const desktop::HostPlaces& places) {
  // A path may be written when it lies within a place, or when it is a folder on the way to one.
  // Empty places are skipped.
  for (const fs::path& place : {places.dataHome, places.configHome, places.desktopFolder})
    if (!place.empty() && (Within(path, place) || Within(place, path))) return true;
  return false;
}

// Publishing from both kinds of save may only add files within the row's places or on the way to
// them. No file present before may change its content or owner, and a menu or desktop entry
// appears exactly when its places exist.
TEST_P(HostPlacesTest, PublishingWritesThereAndNowhereElse) {
  // Nothing is published unless the places are the row's own: none is the real home.
  ASSERT_EQ(Describe(desktop::CurrentHostPlaces()), Describe(expected_));
  const TempPrefix& prefix = prefix_;
  const desktop::HostPlaces& expected = expected_;
  // The current folder stands for the medium.
  const fs::path medium = prefix.Base() / "medium";
  fs::create_directories(medium);
  // The current folder becomes the medium, and must still be empty at the end, so nothing is
  // written relative to the current folder.
  prefix.Enter(medium);
  const auto before = SnapshotOf(prefix.Base());
  // Owners are recorded as well as content, so a file handed to another user, or taken from one,
  // is caught.
  const auto ownersBefore = testing_support::OwnersOf(prefix.Base());

  ASSERT_EQ(SaveLink(kMenuLink, kProgram, "C:\\Kestu"), S_OK);
  ASSERT_EQ(SaveLink(kDesktopLink, kProgram, "C:\\Kestu"), S_OK);

  const auto after = SnapshotOf(prefix.Base());
  const auto ownersAfter = testing_support::OwnersOf(prefix.Base());
  for (const auto& [name, content] : before) {
    SCOPED_TRACE(name);
    // "gone" marks a file that has disappeared, so a deletion fails with that name.
    EXPECT_EQ(after.count(name) ? after.at(name) : "gone", content);
    EXPECT_EQ(ownersAfter.count(name) ? ownersAfter.at(name) : "gone", ownersBefore.at(name));
  }
  for (const auto& [name, content] : after) {
    // Entries below prefix/ are left out, and so are files that existed before; every other new
    // entry must lie within one of the expected places or on the way to one.
    if (before.count(name) || name.starts_with("prefix/")) continue;
    EXPECT_TRUE(MayWrite(prefix.Base() / name, expected)) << name;
  }
  EXPECT_TRUE(fs::is_empty(medium));
  // With an empty place, the joined path is relative, and it resolves in the medium folder, which
  // was checked to be empty, so exists is false, as the expected value says.
  EXPECT_EQ(fs::exists(expected.dataHome / "applications/wine/Programs/Kestu Graphics/Calendar.desktop"),
            !expected.dataHome.empty() && !expected.configHome.empty());
  EXPECT_EQ(fs::exists(expected.desktopFolder / "Calendar.desktop"), !expected.desktopFolder.empty());
}

// Both HostPlacesTest tests run for every row of kPlacesRows.
INSTANTIATE_TEST_SUITE_P(Environments, HostPlacesTest, ::testing::ValuesIn(kPlacesRows), testing_support::RowName());

// --- A person's own files -----------------------------------------------------------

constexpr const char* kAnotherProgramsEntry =
    "[Desktop Entry]\nType=Application\nName=Calendar\nExec=gnome-calendar\nIcon=x-office-calendar\n";
// The folder, below the home, that holds the menu entries of the program group.
constexpr const char* kMenuEntries = ".local/share/applications/wine/Programs/Kestu Graphics/";

// An entry as we would write it for another shortcut, or for this one in another prefix.
std::string WineEntry(const fs::path& prefixRoot, const std::string& name, const std::string& target) {
  // An entry in the form publishing writes, so that the rows can show that one from another prefix
  // or for another shortcut is still not taken for this shortcut's own.
  return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" +
         desktop::EscapeValue(desktop::ExecCommand({"env", "WINEPREFIX=" + prefixRoot.string(), "wine", target})) +
         "\n";
}

struct OwnFilesRow {
  const char* name;
  std::function<void(const TempPrefix&)> prepare;  // the person's files
  const char* linkPath;
  // The single new entry expected, below the home.
  const char* ours;  // where our entry goes, below the home
};

const OwnFilesRow kOwnFilesRows[] = {
    {"another program's read-only entry on the desktop",
     [](const TempPrefix& p) {
       WriteFile(p.Home() / "Desktop/Calendar.desktop", kAnotherProgramsEntry);
       testing_support::MakeReadOnly(p.Home() / "Desktop/Calendar.desktop");
     },
     kDesktopLink, "Desktop/Calendar-2.desktop"},
    {"Wine's entry of another prefix whose path starts as ours",
     [](const TempPrefix& p) {
       // The other prefix's path begins with the same characters as this prefix's root, so
       // comparing the text alone would take the entry as ours.
       WriteFile(p.Home() / "Desktop/Calendar.desktop", WineEntry(p.Base() / "prefix2", "Calendar", kProgram));
     },
     kDesktopLink, "Desktop/Calendar-2.desktop"},
    {"our entry of another shortcut",
     [](const TempPrefix& p) {
       // Same prefix, but another name and target: not this shortcut's entry, so it is kept.
       WriteFile(p.Home() / "Desktop/Calendar.desktop", WineEntry(p.Root(), "Other", "C:\\Kestu\\Other.exe"));
     },
     kDesktopLink, "Desktop/Calendar-2.desktop"},
    {"a link at the entry's name",
     [](const TempPrefix& p) {
       WriteFile(p.Home() / "theirs.desktop", kAnotherProgramsEntry);
       fs::create_directories(p.Home() / "Desktop");
       // A relative symlink holds the name; neither it nor the file it points to may change.
       fs::create_symlink("../theirs.desktop", p.Home() / "Desktop/Calendar.desktop");
     },
     kDesktopLink, "Desktop/Calendar-2.desktop"},
    {"another program's entries at the first two names",
     [](const TempPrefix& p) {
       WriteFile(p.Home() / "Desktop/Calendar.desktop", kAnotherProgramsEntry);
       WriteFile(p.Home() / "Desktop/Calendar-2.desktop", kAnotherProgramsEntry);
     },
     kDesktopLink, "Desktop/Calendar-3.desktop"},
    {"another program's menu entry at the entry's name",
     [](const TempPrefix& p) { WriteFile(p.Home() / kMenuEntries / "Calendar.desktop", kAnotherProgramsEntry); },
     kMenuLink, ".local/share/applications/wine/Programs/Kestu Graphics/Calendar-2.desktop"},
    {"a person's menu fragment at the fragment's name",
     [](const TempPrefix& p) {
       // The .desktop name is free, but the fragment's name is taken, so the entry moves to -2 as
       // well, keeping the two names together.
       WriteFile(p.ConfigHome() / "menus/applications-merged/wine-Programs-Kestu Graphics-Calendar.menu",
                 "<Menu>\n  <Name>Applications</Name>\n</Menu>\n");
     },
     kMenuLink, ".local/share/applications/wine/Programs/Kestu Graphics/Calendar-2.desktop"},
    {"Wine's own directory files",
     [](const TempPrefix& p) {
       // Here the existing .directory files are left as they are, and the entry still takes its
       // plain name.
       for (const auto& [id, name] : {std::pair{"wine-wine", "Wine"}, std::pair{"wine-Programs", "Programs"},
                                      std::pair{"wine-Programs-Kestu Graphics", "Kestu Graphics"}})
         WriteFile(p.DataHome() / "desktop-directories" / (std::string(id) + ".directory"),
                   "[Desktop Entry]\nType=Directory\nName=" + std::string(name) + "\nIcon=wine-own\n");
     },
     kMenuLink, ".local/share/applications/wine/Programs/Kestu Graphics/Calendar.desktop"},
};

class OwnFilesTest : public ::testing::TestWithParam<OwnFilesRow> {};

// Each row's own files keep their content and owner through two saves of the same shortcut. The
// second save replaces the entry the first wrote, so exactly one new .desktop file exists and its
// Comment is "second". The entry names this prefix in its Exec line.
TEST_P(OwnFilesTest, StayAsTheyWereAndOurEntryGoesBesideThemOnEveryInstall) {
  const OwnFilesRow& row = GetParam();
  TempPrefix prefix;
  const fs::path home = prefix.Home();
  InstallCalendar(prefix);
  row.prepare(prefix);
  const auto before = SnapshotOf(home);
  const auto ownersBefore = testing_support::OwnersOf(home);
  // A second install replaces the entry the first wrote.
  for (const char* description : {"first", "second"})
    ASSERT_EQ(SaveLink(row.linkPath, kProgram, "C:\\Kestu", description), S_OK);

  const auto after = SnapshotOf(home);
  const auto ownersAfter = testing_support::OwnersOf(home);
  for (const auto& [name, content] : before) {
    SCOPED_TRACE(name);
    EXPECT_EQ(after.at(name), content);
    EXPECT_EQ(ownersAfter.at(name), ownersBefore.at(name));
  }
  std::vector<std::string> entries;
  // Only new .desktop files are counted; new .directory and .menu files are not.
  for (const auto& [name, content] : after)
    if (!before.count(name) && name.ends_with(".desktop")) entries.push_back(name);
  EXPECT_EQ(entries, std::vector<std::string>{row.ours});
  const fs::path ours = home / row.ours;
  EXPECT_EQ(DesktopFileComplaints(ours), "");
  auto keys = DesktopEntryKeys(ours);
  EXPECT_EQ(keys["Name"], "Calendar");
  EXPECT_EQ(keys["Comment"], "second");
  const auto argv = UnquoteExec(keys["Exec"]);
  ASSERT_TRUE(argv.has_value()) << keys["Exec"];
  EXPECT_EQ(argv->at(1), "WINEPREFIX=" + prefix.Root().string());
  // Only a menu shortcut has a menu to check.
  if (std::string(row.linkPath) != kMenuLink) return;
  // The menu names our entry by its desktop-file ID: its path below applications/, '/' as '-'.
  std::string id = fs::path(row.ours).lexically_relative(".local/share/applications").string();
  for (char& c : id)
    if (c == '/') c = '-';
  // The parsed menu shows the entry once, under the name Calendar, even when its file name is
  // numbered.
  EXPECT_EQ(testing_support::ParsedMenu(prefix.DataHome(), prefix.ConfigHome(), prefix.Base() / "menu-scratch"),
            "Menu Wine\n  Menu Programs\n    Menu Kestu Graphics\n      Entry Calendar <" + id + ">\nexit 0\n");
}

INSTANTIATE_TEST_SUITE_P(Homes, OwnFilesTest, ::testing::ValuesIn(kOwnFilesRows), testing_support::RowName());

// --- Icons only with an entry -------------------------------------------------------

struct OrphanRow {
  const char* name;
  const char* prefixFolder;  // nullptr: the test's own
  const char* linkPath;
  std::function<void(const TempPrefix&)> prepare;
};

// In each row, no entry can be written: a prefix path that is not UTF-8, a folder name that cannot
// be carried, or a file in the place of a folder. The .lnk is still saved, and no icon appears
// without its entry.
const OrphanRow kOrphanRows[] = {
    {"a menu shortcut in a prefix path that is not UTF-8", "prefix \xFF", kMenuLink, [](const TempPrefix&) {}},
    {"a desktop shortcut in a prefix path that is not UTF-8", "prefix \xFF", kDesktopLink, [](const TempPrefix&) {}},
    {"a menu folder name that cannot be carried", nullptr, "C:\\windows\\Start Menu\\Programs\\Kestu\x7F\\Calendar.lnk",
     [](const TempPrefix&) {}},
    // A file in the way stops root too.
    {"a file where the desktop folder should be", nullptr, kDesktopLink,
     [](const TempPrefix& p) { WriteFile(p.Home() / "Desktop", "x"); }},
    {"a file where the menu entries should be", nullptr, kMenuLink,
     [](const TempPrefix& p) { WriteFile(p.DataHome() / "applications", "x"); }},
};

class OrphanIconsTest : public ::testing::TestWithParam<OrphanRow> {};

TEST_P(OrphanIconsTest, NoIconIsWrittenWhereNoEntryCanBe) {
  const OrphanRow& row = GetParam();
  TempPrefix prefix;
  std::optional<ScopedVariable> otherPrefix;
  // Only when the row names a prefix folder: WINEPREFIX then points there, and Prefix::Current()
  // below returns that prefix's root.
  if (row.prefixFolder != nullptr) otherPrefix.emplace("WINEPREFIX", (prefix.Base() / row.prefixFolder).c_str());
  const fs::path driveC = win32::Prefix::Current().Root() / "drive_c";
  fs::create_directories(driveC / "windows/desktop");
  fs::create_directories(driveC / HostRelative(row.linkPath).parent_path());
  WriteFile(driveC / "Kestu/Calendar.exe", testing_support::ReadFile(KESTU_CALENDAR_EXE));
  row.prepare(prefix);
  ASSERT_EQ(SaveLink(row.linkPath, kProgram, "C:\\Kestu"), S_OK);
  // The save itself must succeed even though nothing can be published.
  ASSERT_TRUE(fs::exists(driveC / HostRelative(row.linkPath)));
  std::vector<std::string> published;
  for (const auto& [name, content] : SnapshotOf(prefix.Home()))
    if (content.starts_with("file ") && name.find("user-dirs") == std::string::npos) published.push_back(name);
  // Only the file the row put in the way.
  for (const char* inTheWay : {"Desktop", ".local/share/applications"}) std::erase(published, inTheWay);
  // Nothing else: no icon and no other published file.
  EXPECT_EQ(published, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Homes, OrphanIconsTest, ::testing::ValuesIn(kOrphanRows), testing_support::RowName());

// --- The target's own icon -------------------------------------------------------

std::string ProgramWithIcons(const std::vector<desktop::Image>& images) {
  // The bytes of a program with one icon group holding the given images, each stored as 32-bit
  // BGRA.
  media::PeDescription program;
  program.IconGroups.emplace_back();
  for (const auto& image : images)
    program.IconGroups.back().push_back(media::MakeIconResource(image, media::DibFormat::Bgra32));
  return media::WritePe(program).Bytes;
}

// Only the 16, 32 and 48 pixel icons are written, whatever their order in the group; other sizes
// are ignored. When none is left, or there is no program with icons, neither entry has an Icon
// line and no picture is written. Both entries name the same icon.
TEST(PublishIconTest, TheTargetsIconAtTheSizesADesktopAsksForOrNoIconLine) {
  using testing_desktop::Picture;
  using testing_desktop::Transparency;
  const desktop::Image small = Picture(16, 16, 5, Transparency::Corner);
  const desktop::Image middle = Picture(32, 32, 7, Transparency::Graded);
  const desktop::Image large = Picture(48, 48, 9, Transparency::Corner);
  struct Row {
    const char* name;
    std::string program;
    std::vector<desktop::Image> written;  // by size, 16 to 48
  } rows[] = {
      {"the sample medium's calendar.exe", testing_support::ReadFile(KESTU_CALENDAR_EXE),
       desktop::ReadPeIcons(testing_support::ReadFile(KESTU_CALENDAR_EXE))},
      {"three sizes in another order", ProgramWithIcons({large, small, middle}), {small, middle, large}},
      {"only 24 and 32 pixels", ProgramWithIcons({Picture(24, 24, 3), middle}), {middle}},
      {"no size a desktop asks for", ProgramWithIcons({Picture(64, 64, 4)}), {}},
      {"no icon group", ProgramWithIcons({}), {}},
      {"no program at all", "MZ but nothing more", {}},
  };
  // The sample program must hold exactly three icons, so that its row checks every size.
  ASSERT_EQ(rows[0].written.size(), 3u);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempPrefix prefix;
    fs::create_directories(prefix.DriveC() / "windows/Start Menu/Programs/Kestu Graphics");
    WriteFile(prefix.DriveC() / "Kestu/Calendar.exe", row.program);
    ASSERT_EQ(SaveLink("C:\\windows\\Start Menu\\Programs\\Kestu Graphics\\Calendar.lnk",
                       "C:\\Kestu\\Calendar.exe", "C:\\Kestu", "C:\\Kestu"),
              S_OK);
    ASSERT_EQ(SaveLink("C:\\windows\\desktop\\Calendar.lnk", "C:\\Kestu\\Calendar.exe", "C:\\Kestu"), S_OK);
    const fs::path menuEntry = prefix.DataHome() / "applications/wine/Programs/Kestu Graphics/Calendar.desktop";
    const fs::path desktopEntry = prefix.Home() / "Desktop/Calendar.desktop";
    const auto menuKeys = DesktopEntryKeys(menuEntry);
    const auto desktopKeys = DesktopEntryKeys(desktopEntry);
    EXPECT_EQ(DesktopFileComplaints(menuEntry), "");
    EXPECT_EQ(DesktopFileComplaints(desktopEntry), "");
    // Both entries name the same icon, and only icons of that name are written.
    EXPECT_EQ(desktopKeys.count("Icon"), menuKeys.count("Icon"));
    if (menuKeys.count("Icon") != 0 && desktopKeys.count("Icon") != 0) {
      EXPECT_EQ(desktopKeys.at("Icon"), menuKeys.at("Icon"));
    }
    std::vector<std::string> pictures;
    // Every picture file that publishing wrote below icons/.
    for (const auto& [name, content] : SnapshotOf(prefix.DataHome()))
      if (content.starts_with("file ") && name.starts_with("icons/")) pictures.push_back(name);
    if (row.written.empty()) {
      EXPECT_EQ(menuKeys.count("Icon"), 0u);
      EXPECT_EQ(pictures, std::vector<std::string>{});
      continue;
    }
    ASSERT_EQ(menuKeys.count("Icon"), 1u);
    const std::string icon = menuKeys.at("Icon");
    // The name begins with wine- and the target's name in lower case.
    EXPECT_TRUE(icon.starts_with("wine-calendar-")) << icon;
    ASSERT_EQ(pictures.size(), row.written.size());
    for (const desktop::Image& expected : row.written) {
      const std::string size = std::to_string(expected.Width);
      // One PNG for each size, e.g. icons/hicolor/32x32/apps/<icon>.png for the 32 pixel image.
      const fs::path png = prefix.DataHome() / "icons/hicolor" / (size + "x" + size) / "apps" / (icon + ".png");
      ASSERT_TRUE(fs::exists(png)) << png;
      // ImageMagick decodes the PNG, and its pixels are compared with the expected image.
      EXPECT_EQ(testing_desktop::ReadWithImageMagick(png), expected) << png;
    }
  }
}

// The icon name depends on the target and on its prefix: the same file, named in another letter
// case, gives the same name, while another folder or another prefix gives a different one.
TEST(PublishIconTest, TheIconNameIsTheTargetsOwnInEachPrefix) {
  const std::string program = testing_support::ReadFile(KESTU_CALENDAR_EXE);
  // The Icon line of Calendar's desktop entry, for a target in a prefix.
  const auto iconOf = [&](const TempPrefix& prefix, const std::string& target) {
    win32::ResolvedPath resolved;
    // The program is written where the Windows path resolves on the host, so the target exists
    // before the save.
    EXPECT_EQ(win32::ResolvePath(target, resolved), ERROR_SUCCESS);
    WriteFile(resolved.host, program);
    // Every call saves the same .lnk, so each one replaces the desktop entry that the next line
    // reads.
    EXPECT_EQ(SaveLink("C:\\windows\\desktop\\Calendar.lnk", target, "C:\\"), S_OK);
    return DesktopEntryKeys(prefix.Home() / "Desktop/Calendar.desktop")["Icon"];
  };
  TempPrefix first;
  const std::string kestu = iconOf(first, "C:\\Kestu\\Calendar.exe");
  EXPECT_EQ(iconOf(first, "C:\\KESTU\\CALENDAR.EXE"), kestu);  // the same file, as Windows names it
  EXPECT_NE(iconOf(first, "C:\\Other\\Calendar.exe"), kestu);
  TempPrefix second;
  EXPECT_NE(iconOf(second, "C:\\Kestu\\Calendar.exe"), kestu);
}

TEST(PublishPlacesTest, APublishingFailureNeverFailsTheSave) {
  struct Row {
    const char* name;
    std::function<void(const TempPrefix&)> prepare;
    const char* linkPath;
  } rows[] = {
      // Read-only folders stop any user but root; a file in the way stops root too.
      {"a read-only data home", [](const TempPrefix& p) { MakeReadOnlyFolder(p.DataHome()); },
       "C:\\windows\\Start Menu\\Programs\\Kestu Graphics\\Calendar.lnk"},
      {"a read-only configuration home", [](const TempPrefix& p) { MakeReadOnlyFolder(p.ConfigHome()); },
       "C:\\windows\\Start Menu\\Programs\\Kestu Graphics\\Calendar.lnk"},
      {"a file where the data home should be", [](const TempPrefix& p) { WriteFile(p.DataHome(), "x"); },
       "C:\\windows\\Start Menu\\Programs\\Kestu Graphics\\Calendar.lnk"},
      {"a file where the menus should be", [](const TempPrefix& p) { WriteFile(p.ConfigHome() / "menus", "x"); },
       "C:\\windows\\Start Menu\\Programs\\Kestu Graphics\\Calendar.lnk"},
      {"a read-only desktop folder", [](const TempPrefix& p) { MakeReadOnlyFolder(p.Home() / "Desktop"); },
       "C:\\windows\\desktop\\Calendar.lnk"},
      {"a file where the desktop folder should be", [](const TempPrefix& p) { WriteFile(p.Home() / "Desktop", "x"); },
       "C:\\windows\\desktop\\Calendar.lnk"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempPrefix prefix;
    fs::create_directories(prefix.DriveC() / "windows/Start Menu/Programs/Kestu Graphics");
    row.prepare(prefix);
    // Set before the save, and it must be unchanged after it, so a failure inside publishing does
    // not show through GetLastError.
    SetLastError(1234);
    ASSERT_EQ(SaveLink(row.linkPath, "C:\\Kestu\\Calendar.exe", "C:\\Kestu"), S_OK);
    EXPECT_EQ(GetLastError(), 1234u);
    EXPECT_EQ(testing_support::ReadWithLnkinfo(prefix.DriveC() / HostRelative(row.linkPath)).at("Local path"),
              "C:\\Kestu\\Calendar.exe");
    // No temporary is left behind, and no fragment names an entry that is not there.
    const auto home = SnapshotOf(prefix.Home());
    EXPECT_TRUE(testing_support::TemporariesIn(home).empty());
    const bool entry = home.count(".local/share/applications/wine/Programs/Kestu Graphics/Calendar.desktop") > 0;
    const bool fragment = home.count(".config/menus/applications-merged/wine-Programs-Kestu Graphics-Calendar.menu") > 0;
    // A fragment may exist only together with its entry.
    EXPECT_TRUE(entry || !fragment);
  }
}

}  // namespace

/*
 * Builds a test Wine prefix on disk and generates the registry files that go in it: Wine-syntax
 * system and user hives, a regedit import file, and hives with very long values or many deletions.
 * Each generator seeds its own Random with a fixed number, so one size always gives the same text.
 * Wine hives grow through WineHive::Key, whose KeyWriter appends the key's value lines and, when a
 * HiveModel is passed, records what a reader should find. WineHive::Text then sorts the keys and
 * joins them. RegImportFile drives a KeyWriter in Regedit syntax directly and keeps deleted keys
 * in the model's removed list.
 */
#include "tests/support/WinePrefix.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <random>
#include <utility>

#include "platform/base/codepage.h"
#include "platform/win32/win32.h"
#include "tests/support/TempPrefix.h"

namespace fs = std::filesystem;

namespace testing_support {
namespace {

// When the prefix was made: key lines carry these seconds since 1970, and
// #time= lines the same moment in 100 ns units since 1601.
constexpr std::uint64_t kMadeAt = 1700000000;
constexpr std::uint64_t kFileTimeOf1970 = 116444736000000000ULL;
constexpr std::size_t kHexColumns = 76;  // where Wine and regedit break a hex list

// mt19937's output is fixed by the standard (unlike the distributions), so
// the same seed gives the same files everywhere.
class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  // bound must be above zero, since the output is taken modulo it; Pick therefore needs an array
  // of at least one item.
  std::uint32_t Below(std::uint32_t bound) { return static_cast<std::uint32_t>(engine_() % bound); }
  template <class T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(N)];
  }
  std::string Hex(std::size_t digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < digits; ++i) text += kDigits[Below(16)];
    return text;
  }
  // Uppercase hex in 8-4-4-4-12 groups within braces, 38 characters in all.
  std::string Guid() { return "{" + Hex(8) + "-" + Hex(4) + "-" + Hex(4) + "-" + Hex(4) + "-" + Hex(12) + "}"; }
  std::string Bytes(std::size_t count) {
    std::string bytes(count, '\0');
    // Any byte from 0 to 255 may come out, NUL included, so callers get binary data with embedded
    // zeros.
    for (char& c : bytes) c = static_cast<char>(Below(256));
    return bytes;
  }

 private:
  std::mt19937 engine_;
};

std::string LowerHex(std::uint64_t number, int digits = 0) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  // The loop runs at least once, so zero gives "0". digits only pads and never cuts: LowerHex(7,
  // 8) is 00000007, and LowerHex(0x1ff, 2) stays 1ff.
  do {
    text.insert(text.begin(), kDigits[number % 16]);
    number /= 16;
  } while (number != 0);
  if (static_cast<int>(text.size()) < digits) text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  return text;
}

// Each UTF-16 unit goes out as two bytes, low byte first, so the ANSI text a gives the bytes 61
// 00.
std::string Utf16Bytes(std::string_view ansi) {
  std::string bytes;
  for (char16_t unit : win32::AnsiToUtf16(ansi)) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

std::string DwordBytes(std::uint32_t number) {
  std::string bytes;
  // Least significant byte first, so 7 gives 07 00 00 00, the little-endian layout of REG_DWORD
  // data.
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((number >> shift) & 0xFF);
  return bytes;
}

// Appends "aa,bb,..." broken after a comma near the right margin, each
// further line indented by two blanks after a "\" at the end of the last.
void AppendHexList(std::string& out, std::size_t lineStart, std::string_view bytes) {
  // The count starts with the name part already on the line; for example, "First"=hex: puts it at
  // 12.
  std::size_t column = out.size() - lineStart;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out += LowerHex(static_cast<unsigned char>(bytes[i]), 2);
    if (i + 1 == bytes.size()) break;
    out += ',';
    column += 3;
    // A break comes once one more byte would pass the margin. Starting from 12, the 21st byte
    // brings the column to 75, and the line ends there with its backslash at 76. A continuation
    // line starts at 2 and holds 24 bytes, so the 6000-byte ProductPolicy runs to about 250 lines.
    if (column + 3 > kHexColumns) {
      out += "\\\n  ";
      column = 2;
    }
  }
}

// The syntax a generated file is written in.
enum class Syntax { Wine, Regedit };

// A string in a file's syntax: backslash and quote escaped; for Wine also
// line ends, NUL and every character outside ASCII.
std::string Escaped(std::string_view ansi, Syntax syntax) {
  std::string text;
  for (char c : ansi) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      text += '\\';
      text += c;
    } else if (syntax == Syntax::Wine && c == '\n') {
      text += "\\n";
    } else if (syntax == Syntax::Wine && c == '\0') {
      text += "\\0";
    } else if (syntax == Syntax::Wine && byte >= 0x80) {
      // This is four lowercase hex digits of the code point AnsiToCodePoint gives for the byte.
      // Regedit output keeps the raw byte, which RegImportFile later converts with AnsiToUtf8.
      text += "\\x" + LowerHex(win32::AnsiToCodePoint(byte), 4);
    } else {
      text += c;
    }
  }
  return text;
}

// Writes one key and its values in a hive file's syntax, and records them in
// a model key. Names and strings are ANSI; the file holds them as its syntax
// wants (Wine: \x escapes; version 5.00 and REGEDIT4: the text as it is).
class KeyWriter {
 public:
  // out is held by reference and must outlive the writer; with a null model only the file text is
  // written.
  KeyWriter(std::string& out, Syntax syntax, registry::Key* model) : out_(out), syntax_(syntax), model_(model) {}

  void String(std::string_view name, std::string_view text) {
    Name(name);
    out_ += '"' + Escaped(text, syntax_) + "\"\n";
    // The model keeps the ANSI text plus one terminating NUL, while the file holds the escaped
    // text in quotes.
    Record(name, registry::REG_SZ, std::string(text) + '\0');
  }
  void ExpandString(std::string_view name, std::string_view text) {
    // Regedit syntax gets no str(2) line here: the value goes out as hex(2) of its UTF-16 bytes
    // and is recorded by Text.
    if (syntax_ == Syntax::Regedit) return Text(name, registry::REG_EXPAND_SZ, text);
    Name(name);
    out_ += "str(2):\"" + Escaped(text, syntax_) + "\"\n";
    Record(name, registry::REG_EXPAND_SZ, std::string(text) + '\0');
  }
  void Dword(std::string_view name, std::uint32_t number) {
    Name(name);
    out_ += "dword:" + LowerHex(number, 8) + "\n";
    Record(name, registry::REG_DWORD, DwordBytes(number));
  }
  void Binary(std::string_view name, std::string_view bytes) { Hex(name, registry::REG_BINARY, bytes, bytes); }
  // Text of a string type in hex form: UTF-16LE in the file, ANSI to the A calls.
  void Text(std::string_view name, DWORD type, std::string_view ansi) { Hex(name, type, Utf16Bytes(ansi), ansi); }
  void Remove(std::string_view name) {
    Name(name);
    // The line "name"=- deletes the value. The model drops it at once, and a later line for the
    // same name adds it back.
    out_ += "-\n";
    if (model_ != nullptr) model_->values.erase(std::string(name));
  }

 private:
  void Name(std::string_view name) {
    lineStart_ = out_.size();
    // lineStart_ marks where this value's line begins, so AppendHexList can count columns from it.
    // An empty name is the key's default value and is written @=.
    out_ += name.empty() ? std::string("@=") : '"' + Escaped(name, syntax_) + "\"=";
  }
  void Hex(std::string_view name, DWORD type, std::string_view bytes, std::string_view modelData) {
    Name(name);
    // REG_BINARY uses the short hex: form, and other types carry their number in hex, e.g. hex(7):
    // for REG_MULTI_SZ and hex(2): for REG_EXPAND_SZ.
    out_ += type == registry::REG_BINARY ? std::string("hex:") : "hex(" + LowerHex(type) + "):";
    AppendHexList(out_, lineStart_, bytes);
    out_ += '\n';
    Record(name, type, std::string(modelData));
  }
  void Record(std::string_view name, DWORD type, std::string data) {
    // insert_or_assign keeps the last data given for a name, as a reader going down the file
    // would.
    if (model_ != nullptr) model_->values.insert_or_assign(std::string(name), registry::Value{type, std::move(data)});
  }

  std::string& out_;
  Syntax syntax_;
  registry::Key* model_;
  std::size_t lineStart_ = 0;
};

// A hive in Wine's syntax built key by key and written in Wine's order: a
// key before the keys below it, names compared without regard to case.
class WineHive {
 public:
  // relativeTo goes after "All keys relative to" in the header and is passed already escaped as
  // the file wants it.
  WineHive(std::string_view relativeTo, HiveModel* model) : relativeTo_(relativeTo), model_(model) {}

  // A new key; its values follow through the writer, which stays usable
  // while further keys are added.
  KeyWriter Key(std::string_view path) {
    // The previous entry's text is added to written_ at its size at this moment; what an older
    // writer appends to it later is not counted again.
    if (!entries_.empty()) written_ += entries_.back().second.size();
    std::string order(path);
    // The sort key lowercases the path and maps each backslash to \x01, which is below every
    // printable character, so a key's subkeys sort right after it. foo, foo\bar and foo baz come
    // in that order, where a plain backslash would put foo baz before foo\bar.
    for (char& c : order) c = c == '\\' ? '\x01' : win32::AnsiToLower(c);
    std::string& text = entries_.emplace_back(std::move(order), std::string()).second;
    // For the third key, the line gets kMadeAt + 3 seconds, and #time adds 3 × 7919 = 23757 units
    // to that second's value. After 600 keys the seconds repeat, but the 7919 steps still move
    // #time on.
    const std::uint64_t seconds = kMadeAt + entries_.size() % 600;
    text = "\n[" + Escaped(path, Syntax::Wine) + "] " + std::to_string(seconds) + "\n#time=" +
           LowerHex((seconds * 10'000'000) + kFileTimeOf1970 + entries_.size() * 7919) + "\n";
    // The model key is made here even when no value follows, and a path given twice shares one
    // model key.
    registry::Key* modelKey = model_ != nullptr ? &model_->keys[std::string(path)] : nullptr;
    return KeyWriter(text, Syntax::Wine, modelKey);
  }

  // The size of the keys so far with their values.
  std::size_t Written() const { return written_ + (entries_.empty() ? 0 : entries_.back().second.size()); }

  std::string Text() {
    // Stable, so that a key listed twice keeps the order in which its values were given.
    std::stable_sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Each key's text begins with its own blank line, so the header needs no separator after
    // #arch.
    std::string text = "WINE REGISTRY Version 2\n;; All keys relative to " + relativeTo_ + "\n\n#arch=win64\n";
    text.reserve(Written() + text.size());
    for (const auto& entry : entries_) text += entry.second;
    return text;
  }

 private:
  std::string relativeTo_;
  HiveModel* model_;
  std::deque<std::pair<std::string, std::string>> entries_;  // sort key and text; a deque keeps the texts in place
  std::size_t written_ = 0;  // of every entry but the last
};

// The last three words hold bytes of 0x80 and above, so names and strings exercise the \x escape
// in Wine syntax and the UTF-8 conversion in RegImportFile.
constexpr const char* kWords[] = {"Calendar", "Reminder", "Shell", "Media", "Print", "Font", "Task", "Network",
                                  "Audio", "Video", "Scanner", "Mail", "Search", "Update", "Security", "Storage",
                                  "Display", "Input", "Clock", "Power", "Backup", "Caf\xE9", "Se\xF1or", "\xDC" "ber"};
constexpr const char* kExtensions[] = {"txt", "doc", "bmp", "wav", "avi", "htm", "ini", "inf", "reg", "bat",
                                       "cmd", "hlp", "chm", "dll", "ocx", "ttf", "fon", "jpg", "png", "xml"};
constexpr const char* kThreading[] = {"Apartment", "Both", "Free", "Neutral"};

std::string Word(Random& random) { return random.Pick(kWords); }
// Two words and a number below 100, e.g. MailClock42; the same noun can come out twice.
std::string Noun(Random& random) { return Word(random) + Word(random) + std::to_string(random.Below(100)); }

// A file type: ".ext" with its class, and the class with its command.
void AddFileType(WineHive& hive, Random& random) {
  // A number below 1000 after the extension keeps most generated types apart: txt417 gets the
  // class txt417file.
  const std::string extension = std::string(random.Pick(kExtensions)) + std::to_string(random.Below(1000));
  const std::string className = extension + "file";
  auto dot = hive.Key("Software\\Classes\\." + extension);
  dot.String("", className);
  dot.String("Content Type", "application/x-" + extension);
  dot.String("PerceivedType", random.Below(2) ? "document" : "text");
  hive.Key("Software\\Classes\\" + className).String("", Word(random) + " File");
  hive.Key("Software\\Classes\\" + className + "\\DefaultIcon").ExpandString("", "%SystemRoot%\\system32\\shell32.dll,-" + std::to_string(random.Below(300)));
  hive.Key("Software\\Classes\\" + className + "\\shell\\open\\command")
      .ExpandString("", "%SystemRoot%\\system32\\notepad.exe \"%1\"");
}

// A COM class with its server, its program id and, now and then, a type library.
void AddComClass(WineHive& hive, Random& random) {
  const std::string clsid = random.Guid();
  const std::string name = Noun(random);
  const std::string base = "Software\\Classes\\CLSID\\" + clsid;
  hive.Key(base).String("", name + " Class");
  auto server = hive.Key(base + "\\InprocServer32");
  server.String("", "C:\\windows\\system32\\" + name + ".dll");
  server.String("ThreadingModel", random.Pick(kThreading));
  hive.Key(base + "\\ProgID").String("", name + ".Object.1");
  hive.Key(base + "\\VersionIndependentProgID").String("", name + ".Object");
  hive.Key("Software\\Classes\\" + name + ".Object.1\\CLSID").String("", clsid);
  // One time in three, a type library is added with four keys below its version key.
  if (random.Below(3) == 0) {
    const std::string typeLib = random.Guid();
    hive.Key(base + "\\TypeLib").String("", typeLib);
    const std::string library = "Software\\Classes\\TypeLib\\" + typeLib + "\\1.0";
    hive.Key(library).String("", name + " 1.0 Type Library");
    hive.Key(library + "\\0\\win32").String("", "C:\\windows\\system32\\" + name + ".tlb");
    hive.Key(library + "\\FLAGS").String("", "0");
    hive.Key(library + "\\HELPDIR").String("", "C:\\windows\\help");
  }
}

void AddInterface(WineHive& hive, Random& random) {
  const std::string base = "Software\\Classes\\Interface\\" + random.Guid();
  hive.Key(base).String("", "I" + Noun(random));
  // Between 3 and 42, stored as text.
  hive.Key(base + "\\NumMethods").String("", std::to_string(3 + random.Below(40)));
  hive.Key(base + "\\ProxyStubClsid32").String("", random.Guid());
}

// A service, with a multi-string and a security descriptor over continuation lines.
void AddService(WineHive& hive, Random& random) {
  const std::string name = Noun(random);
  auto service = hive.Key("System\\CurrentControlSet\\Services\\" + name);
  // The explicit length 16 keeps the embedded NULs: RPCSS (5), a NUL, PlugPlay (8) and two NULs. A
  // plain literal would stop at the first NUL.
  service.Text("DependOnService", registry::REG_MULTI_SZ, std::string("RPCSS\0PlugPlay\0\0", 16));
  service.String("Description", "Keeps the " + Word(random) + " service of the " + Word(random) + " running.");
  service.String("DisplayName", name + " Service");
  service.Dword("ErrorControl", 1);
  service.ExpandString("ImagePath", "C:\\windows\\system32\\" + name + ".exe");
  service.String("ObjectName", "LocalSystem");
  // Between 120 and 179 bytes, enough to break over several continuation lines.
  service.Binary("Security", random.Bytes(120 + random.Below(60)));
  service.Dword("Start", 2 + random.Below(3));
  service.Dword("Type", 16);
  hive.Key("System\\CurrentControlSet\\Services\\" + name + "\\Parameters")
      .ExpandString("ServiceDll", "%SystemRoot%\\system32\\" + name + ".dll");
}

void AddTimeZone(WineHive& hive, Random& random) {
  // Word pairs plus a number below 1000 keep most zone names distinct.
  const std::string zone = Word(random) + " " + Word(random) + " Standard Time " + std::to_string(random.Below(1000));
  const std::string base = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones\\" + zone;
  auto key = hive.Key(base);
  key.String("Display", "(UTC+0" + std::to_string(random.Below(10)) + ":00) " + Word(random) + ", " + Word(random));
  key.String("Dlt", zone + " Daylight");
  key.String("MUI_Display", "@tzres.dll,-" + std::to_string(random.Below(1000)));
  key.String("Std", zone);
  key.Binary("TZI", random.Bytes(44));
  auto dynamic = hive.Key(base + "\\Dynamic DST");
  dynamic.Dword("FirstEntry", 2006);
  dynamic.Dword("LastEntry", 2030);
  // Seven binary values of 44 bytes each, named by the numbers the loop steps through.
  for (int year = 2006; year <= 2030; year += 4) dynamic.Binary(std::to_string(year), random.Bytes(44));
}

// The keys every prefix has, the Windows directory among them.
void AddFixedMachineKeys(WineHive& hive, Random& random) {
  auto version = hive.Key("Software\\Microsoft\\Windows NT\\CurrentVersion");
  version.String("CurrentBuild", "7601");
  version.String("CurrentBuildNumber", "7601");
  version.String("CurrentVersion", "6.1");
  version.Dword("InstallDate", 0);
  version.String("PathName", "C:\\windows");
  version.String("ProductName", "Windows 7 Professional");
  version.String("RegisteredOrganization", "");
  version.String("RegisteredOwner", "");
  version.String("SystemRoot", "C:\\windows");
  auto current = hive.Key("Software\\Microsoft\\Windows\\CurrentVersion");
  current.String("CommonFilesDir", "C:\\Program Files\\Common Files");
  current.String("ProgramFilesDir", "C:\\Program Files");
  current.ExpandString("ProgramFilesPath", "%ProgramFiles%");
  current.ExpandString("DevicePath", "%SystemRoot%\\inf");
  auto environment = hive.Key("System\\CurrentControlSet\\Control\\Session Manager\\Environment");
  environment.ExpandString("ComSpec", "%SystemRoot%\\system32\\cmd.exe");
  environment.ExpandString("PATH", "%SystemRoot%\\system32;%SystemRoot%;%SystemRoot%\\system32\\wbem");
  environment.ExpandString("PATHEXT", ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC");
  environment.ExpandString("TEMP", "%SystemRoot%\\temp");
  environment.ExpandString("windir", "%SystemRoot%");
  auto fonts = hive.Key("Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
  // Sixty font values. A repeated noun writes the same value name twice, and the model keeps the
  // later file name.
  for (int i = 0; i < 60; ++i) fonts.String(Noun(random) + " (TrueType)", Noun(random) + ".ttf");
  // A policy blob of several kilobytes: one value over a hundred continuation lines.
  hive.Key("System\\CurrentControlSet\\Control\\ProductOptions").Binary("ProductPolicy", random.Bytes(6000));
}

// The text of user.reg's Shell Folders and User Shell Folders.
struct ShellFolder {
  const char* name;
  const char* below;  // below the user's folder, or an absolute path
};
// WineUserHive writes each folder twice: with the user's home under Shell Folders, and with
// %USERPROFILE% under User Shell Folders.
constexpr ShellFolder kShellFolders[] = {
    {"AppData", "AppData\\Roaming"},
    {"Cache", "AppData\\Local\\Microsoft\\Windows\\INetCache"},
    {"Cookies", "AppData\\Roaming\\Microsoft\\Windows\\Cookies"},
    {"Desktop", "Desktop"},
    {"Favorites", "Favorites"},
    {"Fonts", "C:\\windows\\Fonts"},
    {"History", "AppData\\Local\\Microsoft\\Windows\\History"},
    {"Local AppData", "AppData\\Local"},
    {"My Music", "Music"},
    {"My Pictures", "Pictures"},
    {"My Videos", "Videos"},
    {"NetHood", "AppData\\Roaming\\Microsoft\\Windows\\Network Shortcuts"},
    {"Personal", "Documents"},
    {"PrintHood", "AppData\\Roaming\\Microsoft\\Windows\\Printer Shortcuts"},
    {"Programs", "AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
    {"Recent", "AppData\\Roaming\\Microsoft\\Windows\\Recent"},
    {"SendTo", "AppData\\Roaming\\Microsoft\\Windows\\SendTo"},
    {"Start Menu", "AppData\\Roaming\\Microsoft\\Windows\\Start Menu"},
    {"Startup", "AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
    {"Templates", "AppData\\Roaming\\Microsoft\\Windows\\Templates"},
};

// Whether path names key or a key below it, any letter case.
bool IsAtOrBelow(std::string_view path, std::string_view key) {
  // Software\A matches itself, software\a and Software\A\B, but not Software\AB, since the
  // character after the key must be a backslash.
  return win32::AnsiEqualsIgnoreCase(path.substr(0, key.size()), key) &&
         (path.size() == key.size() || path[key.size()] == '\\');
}

std::string ShellFolderPath(const ShellFolder& folder, std::string_view home) {
  const std::string_view below = folder.below;
  return below.starts_with("C:\\") ? std::string(below) : std::string(home) + "\\" + std::string(below);
}

constexpr const char* kSoundEvents[] = {
    "Close", "CriticalBatteryAlarm", "DeviceConnect", "DeviceDisconnect", "DeviceFail", "LowBatteryAlarm",
    "MailBeep", "Maximize", "MenuCommand", "MenuPopup", "Minimize", "Open", "RestoreDown", "RestoreUp",
    "SystemAsterisk", "SystemExclamation", "SystemExit", "SystemHand", "SystemNotification", "SystemQuestion",
    "SystemStart", "WindowsLogoff", "WindowsLogon", ".Default"};

}  // namespace

// The Programs folder as the prefix sees it; WineProgramsHostFolder gives the same folder as a
// host path under root.
std::string WineProgramsFolder(std::string_view user) {
  return "C:\\users\\" + std::string(user) + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
}

fs::path WineProgramsHostFolder(const fs::path& root, std::string_view user) {
  return root / "drive_c" / "users" / std::string(user) / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs";
}

std::string WineSystemHive(std::size_t bytes, HiveModel* model) {
  // With a fixed seed, a given bytes always yields the same hive.
  Random random(20231114);
  WineHive hive("\\\\Machine", model);
  AddFixedMachineKeys(hive, random);
  // The mix of a fresh prefix: mostly COM registrations, then file types,
  // services and time zones.
  while (hive.Written() < bytes) {
    // The loop stops once Written reaches bytes, so the hive ends past that size by up to one
    // group plus the header. One draw below 10 sets the mix: 4 in 10 are COM classes, 2
    // interfaces, 2 file types, 1 a service and 1 a time zone.
    switch (random.Below(10)) {
      case 0: case 1: case 2: case 3: AddComClass(hive, random); break;
      case 4: case 5: AddInterface(hive, random); break;
      case 6: case 7: AddFileType(hive, random); break;
      case 8: AddService(hive, random); break;
      default: AddTimeZone(hive, random); break;
    }
  }
  return hive.Text();
}

std::string WineUserHive(std::string_view user, HiveModel* model) {
  Random random(20231115);
  // The SID's middle number runs from 1000000000 to 1999999999, ten digits whatever the draw.
  WineHive hive("\\\\User\\\\S-1-5-21-" + std::to_string(1000000000 + random.Below(1000000000)) + "-1000", model);
  const std::string home = "C:\\users\\" + std::string(user);
  auto shellFolders = hive.Key("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
  auto userShellFolders = hive.Key("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders");
  // The two writers are used in turn. Their texts stay in place while the second key is added
  // because entries_ is a deque.
  for (const ShellFolder& folder : kShellFolders) {
    shellFolders.String(folder.name, ShellFolderPath(folder, home));
    userShellFolders.ExpandString(folder.name, ShellFolderPath(folder, "%USERPROFILE%"));
  }
  auto colors = hive.Key("Control Panel\\Colors");
  for (const char* name : {"ActiveBorder", "ActiveTitle", "AppWorkSpace", "Background", "ButtonAlternateFace",
                           "ButtonDkShadow", "ButtonFace", "ButtonHilight", "ButtonLight", "ButtonShadow",
                           "ButtonText", "GradientActiveTitle", "GradientInactiveTitle", "GrayText", "Hilight",
                           "HilightText", "HotTrackingColor", "InactiveBorder", "InactiveTitle",
                           "InactiveTitleText", "InfoText", "InfoWindow", "Menu", "MenuBar", "MenuHilight",
                           "MenuText", "Scrollbar", "TitleText", "Window", "WindowFrame", "WindowText"}) {
    // Three numbers from 0 to 255 separated by blanks, e.g. 12 200 7.
    colors.String(name, std::to_string(random.Below(256)) + " " + std::to_string(random.Below(256)) + " " +
                            std::to_string(random.Below(256)));
  }
  auto desktop = hive.Key("Control Panel\\Desktop");
  desktop.String("CursorBlinkRate", "530");
  desktop.String("DragFullWindows", "0");
  desktop.String("FontSmoothing", "2");
  desktop.Dword("FontSmoothingGamma", 0);
  desktop.Dword("FontSmoothingType", 1);
  desktop.Binary("UserPreferenceMask", random.Bytes(8));
  desktop.String("Wallpaper", "");
  auto metrics = hive.Key("Control Panel\\Desktop\\WindowMetrics");
  for (const char* font : {"CaptionFont", "IconFont", "MenuFont", "MessageFont", "SmCaptionFont", "StatusFont"}) {
    metrics.Binary(font, random.Bytes(92));
  }
  metrics.String("BorderWidth", "-15");
  metrics.String("ScrollWidth", "-240");
  auto international = hive.Key("Control Panel\\International");
  for (const char* name : {"iCalendarType", "iCountry", "iCurrDigits", "iCurrency", "iDate", "iDigits",
                           "iFirstDayOfWeek", "iFirstWeekOfYear", "iLZero", "iMeasure", "iNegCurr",
                           "iNegNumber", "iPaperSize", "iTime", "iTimePrefix", "iTLZero"}) {
    // Each value is 0, 1 or 2 as text.
    international.String(name, std::to_string(random.Below(3)));
  }
  international.String("Locale", "00000409");
  international.String("LocaleName", "en-US");
  international.String("sShortDate", "M/d/yyyy");
  international.String("sLongDate", "dddd, MMMM d, yyyy");
  international.String("sCurrency", "$");
  auto environment = hive.Key("Environment");
  environment.ExpandString("TEMP", "%USERPROFILE%\\AppData\\Local\\Temp");
  environment.ExpandString("TMP", "%USERPROFILE%\\AppData\\Local\\Temp");
  auto volatileEnvironment = hive.Key("Volatile Environment");
  volatileEnvironment.String("APPDATA", home + "\\AppData\\Roaming");
  volatileEnvironment.String("HOMEDRIVE", "C:");
  volatileEnvironment.String("HOMEPATH", "\\users\\" + std::string(user));
  volatileEnvironment.String("LOCALAPPDATA", home + "\\AppData\\Local");
  volatileEnvironment.String("USERNAME", std::string(user));
  volatileEnvironment.String("USERPROFILE", home);
  hive.Key("Software\\Wine\\DllOverrides").String("*d3dcompiler_47", "native,builtin");
  hive.Key("Software\\Wine\\Explorer").String("Desktop", "Default");
  hive.Key("Software\\Microsoft\\Notepad").Binary("lfFaceName", Utf16Bytes("Lucida Console"));
  // Sounds make up the rest, as they do in a real user.reg.
  for (std::size_t i = 0; hive.Written() < 30 * 1024; ++i) {
    // Pairs of sound keys are added until Written reaches 30 × 1024 = 30720. The first 24 rounds
    // go under .Default, then 24 under each of Explorer1, Explorer2 and on; round 30 gives
    // Explorer1 and kSoundEvents[6], MailBeep.
    const std::string application = i < std::size(kSoundEvents) ? ".Default" : "Explorer" + std::to_string(i / 24);
    const std::string scheme =
        "AppEvents\\Schemes\\Apps\\" + application + "\\" + kSoundEvents[i % std::size(kSoundEvents)];
    hive.Key(scheme + "\\.Current").String("", "C:\\windows\\media\\" + Word(random) + ".wav");
    hive.Key(scheme + "\\.Default").String("", "C:\\windows\\media\\" + Word(random) + ".wav");
  }
  return hive.Text();
}

std::string RegImportFile(std::size_t bytes, HiveModel* model) {
  Random random(20231116);
  // Every line of this file ends in \r\n: key lines carry it themselves, and value blocks are
  // converted before they are appended.
  std::string text = "Windows Registry Editor Version 5.00\r\n";
  std::vector<std::string> listed;
  // A leading - inside the brackets makes the line delete the key with everything below it; the
  // path is turned to UTF-8 before it is written.
  auto keyLine = [&](const std::string& path, bool remove) {
    text += "\r\n[" + std::string(remove ? "-" : "") + "HKEY_CURRENT_USER\\" + win32::AnsiToUtf8(path) + "]\r\n";
  };
  // The model forgets every key at or below path and notes path as removed; without a model
  // nothing is tracked.
  auto forget = [&](const std::string& path) {
    if (model == nullptr) return;
    std::erase_if(model->keys, [&](const auto& key) { return IsAtOrBelow(key.first, path); });
    model->removed.push_back(path);
  };
  while (text.size() < bytes) {
    const std::string vendor = "Software\\" + Word(random) + " Vendor " + std::to_string(random.Below(50));
    const std::string path = vendor + "\\" + Noun(random) + "\\Settings";
    keyLine(path, false);
    listed.push_back(path);
    // Listing alone creates the key in the model, values or not.
    registry::Key* key = model != nullptr ? &model->keys[path] : nullptr;
    // Listing a key brings back what a deletion took on its way.
    if (model != nullptr) std::erase_if(model->removed, [&](const std::string& gone) { return IsAtOrBelow(path, gone); });
    std::string values;
    // The writer fills a separate buffer, so its \n line ends can be turned into \r\n before the
    // block is added.
    KeyWriter writer(values, Syntax::Regedit, key);
    writer.String("Folder", "C:\\Program Files\\" + Word(random) + "\\");
    writer.String("Window", std::to_string(random.Below(1000)) + "," + std::to_string(random.Below(1000)));
    writer.Dword("Runs", random.Below(100));
    writer.Text("Recent", registry::REG_MULTI_SZ, std::string("a.txt\0b.txt\0\0", 13));
    writer.Binary("Placement", random.Bytes(44));
    if (random.Below(4) == 0) writer.Remove("Window");  // a value deleted by a later line
    if (random.Below(3) == 0) writer.String("Folder", "C:\\" + Word(random));  // a later value replaces
    // at += 2 steps past the inserted \r and its \n. In a\nb\n, the end found at 1 turns the text
    // into a\r\nb\n, and the search goes on from 3.
    for (std::size_t at = 0; (at = values.find('\n', at)) != std::string::npos; at += 2) values.insert(at, "\r");
    // The whole block goes to UTF-8, names and strings alike.
    text += win32::AnsiToUtf8(values);
    // Now and then a deletion of something listed before: the key itself, or all of its vendor.
    if (random.Below(4) == 0 && !listed.empty()) {
      const std::string& victim = listed[random.Below(static_cast<std::uint32_t>(listed.size()))];
      const std::string gone = random.Below(2) ? victim : victim.substr(0, victim.find('\\', 9));
      keyLine(gone, true);
      forget(gone);
    }
  }
  return text;
}

std::string HiveOfLongHexValues(std::size_t bytes) {
  Random random(20231117);
  std::string text = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n[Software\\\\Blobs] 1700000000\n";
  KeyWriter writer(text, Syntax::Wine, nullptr);
  // Two values, each of them about half the file.
  const std::size_t valueBytes = bytes / 6;
  writer.Binary("First", random.Bytes(valueBytes));
  writer.Text("Second", registry::REG_MULTI_SZ, std::string(valueBytes / 2, 'x'));
  return text;
}

std::string HiveOfDeletions(std::size_t bytes) {
  std::string text = "REGEDIT4\n\n";
  // bytes = 96000 gives 1000 keys, Component 0 to Component 999.
  const std::size_t keys = bytes / 96;  // each key is listed, given a value and deleted again
  for (std::size_t i = 0; i < keys; ++i) {
    text += "[HKEY_LOCAL_MACHINE\\Software\\Old Vendor\\Component " + std::to_string(i) + "]\n\"Installed\"=dword:00000001\n";
  }
  // Deletions come only after every key has been listed, in the same order, so the file leaves
  // none of its keys behind.
  for (std::size_t i = 0; i < keys; ++i) text += "[-HKEY_LOCAL_MACHINE\\Software\\Old Vendor\\Component " + std::to_string(i) + "]\n";
  return text;
}

void MakeWinePrefix(const fs::path& root, const WinePrefixOptions& options) {
  const fs::path driveC = root / "drive_c";
  const fs::path home = driveC / "users" / options.user;
  for (const char* folder :
       {"AppData/Local/Temp", "AppData/LocalLow", "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Startup",
        "AppData/Roaming/Microsoft/Windows/SendTo", "AppData/Roaming/Microsoft/Windows/Templates", "Contacts",
        "Desktop", "Documents", "Downloads", "Favorites", "Links", "Music", "Pictures", "Saved Games", "Searches",
        "Videos"}) {
    // create_directories makes every missing level and is quiet where the folder already exists.
    fs::create_directories(home / folder);
  }
  for (const char* folder : {"users/Public/Desktop", "users/Public/Documents", "users/Public/Music",
                             "users/Public/Pictures", "users/Public/Videos",
                             "ProgramData/Microsoft/Windows/Start Menu/Programs/Administrative Tools",
                             "Program Files/Common Files/System", "Program Files/Internet Explorer",
                             "Program Files/Windows Media Player", "Program Files/Windows NT/Accessories",
                             "Program Files (x86)/Common Files", "Program Files (x86)/Internet Explorer",
                             "windows/command", "windows/Fonts", "windows/help", "windows/inf", "windows/logs",
                             "windows/Microsoft.NET/Framework", "windows/system", "windows/system32/drivers/etc",
                             "windows/system32/spool/drivers/color", "windows/system32/wbem", "windows/syswow64",
                             "windows/temp", "windows/twain_32"}) {
    fs::create_directories(driveC / folder);
  }
  // Placeholders where Wine puts its programs and libraries: the names, not the contents.
  for (const char* name : {"advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll",
                           "ole32.dll", "oleaut32.dll", "rpcrt4.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
                           "version.dll", "winmm.dll", "cmd.exe", "notepad.exe", "regedit.exe", "rundll32.exe"}) {
    // Each placeholder starts with MZ, the two bytes that open a Windows executable.
    WriteFile(driveC / "windows/system32" / name, "MZ placeholder made by the test fixture\n");
  }
  for (const char* name : {"explorer.exe", "notepad.exe", "regedit.exe"}) {
    WriteFile(driveC / "windows" / name, "MZ placeholder made by the test fixture\n");
  }
  // win.ini and system.ini get bare section headers with \r\n line ends.
  WriteFile(driveC / "windows/win.ini", "[windows]\r\n[fonts]\r\n[extensions]\r\n");
  WriteFile(driveC / "windows/system.ini", "[386Enh]\r\n[drivers]\r\n[mci]\r\n");
  WriteFile(driveC / "windows/system32/drivers/etc/hosts", "127.0.0.1 localhost\n");

  fs::create_directories(root / "dosdevices");
  // The drive links: c: points to the prefix's drive_c, and z: to the host root.
  for (const auto& [link, target] : {std::pair{"c:", "../drive_c"}, std::pair{"z:", "/"}}) {
    std::error_code ignored;
    // Any old link is removed first, since create_symlink fails where the name already exists; the
    // error from removing a missing one is ignored.
    fs::remove(root / "dosdevices" / link, ignored);
    fs::create_symlink(target, root / "dosdevices" / link);
  }

  // Decimal megabytes: 2.5 gives 2500000 bytes for WineSystemHive to reach.
  const auto systemBytes = static_cast<std::size_t>(options.systemHiveMegabytes * 1e6);
  WriteFile(root / "system.reg", WineSystemHive(systemBytes));
  // WineUserHive pads itself with sound keys until its keys pass 30720 bytes.
  WriteFile(root / "user.reg", WineUserHive(options.user));
  WriteFile(root / "userdef.reg",
            "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\.Default\n\n#arch=win64\n\n"
            "[Control Panel\\\\Desktop] 1700000000\n#time=1d9e5f1a2b3c4d5\n\"FontSmoothing\"=\"2\"\n"
            "\"Wallpaper\"=\"\"\n");
  // The same kMadeAt second that the hive keys carry.
  WriteFile(root / ".update-timestamp", std::to_string(kMadeAt) + "\n");
  // RegImportFile(64 * 1024) keeps adding keys until its text reaches 65536 bytes.
  WriteFile(home / "Documents/settings.reg", RegImportFile(64 * 1024));
}

}  // namespace testing_support

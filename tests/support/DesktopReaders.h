// Independent readers of what the shell publishes to the host desktop:
// desktop-file-validate (desktop-file-utils) for entries and directory files,
// python3-xdg's freedesktop menu parser for the menu, and an Exec unquoter
// written here from the Desktop Entry format's rules, apart from the writer.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// Empty where desktop-file-validate accepts the file without a word; else its
// output and exit status.
std::string DesktopFileComplaints(const std::filesystem::path& file);

// The keys of a desktop entry's [Desktop Entry] group, values as written.
std::map<std::string, std::string> DesktopEntryKeys(const std::filesystem::path& file);

// A value of type string with its escapes (\s, \n, \t, \r, \\) undone; other
// backslashes stay as they are.
std::string UnescapeValue(const std::string& value);

// The argv an Exec value stands for: string escapes undone, then the quoting,
// then %% as %. Nothing where the value breaks the rules (an unclosed quote, a
// reserved character outside quotes, a bad escape, a lone %).
std::optional<std::vector<std::string>> UnquoteExec(const std::string& value);

// The applications menu as python3-xdg's parser builds it from a base
// applications.menu of the test's own that merges the default merge
// folders, over the given XDG data and configuration homes and nothing of the
// machine's: one line per submenu ("Menu <name>") and entry ("Entry <name>
// <desktop-file ID>"), indented by depth, then "exit <status>"; a failure's
// message before it. A stand-in wine is on the parser's PATH, for TryExec.
std::string ParsedMenu(const std::filesystem::path& dataHome, const std::filesystem::path& configHome,
                       const std::filesystem::path& scratch);

// A menu file's document type as Python's XML parser reads it: "NAME PUBLIC
// SYSTEM", empty where the file declares none; a failure's message where it
// is no XML.
std::string MenuDocumentType(const std::filesystem::path& file);

}  // namespace testing_support

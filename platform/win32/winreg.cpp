/*
 * Opens and reads registry keys from the prefix's hive files. RegOpenKeyExA maps a predefined root
 * or an open key to a hive file and a path below its root, loads only that key, copies it into a
 * new HKEY__ and records the handle in one set shared by all threads under a mutex.
 * RegQueryValueExA reads only that copy, so changes made to the file later are not seen.
 * RegCloseKey takes the handle out of the set before freeing it, and any handle not in the set is
 * refused.
 */
#include "platform/win32/winreg.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "platform/registry/hive.h"
#include "platform/win32/paths.h"
#include "platform/win32/prefix.h"

// An open key: the handle points at one of these.
struct HKEY__ {
  std::filesystem::path hiveFile;
  std::string path;  // below the hive's root
  // Left empty when a hive's root is opened and has no key entry.
  registry::Key snapshot;
};

namespace {

// Any right that would change the key or its values.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE |
                                WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// Every lookup or change of OpenKeys takes this lock.
std::mutex openKeysMutex;
std::unordered_set<HKEY>& OpenKeys() {
  static std::unordered_set<HKEY> keys;
  return keys;
}

// Pseudo-handles are never in the set and are never dereferenced.
bool IsPredefined(HKEY key) {
  return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE ||
         key == HKEY_USERS;
}

bool IsOpen(HKEY key) {
  std::lock_guard lock(openKeysMutex);
  return OpenKeys().contains(key);
}

// "Software\\Classes" and "Foo" give "Software\\Classes\\Foo"; an empty side gives the other
// unchanged.
std::string Join(const std::string& base, std::string_view sub) {
  if (base.empty()) return std::string(sub);
  if (sub.empty()) return base;
  return base + "\\" + std::string(sub);
}

// A hive the process could write: not read-only, and its rights (another
// user's file, a read-only file system) let this process write it.
bool MayWrite(const std::filesystem::path& hiveFile) {
  return !win32::IsReadOnly(hiveFile) && ::faccessat(AT_FDCWD, hiveFile.c_str(), W_OK, AT_EACCESS) == 0;
}

}  // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD /*options*/, REGSAM desired, PHKEY result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;

  std::filesystem::path hiveFile;
  std::string path;
  if (key == HKEY_CURRENT_USER) {
    hiveFile = win32::Prefix::Current().UserHive();
  } else if (key == HKEY_LOCAL_MACHINE) {
    hiveFile = win32::Prefix::Current().SystemHive();
  } else if (key == HKEY_CLASSES_ROOT) {
    hiveFile = win32::Prefix::Current().SystemHive();
    path = "Software\\Classes";
  } else if (!IsPredefined(key) && IsOpen(key)) {
    hiveFile = key->hiveFile;
    path = key->path;
  } else {
    return ERROR_INVALID_HANDLE;
  }

  std::string_view sub = subKey == nullptr ? std::string_view{} : std::string_view(subKey);
  // A trailing separator names the same key; a leading one names none.
  while (!sub.empty() && sub.back() == '\\') sub.remove_suffix(1);
  // "Foo\\" opens "Foo"; "\\Foo" fails.
  if (!sub.empty() && sub.front() == '\\') return ERROR_FILE_NOT_FOUND;
  path = Join(path, sub);

  // Only the key opened is read from the file: a hive of megabytes costs no more memory.
  const std::optional<registry::Hive> hive = registry::Hive::LoadKey(hiveFile, path);
  const registry::Key* found = hive ? hive->FindKey(path) : nullptr;
  // An empty path on a loaded hive still opens, with no values.
  if (found == nullptr && !(hive && path.empty())) return ERROR_FILE_NOT_FOUND;
  // Existence is checked first, so a missing key reports ERROR_FILE_NOT_FOUND even when write
  // rights are asked for.
  if ((desired & kWriteRights) != 0 && !MayWrite(hiveFile)) return ERROR_ACCESS_DENIED;

  auto opened = std::make_unique<HKEY__>();
  opened->hiveFile = hiveFile;
  opened->path = path;
  if (found != nullptr) opened->snapshot = *found;
  {
    std::lock_guard lock(openKeysMutex);
    // The unique_ptr still owns the key, so it is freed if insertion throws.
    OpenKeys().insert(opened.get());
  }
  *result = opened.release();
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize) {
  if (IsPredefined(key) || !IsOpen(key)) return ERROR_INVALID_HANDLE;
  if (reserved != nullptr || (data != nullptr && dataSize == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  const auto& values = key->snapshot.values;
  // A null name looks up the default value under the empty name.
  const auto found = values.find(valueName == nullptr ? std::string_view{} : valueName);
  if (found == values.end()) return ERROR_FILE_NOT_FOUND;

  const registry::Value& value = found->second;
  const auto size = static_cast<DWORD>(value.data.size());
  if (type != nullptr) *type = value.type;
  // A 10-byte value with *dataSize 4 sets *dataSize to 10 and returns ERROR_MORE_DATA, copying
  // nothing; *type is still set.
  if (data != nullptr && *dataSize < size) {
    *dataSize = size;
    return ERROR_MORE_DATA;
  }
  if (data != nullptr && size != 0) std::memcpy(data, value.data.data(), size);
  if (dataSize != nullptr) *dataSize = size;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (IsPredefined(key)) return ERROR_SUCCESS;
  {
    std::lock_guard lock(openKeysMutex);
    // Erasing under the lock before the delete makes a second close of the same handle fail
    // instead of freeing it twice.
    if (OpenKeys().erase(key) == 0) return ERROR_INVALID_HANDLE;
  }
  delete key;
  return ERROR_SUCCESS;
}

namespace win32 {

std::size_t OpenKeyCount() {
  std::lock_guard lock(openKeysMutex);
  return OpenKeys().size();
}

}  // namespace win32

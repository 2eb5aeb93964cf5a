/*
 * Implements the system's file calls over host files. Each call resolves its names with
 * ResolvePath, and failures are mapped from errno to a system code and recorded through Fail or
 * SetLastError. CopyFileA checks source and destination, then copies into a Replacement by
 * reflink, copy_file_range or a buffered loop, noting per thread which one ran. FindFirstFileA
 * collects every matching entry into a FindHandle at once, using WildcardPattern for the system's
 * wildcard rules, and FindNextFileA and FindClose walk and free that list.
 */
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/base/FileDescriptor.h"
#include "platform/base/codepage.h"
#include "platform/win32/hooks.h"
#include "platform/win32/paths.h"
#include "platform/win32/replacement.h"
#include "platform/win32/win32.h"

namespace fs = std::filesystem;

namespace win32 {
namespace {

// Kept per thread, so LastCopyMethod reports the calling thread's copy; CopyFileA resets it to
// None before each copy.
thread_local CopyMethod lastCopyMethod = CopyMethod::None;
// Shared by all threads, unlike lastCopyMethod; it is set by SetCopyFaultForTesting and read after
// every chunk.
CopyFault copyFault;

// The most bytes asked of one copy_file_range call; the buffered loop instead reads kBufferSize at
// a time.
constexpr std::size_t kCopyChunk = std::size_t{64} << 20;
constexpr std::size_t kBufferSize = std::size_t{1} << 20;

// An installed keepGoing callback gets the running byte total, and a false answer ends the copy
// with the fault's error. With no callback, every chunk goes on.
DWORD AfterChunk(std::uint64_t written) {
  if (copyFault.keepGoing && !copyFault.keepGoing(written)) return copyFault.error;
  return ERROR_SUCCESS;
}

// Reads until end of file and retries a read cut short by a signal. written carries the bytes
// already copied, so the fault check sees a running total.
DWORD CopyWithBuffer(int in, int out, std::uint64_t written) {
  lastCopyMethod = CopyMethod::Buffer;
  const auto buffer = std::make_unique<char[]>(kBufferSize);
  for (;;) {
    const ssize_t n = ::read(in, buffer.get(), kBufferSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrorFromErrno(errno);
    if (n == 0) return ERROR_SUCCESS;
    // A nonzero code from WriteAll ends the copy and is returned as it is.
    if (const DWORD error = WriteAll(out, buffer.get(), static_cast<std::size_t>(n)); error != 0)
      return error;
    written += static_cast<std::uint64_t>(n);
    if (const DWORD error = AfterChunk(written); error != ERROR_SUCCESS) return error;
  }
}

// The kernel's fast paths first: a reflink shares the blocks, copy_file_range
// copies inside the kernel; a large-buffer loop where neither works.
DWORD CopyData(int in, int out, std::uint64_t size) {
  // A reflink is tried only for a nonempty source. It copies everything at once, so the fault
  // check is called just once, with the full size.
  if (size > 0 && ::ioctl(out, FICLONE, in) == 0) {
    lastCopyMethod = CopyMethod::Reflink;
    return AfterChunk(size);
  }
  lastCopyMethod = CopyMethod::CopyFileRange;
  std::uint64_t written = 0;
  for (;;) {
    // Null offsets make the kernel advance both descriptors' file positions, so each call
    // continues where the last one stopped.
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kCopyChunk, 0);
    if (n < 0 && errno == EINTR) continue;
    // Falls back to the buffered loop only before any byte is copied; after the first chunk, an
    // error is returned as it is.
    if (n < 0 && written == 0 &&
        (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
         errno == EBADF))
      return CopyWithBuffer(in, out, 0);
    if (n < 0) return ErrorFromErrno(errno);
    // Zero bytes means the end of the source; an empty file gets here on the first call.
    if (n == 0) return ERROR_SUCCESS;
    written += static_cast<std::uint64_t>(n);
    if (const DWORD error = AfterChunk(written); error != ERROR_SUCCESS) return error;
  }
}

DWORD CopyFile(const ResolvedPath& source, const ResolvedPath& destination, bool failIfExists) {
  struct stat sourceInfo {};
  // A missing source reports file or path not found, depending on whether its folders exist.
  if (::stat(source.host.c_str(), &sourceInfo) != 0) return ErrorFromErrno(errno, FoldersOnTheWayOf(source));
  // Only a regular file is copied: a folder, a FIFO or a device is refused
  // unopened, since opening a FIFO would block and a device never ends.
  if (!S_ISREG(sourceInfo.st_mode)) return ERROR_ACCESS_DENIED;

  // A drive's root is never a copy target, and a missing parent folder is a path error; both are
  // checked before the destination is looked at.
  if (destination.isRoot) return ERROR_ACCESS_DENIED;
  if (!destination.parentExists) return ERROR_PATH_NOT_FOUND;
  struct stat destinationInfo {};
  const bool destinationExists = ::stat(destination.host.c_str(), &destinationInfo) == 0;
  // failIfExists is tested first, so an existing destination reports ERROR_FILE_EXISTS before
  // CheckReplaceable looks at it.
  if (destinationExists && failIfExists) return ERROR_FILE_EXISTS;
  if (const DWORD error = CheckReplaceable(destination); error != ERROR_SUCCESS) return error;
  // The same device and inode means both names reach one file, also through a hard link or a
  // differently spelled path.
  if (destinationExists && destinationInfo.st_dev == sourceInfo.st_dev && destinationInfo.st_ino == sourceInfo.st_ino)
    return ERROR_SHARING_VIOLATION;  // a file onto itself

  // Not blocking even where the source has become a FIFO since it was looked
  // at; on a regular file O_NONBLOCK changes nothing.
  const FileDescriptor in(::open(source.host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (in.Get() < 0) return ErrorFromErrno(errno);
  struct stat opened {};
  // Checked again on the open descriptor, because the path may have changed since the first stat;
  // the size used below comes from this look.
  if (::fstat(in.Get(), &opened) != 0) return ErrorFromErrno(errno);
  if (!S_ISREG(opened.st_mode)) return ERROR_ACCESS_DENIED;

  // The data goes to copy's descriptor, and copy.Commit() is the last step, reached only when
  // every earlier step succeeded.
  Replacement copy(destination.host, TemporaryKind::Copy);
  if (const DWORD error = copy.CreationError(); error != ERROR_SUCCESS) return error;
  if (const DWORD error = CopyData(in.Get(), copy.Fd(), static_cast<std::uint64_t>(opened.st_size));
      error != ERROR_SUCCESS)
    return error;
  // The copy keeps the source's last-write time; its mode follows the
  // read-only attribute alone, which a new file does not have.
  const struct timespec times[2] = {opened.st_atim, opened.st_mtim};
  if (::futimens(copy.Fd(), times) != 0) return ErrorFromErrno(errno);
  return copy.Commit();
}

// Example: seconds 0 with nanoseconds 999 gives kEpochDifference times 10,000,000 plus 9 ticks;
// the remainder below 100 ns is dropped.
FILETIME ToFileTime(std::int64_t seconds, std::uint32_t nanoseconds) {
  // 100-nanosecond steps since 1601-01-01.
  constexpr std::int64_t kEpochDifference = 11644473600;
  const std::int64_t ticks = (seconds + kEpochDifference) * 10000000 + nanoseconds / 100;
  // A time before the 1601 epoch gives negative ticks, which are clamped to 0 rather than wrapped.
  const auto value = static_cast<std::uint64_t>(ticks < 0 ? 0 : ticks);
  // Split into the low 32 bits and then the high 32, as FILETIME holds them.
  return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

FILETIME ToFileTime(const struct statx_timestamp& time) { return ToFileTime(time.tv_sec, time.tv_nsec); }

// A pattern as the system reads it: "*.*" is "*"; a "*" before a "." stops at
// the name's last dot, a "?" matches nothing at a dot or at the end, and a
// "." before a wildcard or at the end also matches the end of the name.
class WildcardPattern {
 public:
  // Each pattern character becomes one token. A literal is its upper-cased byte, 0 to 255, so the
  // wildcard codes from 0x100 up never clash with one. Example: *.TXT gives kDosStar, '.', T, X,
  // T.
  explicit WildcardPattern(std::string_view pattern) {
    // This lets *.* match names that have no dot as well.
    if (pattern == "*.*") pattern = "*";
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
      switch (pattern[i]) {
        case '?': tokens_.push_back(kDosQuestionMark); break;
        case '*': tokens_.push_back(next == '.' ? kDosStar : kStar); break;
        // Example: A.* gives A, kDosDot, kStar, which matches A itself as well as A.B.
        case '.': tokens_.push_back(next == '\0' || next == '?' || next == '*' ? kDosDot : '.'); break;
        default: tokens_.push_back(static_cast<unsigned char>(AnsiToUpper(pattern[i])));
      }
    }
  }

  bool Matches(std::string_view ansiName) const {
    std::string name;
    // Both sides are upper-cased, so matching ignores case in the ANSI code page.
    for (char c : ansiName) name += AnsiToUpper(c);
    const std::size_t lastDot = name.rfind('.');
    // known[p][n]: 0 not tried, 1 matches, 2 does not; each pair is looked at once.
    std::vector<unsigned char> known((tokens_.size() + 1) * (name.size() + 1), 0);
    // A recursive lambda that passes itself as self, where p indexes tokens and n the name. It is
    // true when the tokens from p on match exactly the name from n on.
    const auto match = [&](auto& self, std::size_t p, std::size_t n) -> bool {
      unsigned char& memo = known[p * (name.size() + 1) + n];
      if (memo != 0) return memo == 1;
      bool result = false;
      const bool more = n < name.size();
      // Past the last token, only the end of the name matches.
      if (p == tokens_.size()) {
        result = !more;
      } else {
        switch (const int token = tokens_[p]) {
          // A plain star either is skipped, or consumes one character and stays on the same token.
          case kStar: result = self(self, p + 1, n) || (more && self(self, p, n + 1)); break;
          case kDosStar:
            // kDosStar consumes no character at or after the last dot. Example: *.TXT against
            // A.B.TXT lets the star take A.B, then '.' and TXT match. Against A.TXT.BAK the star
            // cannot pass index 5, and no split leaves TXT at the end, so it fails.
            result = self(self, p + 1, n) || (more && (lastDot == std::string::npos || n < lastDot) &&
                                              self(self, p, n + 1));
            break;
          case kDosQuestionMark:
            result = more && name[n] != '.' ? self(self, p + 1, n + 1) : self(self, p + 1, n);
            break;
          case kDosDot:
            // kDosDot matches a dot, or matches nothing at the end of the name.
            result = more ? name[n] == '.' && self(self, p + 1, n + 1) : self(self, p + 1, n);
            break;
          // A literal token matches only that upper-cased byte.
          default: result = more && static_cast<unsigned char>(name[n]) == token && self(self, p + 1, n + 1);
        }
      }
      memo = result ? 1 : 2;
      return result;
    };
    return match(match, 0, 0);
  }

 private:
  static constexpr int kStar = 0x100;
  static constexpr int kDosStar = 0x101;
  static constexpr int kDosQuestionMark = 0x102;
  static constexpr int kDosDot = 0x103;
  std::vector<int> tokens_;
};

// No write bit for anyone means read-only, and anything that is not a directory carries the
// archive bit. Example: mode 0444 gives ARCHIVE | READONLY.
DWORD AttributesOf(mode_t mode) {
  DWORD attributes = S_ISDIR(mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if ((mode & 0222) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

}  // namespace

// Replaces, for every thread, the fault hook that AfterChunk consults.
void SetCopyFaultForTesting(CopyFault fault) { copyFault = std::move(fault); }
CopyMethod LastCopyMethod() { return lastCopyMethod; }

// Any value not matched by a case, None included, gives "none".
const char* CopyMethodName(CopyMethod method) {
  switch (method) {
    case CopyMethod::Reflink: return "reflink";
    case CopyMethod::CopyFileRange: return "copy_file_range";
    case CopyMethod::Buffer: return "buffer";
    case CopyMethod::None: break;
  }
  return "none";
}

// Fills a find record from a host entry; the name is the entry's ANSI name.
// Returns the errno of a failed look, or 0.
int FillFindData(const fs::path& host, WIN32_FIND_DATAA& data) {
  struct statx info {};
  // Flags 0 follow a symbolic link, so a link reports its target; a dangling link fails here with
  // its errno.
  if (::statx(AT_FDCWD, host.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) return errno;
  const bool directory = S_ISDIR(info.stx_mode);
  // Zeroing the record first leaves cFileName terminated even when strncpy stops at MAX_PATH - 1
  // bytes.
  data = WIN32_FIND_DATAA{};
  data.dwFileAttributes = AttributesOf(info.stx_mode);
  data.ftLastAccessTime = ToFileTime(info.stx_atime);
  data.ftLastWriteTime = ToFileTime(info.stx_mtime);
  // Where the file system keeps no birth time, the last write is the best guess.
  data.ftCreationTime = (info.stx_mask & STATX_BTIME) != 0 ? ToFileTime(info.stx_btime) : data.ftLastWriteTime;
  // Folders report size 0 whatever the host gives.
  const std::uint64_t size = directory ? 0 : info.stx_size;
  data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data.nFileSizeLow = static_cast<DWORD>(size);
  const std::string name = Utf8ToAnsi(host.filename().string());
  std::strncpy(data.cFileName, name.c_str(), MAX_PATH - 1);
  return 0;
}

}  // namespace win32

// The HANDLE that the find calls hand out points to one of these. Every match is collected by
// FindFirstFileA, and each FindNextFileA takes the front one.
struct FindHandle {
  std::vector<WIN32_FIND_DATAA> remaining;
};

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES /*securityAttributes*/) {
  win32::ResolvedPath resolved;
  if (const DWORD error = win32::ResolvePath(path != nullptr ? path : "", resolved); error != 0)
    return win32::Fail(error);
  // A drive's root always exists, so creating it reports ERROR_ALREADY_EXISTS.
  if (resolved.isRoot) return win32::Fail(ERROR_ALREADY_EXISTS);
  // Mode 0777 is narrowed by the process umask. ENOENT means a folder on the way is missing, so it
  // maps to path not found.
  if (::mkdir(resolved.host.c_str(), 0777) != 0)
    return win32::Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : win32::ErrorFromErrno(errno));
  return TRUE;
}

BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists) {
  // Reset first, so a call that fails before any data is copied reports none.
  win32::lastCopyMethod = win32::CopyMethod::None;
  win32::ResolvedPath source;
  win32::ResolvedPath destination;
  // A null name is read as empty, which ResolvePath rejects with ERROR_PATH_NOT_FOUND.
  if (const DWORD error = win32::ResolvePath(existingFileName != nullptr ? existingFileName : "", source);
      error != 0)
    return win32::Fail(error);
  if (const DWORD error = win32::ResolvePath(newFileName != nullptr ? newFileName : "", destination);
      error != 0)
    return win32::Fail(error);
  // Any nonzero BOOL counts as failIfExists.
  if (const DWORD error = win32::CopyFile(source, destination, failIfExists != FALSE); error != 0)
    return win32::Fail(error);
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR fileName) {
  win32::ResolvedPath resolved;
  if (const DWORD error = win32::ResolvePath(fileName != nullptr ? fileName : "", resolved); error != 0) {
    SetLastError(error);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat info {};
  if (::stat(resolved.host.c_str(), &info) != 0) {
    // A missing file reports file or path not found, depending on whether its parent folders
    // exist.
    SetLastError(win32::ErrorFromErrno(errno, FoldersOnTheWayOf(resolved)));
    return INVALID_FILE_ATTRIBUTES;
  }
  return win32::AttributesOf(info.st_mode);
}

// Only the read-only attribute has a host form: no write bit for anyone.
BOOL SetFileAttributesA(LPCSTR fileName, DWORD attributes) {
  win32::ResolvedPath resolved;
  if (const DWORD error = win32::ResolvePath(fileName != nullptr ? fileName : "", resolved); error != 0)
    return win32::Fail(error);
  struct stat info {};
  if (::stat(resolved.host.c_str(), &info) != 0)
    return win32::Fail(win32::ErrorFromErrno(errno, FoldersOnTheWayOf(resolved)));
  // Setting read-only clears every write bit, and clearing it adds only the owner's. Example: 0644
  // becomes 0444, and 0444 becomes 0644. Other attribute bits are ignored.
  const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? (info.st_mode & 07555)
                                                                  : (info.st_mode | S_IWUSR);
  // The mask drops the file type bits of st_mode before chmod.
  if (::chmod(resolved.host.c_str(), mode & 07777) != 0) return win32::Fail(win32::ErrorFromErrno(errno));
  return TRUE;
}

HANDLE FindFirstFileA(LPCSTR fileName, WIN32_FIND_DATAA* findData) {
  const std::string pattern = fileName != nullptr ? fileName : "";
  // The name part follows the last backslash, slash or colon, and wildcards are looked for only
  // there.
  const std::size_t cut = pattern.find_last_of("\\/:");
  const std::string name = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
  // Owned here until it is returned, so every failure path frees it.
  auto handle = std::make_unique<FindHandle>();

  // A name that ends in a separator names no file, not even a folder.
  if (!pattern.empty() && (pattern.back() == '\\' || pattern.back() == '/')) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Without wildcards, the path is looked up directly and yields at most one entry.
  if (name.find_first_of("*?") == std::string::npos) {
    win32::ResolvedPath resolved;
    if (const DWORD error = win32::ResolvePath(pattern, resolved); error != 0) {
      SetLastError(error);
      return INVALID_HANDLE_VALUE;
    }
    // A root is no entry of any folder, so it is not found.
    if (resolved.isRoot) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    handle->remaining.emplace_back();
    if (const int error = win32::FillFindData(resolved.host, handle->remaining.back()); error != 0) {
      SetLastError(win32::ErrorFromErrno(error, FoldersOnTheWayOf(resolved)));
      return INVALID_HANDLE_VALUE;
    }
  } else {
    // The folder is the pattern's text up to its separator plus '.'. So C:*.bat lists the current
    // folder when that is on drive C, and a pattern with no separator lists the current folder.
    const std::string folder = cut == std::string::npos ? "." : pattern.substr(0, cut + 1) + ".";
    win32::ResolvedPath resolved;
    if (const DWORD error = win32::ResolvePath(folder, resolved); error != 0) {
      SetLastError(error);
      return INVALID_HANDLE_VALUE;
    }
    const win32::WildcardPattern wildcards(name);
    std::error_code error;
    fs::directory_iterator entries(resolved.host, error);
    if (error) {
      // Any failure to open the folder is reported as path not found.
      SetLastError(ERROR_PATH_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    // A folder that is no drive's root lists itself and its parent first.
    std::vector<fs::path> candidates;
    if (!resolved.isRoot) candidates = {resolved.host / ".", resolved.host / ".."};
    // Entries come in the host's directory order, which is unspecified.
    for (const auto& entry : entries) candidates.push_back(entry.path());
    for (const auto& candidate : candidates) {
      // Matched by the ANSI name, the same text that FillFindData puts in cFileName.
      if (!wildcards.Matches(win32::Utf8ToAnsi(candidate.filename().string()))) continue;
      WIN32_FIND_DATAA found;
      // An entry whose statx fails, such as a dangling link, is left out without an error.
      if (win32::FillFindData(candidate, found) == 0) handle->remaining.push_back(found);
    }
  }
  if (handle->remaining.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // The first match goes out now and is removed, so FindNextFileA starts at the second.
  if (findData != nullptr) *findData = handle->remaining.front();
  handle->remaining.erase(handle->remaining.begin());
  // Ownership passes to the caller, and FindClose deletes it.
  return handle.release();
}

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* findData) {
  if (find == nullptr || find == INVALID_HANDLE_VALUE) return win32::Fail(ERROR_INVALID_HANDLE);
  // The handle stays valid after the last entry, until FindClose.
  if (find->remaining.empty()) return win32::Fail(ERROR_NO_MORE_FILES);
  if (findData != nullptr) *findData = find->remaining.front();
  find->remaining.erase(find->remaining.begin());
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  if (find == nullptr || find == INVALID_HANDLE_VALUE) return win32::Fail(ERROR_INVALID_HANDLE);
  // Frees the FindHandle that FindFirstFileA released.
  delete find;
  return TRUE;
}

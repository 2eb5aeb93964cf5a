#include "platform/win32/replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/win32/hooks.h"

namespace fs = std::filesystem;

namespace win32 {
namespace {

TemporaryFiles temporaryFiles = TemporaryFiles::UnnamedWherePossible;

constexpr std::array<std::string_view, 2> kTemporaryPrefixes = {".kestu-copy-", ".kestu-write-"};
constexpr int kNameAttempts = 100;
// Owner read and write always; group and others read as the umask allows.
constexpr mode_t kNewFileMode = 0644;

std::string_view TemporaryPrefix(TemporaryKind kind) {
  return kind == TemporaryKind::Copy ? kTemporaryPrefixes[0] : kTemporaryPrefixes[1];
}

std::string FreshName(TemporaryKind kind) {
  static constexpr std::string_view kLetters =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  static std::uint64_t sequence = 0;
  std::uint64_t bits = 0;
  // Without the kernel's randomness, the process and a count still differ between two tries.
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits))
    bits = (static_cast<std::uint64_t>(::getpid()) << 32) ^ ++sequence;
  std::string name(TemporaryPrefix(kind));
  for (int i = 0; i < 8; ++i, bits /= kLetters.size()) name += kLetters[bits % kLetters.size()];
  return name;
}

bool IsTemporaryName(std::string_view name) {
  for (std::string_view prefix : kTemporaryPrefixes)
    if (name.starts_with(prefix) && name.size() > prefix.size()) return true;
  return false;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True while name in folder is the file open on fd.
bool NameIsFile(int folder, const std::string& name, int fd) {
  struct stat named {};
  struct stat opened {};
  return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &opened) == 0 &&
         SameFile(named, opened);
}

// A temporary whose lock nobody holds was left by a process that died before
// it could rename or remove it; one that is still being written is locked.
void RemoveIfStale(int folder, const std::string& name) {
  const FileDescriptor fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.IsOpen()) return;
  struct stat opened {};
  if (::fstat(fd.Get(), &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 &&
      NameIsFile(folder, name, fd.Get()))
    ::unlinkat(folder, name.c_str(), 0);
}

void RemoveStaleTemporaries(int folder) {
  FileDescriptor listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing.IsOpen()) return;
  DIR* entries = ::fdopendir(listing.Get());
  if (entries == nullptr) return;
  listing.Release();  // closedir closes it
  std::vector<std::string> temporaries;
  while (const dirent* entry = ::readdir(entries))
    if (IsTemporaryName(entry->d_name)) temporaries.emplace_back(entry->d_name);
  ::closedir(entries);
  for (const auto& name : temporaries) RemoveIfStale(folder, name);
}

// --- Named temporaries removed when a signal ends the process -----------------
//
// A named temporary is recorded, by its folder's descriptor and its name,
// before it exists and until it is renamed or removed. SIGTERM, SIGINT and
// SIGHUP remove every recorded one; the signal then does what it did before:
// the default ends the process as that signal, a program's handler is called,
// and one that was ignored stays ignored. The handler touches only this fixed
// table, with calls that are safe in a signal handler.

constexpr std::array<int, 3> kEndingSignals = {SIGTERM, SIGINT, SIGHUP};
constexpr std::size_t kSlots = 16;  // replacements in progress at once; more go unrecorded
constexpr std::size_t kLongestName = 31;

struct TemporarySlot {
  enum State : int { Free, Filling, Live };
  std::atomic<int> state{Free};
  int folder = -1;
  char name[kLongestName + 1] = {};
};

std::array<TemporarySlot, kSlots> temporarySlots;
// What each ending signal did before our handler took it.
std::array<struct sigaction, kEndingSignals.size()> previousActions{};

void RemoveTemporariesOnSignal(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  // The slots stay as they are: their replacements free them, should the process go on.
  for (const auto& slot : temporarySlots)
    if (slot.state.load(std::memory_order_acquire) == TemporarySlot::Live) ::unlinkat(slot.folder, slot.name, 0);
  std::size_t k = 0;
  while (k + 1 < kEndingSignals.size() && kEndingSignals[k] != signal) ++k;
  const struct sigaction& previous = previousActions[k];
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal);
  } else {
    // The default again, and the signal once more: it is delivered as this
    // handler returns and ends the process as it would have.
    ::sigaction(signal, &previous, nullptr);
    ::raise(signal);
  }
  errno = savedErrno;
}

bool IsOurs(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == RemoveTemporariesOnSignal;
}

// Takes the ending signals that are not ignored, keeping what each did; a
// handler the program set since is kept too, to be called after ours.
void TakeEndingSignals() {
  for (std::size_t k = 0; k < kEndingSignals.size(); ++k) {
    struct sigaction current {};
    if (::sigaction(kEndingSignals[k], nullptr, &current) != 0 || IsOurs(current) || current.sa_handler == SIG_IGN)
      continue;
    previousActions[k] = current;
    struct sigaction ours {};
    ours.sa_sigaction = RemoveTemporariesOnSignal;
    ours.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&ours.sa_mask);
    for (int other : kEndingSignals) sigaddset(&ours.sa_mask, other);
    ::sigaction(kEndingSignals[k], &ours, nullptr);
  }
}

// Records a named temporary before it is made; -1 where the table is full.
int RecordTemporary(int folder, const std::string& name) {
  if (name.size() > kLongestName) return -1;
  TakeEndingSignals();
  for (std::size_t i = 0; i < temporarySlots.size(); ++i) {
    TemporarySlot& slot = temporarySlots[i];
    int free = TemporarySlot::Free;
    if (!slot.state.compare_exchange_strong(free, TemporarySlot::Filling, std::memory_order_acq_rel)) continue;
    slot.folder = folder;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.state.store(TemporarySlot::Live, std::memory_order_release);
    return static_cast<int>(i);
  }
  return -1;
}

// The temporary is renamed or removed: a signal no longer concerns it.
void ForgetTemporary(int& slot) {
  if (slot < 0) return;
  temporarySlots[static_cast<std::size_t>(slot)].state.store(TemporarySlot::Free, std::memory_order_release);
  slot = -1;
}

// Owner read and write whatever the umask, which decides the rest.
DWORD GiveNewFileMode(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return ErrorFromErrno(errno);
  if ((info.st_mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR)) return ERROR_SUCCESS;
  if (::fchmod(fd, (info.st_mode & 0777) | S_IRUSR | S_IWUSR) != 0) return ErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

}  // namespace

void SetTemporaryFilesForTesting(TemporaryFiles mode) { temporaryFiles = mode; }

DWORD WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return ERROR_SUCCESS;
}

DWORD CheckReplaceable(const ResolvedPath& path) {
  if (path.isRoot) return ERROR_ACCESS_DENIED;
  if (!path.parentExists) return ERROR_PATH_NOT_FOUND;
  struct stat entry {};
  if (::lstat(path.host.c_str(), &entry) != 0) return errno == ENOENT ? ERROR_SUCCESS : ErrorFromErrno(errno);
  if (!S_ISREG(entry.st_mode) && !S_ISLNK(entry.st_mode) && !S_ISCHR(entry.st_mode) && !S_ISDIR(entry.st_mode))
    return ERROR_ACCESS_DENIED;
  struct stat target {};
  const bool resolves = ::stat(path.host.c_str(), &target) == 0;
  if (resolves && (S_ISDIR(target.st_mode) || IsReadOnly(path.host))) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

Replacement::Replacement(const fs::path& destination, TemporaryKind kind)
    : destinationName_(destination.filename()), kind_(kind) {
  struct stat entry {};
  if (::lstat(destination.c_str(), &entry) == 0 && S_ISCHR(entry.st_mode)) {
    direct_ = true;
    fd_.Reset(::open(destination.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (!fd_.IsOpen()) creationError_ = ErrorFromErrno(errno);
    return;
  }
  const fs::path folder = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
  folder_.Reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder_.IsOpen()) {
    creationError_ = ErrorFromErrno(errno, FoldersOnTheWay::Missing);
    return;
  }
  RemoveStaleTemporaries(folder_.Get());
  creationError_ = CreateTemporary();
  if (creationError_ == ERROR_SUCCESS) creationError_ = GiveNewFileMode(fd_.Get());
}

// The temporary goes while it is still open and locked; the members then close it and its folder.
Replacement::~Replacement() {
  if (!committed_) Discard();
}

DWORD Replacement::CreateTemporary() {
  if (temporaryFiles == TemporaryFiles::UnnamedWherePossible) {
    // Where the file system has no unnamed files, the call fails in one of
    // several ways; a named temporary serves there.
    fd_.Reset(::openat(folder_.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode));
    if (fd_.IsOpen()) {
      ::flock(fd_.Get(), LOCK_EX);  // held from before it has a name
      return ERROR_SUCCESS;
    }
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = FreshName(kind_);
    signalSlot_ = RecordTemporary(folder_.Get(), name);
    fd_.Reset(
        ::openat(folder_.Get(), name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, kNewFileMode));
    if (!fd_.IsOpen()) {
      const int error = errno;
      ForgetTemporary(signalSlot_);
      if (error == EEXIST) continue;
      return ErrorFromErrno(error);
    }
    // Locked while in use, so that no other replacement takes it for a
    // leftover. Where the file system has no locks, nothing is taken for one.
    ::flock(fd_.Get(), LOCK_EX);
    if (NameIsFile(folder_.Get(), name, fd_.Get())) {
      temporaryName_ = std::move(name);
      return ERROR_SUCCESS;
    }
    // Removed as a leftover in the moment before the lock: try another name.
    ForgetTemporary(signalSlot_);
    fd_.Reset();
  }
  return ERROR_FILE_EXISTS;
}

// linkat cannot replace a name, so an unnamed file first gets a fresh
// temporary one, which the rename then moves over the destination.
DWORD Replacement::NameTemporary() {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_.Get());
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = FreshName(kind_);
    signalSlot_ = RecordTemporary(folder_.Get(), name);
    // AT_EMPTY_PATH needs a privilege; the process's own fd link does not.
    if (::linkat(fd_.Get(), "", folder_.Get(), name.c_str(), AT_EMPTY_PATH) == 0 ||
        ::linkat(AT_FDCWD, self.c_str(), folder_.Get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporaryName_ = std::move(name);
      return ERROR_SUCCESS;
    }
    const int error = errno;
    ForgetTemporary(signalSlot_);
    if (error != EEXIST) return ErrorFromErrno(error);
  }
  return ERROR_FILE_EXISTS;
}

DWORD Replacement::Write(std::string_view data) {
  if (!fd_.IsOpen()) return ERROR_INVALID_HANDLE;
  return WriteAll(fd_.Get(), data.data(), data.size());
}

DWORD Replacement::Commit() {
  if (creationError_ != ERROR_SUCCESS) return creationError_;
  if (!fd_.IsOpen() || committed_) return ERROR_INVALID_HANDLE;
  if (direct_) {
    committed_ = true;
    // A device's write may fail only as it is closed.
    if (::close(fd_.Release()) != 0 && errno != EINTR) return ErrorFromErrno(errno);
    return ERROR_SUCCESS;
  }
  // The data on the disk before the name: a power loss then leaves the old file or the whole new one.
  if (::fsync(fd_.Get()) != 0) return ErrorFromErrno(errno);
  if (temporaryName_.empty())
    if (const DWORD error = NameTemporary(); error != ERROR_SUCCESS) return error;
  if (::renameat(folder_.Get(), temporaryName_.c_str(), folder_.Get(), destinationName_.c_str()) != 0)
    return ErrorFromErrno(errno);
  ForgetTemporary(signalSlot_);
  committed_ = true;
  // The new file has its name; the folder's flush only makes the rename last
  // through a power loss, and a file system that cannot flush a folder does
  // not make the replacement untrue.
  ::fsync(folder_.Get());
  return ERROR_SUCCESS;
}

void Replacement::Discard() {
  // Removed while still locked, so that no other replacement races for it.
  if (!temporaryName_.empty() && folder_.IsOpen()) ::unlinkat(folder_.Get(), temporaryName_.c_str(), 0);
  ForgetTemporary(signalSlot_);
}

DWORD WriteFileAtomically(const ResolvedPath& path, std::string_view data) {
  if (const DWORD error = CheckReplaceable(path); error != ERROR_SUCCESS) return error;
  return WriteHostFileAtomically(path.host, data);
}

DWORD WriteHostFileAtomically(const fs::path& path, std::string_view data) {
  Replacement file(path, TemporaryKind::Write);
  if (const DWORD error = file.CreationError(); error != ERROR_SUCCESS) return error;
  if (const DWORD error = file.Write(data); error != ERROR_SUCCESS) return error;
  return file.Commit();
}

}  // namespace win32

// New files that replace their destination in one rename: what a killed copy
// leaves, what the next copy into the folder clears, the descriptors' flags
// and the new files' modes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/hooks.h"
#include "platform/win32/paths.h"
#include "platform/win32/win32.h"
#include "tests/support/DiskSnapshot.h"
#include "tests/support/RowNames.h"
#include "tests/support/TempPrefix.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::SnapshotOf;
using testing_support::TemporariesIn;
using testing_support::WriteFile;

namespace {

using testing_support::PrintTo;

class ReplacementTest : public ::testing::Test {
 protected:
  // Each test starts from a 3 MiB source (3 << 20 = 3,145,728 bytes), so that a copy has a middle
  // where the fault hook can stop it. There is also a small source, and a destination whose old
  // text the killed-copy tests check is still whole afterwards.
  ReplacementTest() {
    WriteFile(C("src/big.bin"), std::string(3 << 20, 'n'));
    WriteFile(C("src/small.txt"), "small");
    WriteFile(C("dst/big.bin"), "the old file");
  }
  // Resets the process-wide copy fault and temporary-file mode that tests set. A hook that
  // captured a test's locals by reference then never outlives that test, and the next test begins
  // with unnamed temporaries where possible.
  ~ReplacementTest() override {
    win32::SetCopyFaultForTesting({});
    win32::SetTemporaryFilesForTesting(win32::TemporaryFiles::UnnamedWherePossible);
  }

  // The host path of a file that "C:\\..." names in the copy calls, so each check looks at the
  // same file the call wrote.
  fs::path C(const fs::path& relative) const { return prefix_.DriveC() / relative; }
  std::vector<std::string> Temporaries() const { return TemporariesIn(SnapshotOf(C("dst"))); }
  // Sorted, so comparisons with a listed vector do not depend on directory order. Names starting
  // with a dot are listed too.
  static std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Whether the file system of a folder has unnamed files.
  static bool HasUnnamedFiles(const fs::path& folder) {
    // O_TMPFILE asks for a file with no name in the folder. A file system without such files fails
    // the open, and the callers then expect a named temporary instead.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }

  testing_support::TempPrefix prefix_;
};

// A process of its own that copies C:\src\big.bin onto C:\dst\big.bin and
// stops in the middle of it, its data written and not yet renamed: it ends
// there at once, or waits there until it is killed.
enum class Stop { EndsInTheSeam, WaitsToBeKilled };

// Tests look at the destination folder while the child's copy is paused between writing its data
// and renaming it. For WaitsToBeKilled, the constructor returns only after the child has sent a
// byte through the pipe from inside the hook.
class StoppedCopy {
 public:
  // beforeCopy runs in that process first, as a program's start-up would.
  StoppedCopy(Stop stop, win32::TemporaryFiles temporaries, const std::function<void()>& beforeCopy = {}) {
    int ready[2];
    // O_CLOEXEC keeps the pipe out of anything the copy might exec.
    if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    pid_ = ::fork();
    if (pid_ == 0) {
      if (beforeCopy) beforeCopy();
      win32::SetTemporaryFilesForTesting(temporaries);
      // The hook fires once the data is written. EndsInTheSeam leaves at once with status 0
      // through _exit, so no destructors run. Otherwise it sends one byte and pauses until a
      // signal ends it, which means its return is never reached.
      win32::SetCopyFaultForTesting({[stop, signal = ready[1]](std::uint64_t) {
                                       if (stop == Stop::EndsInTheSeam) ::_exit(0);
                                       const char byte = 'r';
                                       if (::write(signal, &byte, 1) != 1) ::_exit(2);
                                       for (;;) ::pause();
                                       return true;
                                     },
                                     ERROR_DISK_FULL});
      CopyFileA("C:\\src\\big.bin", "C:\\dst\\big.bin", FALSE);
      ::_exit(1);  // the copy was to stop before its end
    }
    ::close(ready[1]);
    // Only a waiting child writes the byte. For a child that exits at once, the parent reads
    // nothing and only reaps it later.
    if (stop == Stop::WaitsToBeKilled) {
      char byte = 0;
      if (::read(ready[0], &byte, 1) != 1) ADD_FAILURE() << "the copy did not reach its middle";
    }
    ::close(ready[0]);
  }
  // A child that was neither waited on nor killed is killed here, so no copy outlives its test.
  ~StoppedCopy() {
    if (pid_ > 0) Kill();
  }
  StoppedCopy(const StoppedCopy&) = delete;
  StoppedCopy& operator=(const StoppedCopy&) = delete;

  // A signal, SIGKILL unless named, then the process's end; returns its wait status.
  int Kill(int signal = SIGKILL) {
    ::kill(pid_, signal);
    return Wait();
  }
  // Two signals sent at once; the process ends by one of them.
  int Kill(int first, int second) {
    ::kill(pid_, first);
    ::kill(pid_, second);
    return Wait();
  }
  // std::exchange clears pid_ before waiting. The destructor then never signals a pid that has
  // already been reaped.
  int Wait() {
    int status = 0;
    ::waitpid(std::exchange(pid_, -1), &status, 0);
    return status;
  }

 private:
  pid_t pid_ = -1;
};

struct KilledCopyRow {
  const char* name;
  Stop stop;
  win32::TemporaryFiles temporaries;
};

class KilledCopyTest : public ReplacementTest, public ::testing::WithParamInterface<KilledCopyRow> {};

// Whichever way the copy ends, the destination keeps its old text, because the new file only
// replaces it by a rename that never happened.
TEST_P(KilledCopyTest, LeavesTheOldFileAndNoTemporaryAfterTheNextCopyIntoTheFolder) {
  const KilledCopyRow& row = GetParam();
  {
    StoppedCopy copy(row.stop, row.temporaries);
    // An ending child is only reaped. A waiting child must be killed, or Wait would block forever
    // on its pause.
    const int status = row.stop == Stop::EndsInTheSeam ? copy.Wait() : copy.Kill();
    const bool endedAsMeant = row.stop == Stop::EndsInTheSeam ? WIFEXITED(status) && WEXITSTATUS(status) == 0
                                                              : WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    EXPECT_TRUE(endedAsMeant) << status;
  }
  EXPECT_EQ(ReadFile(C("dst/big.bin")), "the old file");
  // A named temporary is left behind. An unnamed one is expected to vanish only where the folder's
  // file system has unnamed files; elsewhere the row checks nothing about the count.
  if (row.temporaries == win32::TemporaryFiles::NamedOnly) {
    EXPECT_EQ(Temporaries().size(), 1u) << "a named temporary outlives its process";
  } else if (HasUnnamedFiles(C("dst"))) {
    EXPECT_TRUE(Temporaries().empty()) << "an unnamed temporary dies with its process";
  }

  // Copying a different file into the same folder clears the dead copy's temporary, so only the
  // two real files remain.
  ASSERT_TRUE(CopyFileA("C:\\src\\small.txt", "C:\\dst\\small.txt", FALSE)) << GetLastError();
  EXPECT_EQ(Entries(C("dst")), (std::vector<std::string>{"big.bin", "small.txt"}));
  // The copy that was killed now runs to its end and replaces the old text with the whole source.
  ASSERT_TRUE(CopyFileA("C:\\src\\big.bin", "C:\\dst\\big.bin", FALSE)) << GetLastError();
  EXPECT_EQ(ReadFile(C("dst/big.bin")), ReadFile(C("src/big.bin")));
}

const KilledCopyRow kKilledCopyRows[] = {
    {"ends in the seam, unnamed temporary", Stop::EndsInTheSeam, win32::TemporaryFiles::UnnamedWherePossible},
    {"ends in the seam, named temporary", Stop::EndsInTheSeam, win32::TemporaryFiles::NamedOnly},
    {"killed by SIGKILL, unnamed temporary", Stop::WaitsToBeKilled, win32::TemporaryFiles::UnnamedWherePossible},
    {"killed by SIGKILL, named temporary", Stop::WaitsToBeKilled, win32::TemporaryFiles::NamedOnly},
};
INSTANTIATE_TEST_SUITE_P(Rows, KilledCopyTest, ::testing::ValuesIn(kKilledCopyRows), testing_support::RowName());

// --- Signals that end the process mid-copy ------------------------------------

void ExitSevenOnSignal(int) { ::_exit(7); }

struct SignalledCopyRow {
  const char* name;
  std::function<void()> beforeCopy;  // the program's own dispositions
  std::vector<int> signals;           // sent together
  bool byTheSignal;                   // ends as the last signal would; else exits with 7
  win32::TemporaryFiles temporaries;
};

class SignalledCopyTest : public ReplacementTest, public ::testing::WithParamInterface<SignalledCopyRow> {};

// Unlike SIGKILL, the signals in these rows can be caught, and the expectation is that even a
// named temporary is removed before the process ends as the signal or the program's own handler
// decides.
TEST_P(SignalledCopyTest, LeavesNoTemporaryAndTheOldFileWholeAndEndsAsTheSignalWould) {
  const SignalledCopyRow& row = GetParam();
  int status = 0;
  {
    StoppedCopy copy(Stop::WaitsToBeKilled, row.temporaries, row.beforeCopy);
    // The paused copy's temporary has a name under NamedOnly, and also under UnnamedWherePossible
    // when the folder cannot hold unnamed files. Exactly that one name must be visible before any
    // signal is sent.
    const bool named = row.temporaries == win32::TemporaryFiles::NamedOnly || !HasUnnamedFiles(C("dst"));
    ASSERT_EQ(Temporaries().size(), named ? 1u : 0u);
    // Rows list one or two signals; the two-signal overload sends them back to back.
    status = row.signals.size() == 1 ? copy.Kill(row.signals[0]) : copy.Kill(row.signals[0], row.signals[1]);
  }
  if (row.byTheSignal) {
    // The status must be that of the last signal. For example, with SIGHUP ignored, the SIGTERM
    // sent after it is what ends the process.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signals.back()) << status;
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
  }
  EXPECT_TRUE(Temporaries().empty()) << "left: " << Temporaries().front();
  EXPECT_EQ(ReadFile(C("dst/big.bin")), "the old file");
  // Nothing else is left in the folder: no temporary, and no partly written destination.
  EXPECT_EQ(Entries(C("dst")), std::vector<std::string>{"big.bin"});
}

const SignalledCopyRow kSignalledCopyRows[] = {
    {"SIGTERM, as at log-out", {}, {SIGTERM}, true, win32::TemporaryFiles::NamedOnly},
    {"SIGINT, as from Ctrl+C", {}, {SIGINT}, true, win32::TemporaryFiles::NamedOnly},
    {"SIGHUP, as when the terminal closes", {}, {SIGHUP}, true, win32::TemporaryFiles::NamedOnly},
    {"SIGTERM with an unnamed temporary", {}, {SIGTERM}, true, win32::TemporaryFiles::UnnamedWherePossible},
    // Under nohup SIGHUP stays ignored: the process lives on and ends by the SIGTERM sent with it.
    {"SIGHUP ignored stays ignored", [] { ::signal(SIGHUP, SIG_IGN); }, {SIGHUP, SIGTERM}, true,
     win32::TemporaryFiles::NamedOnly},
    {"the program's own handler still runs", [] { ::signal(SIGTERM, ExitSevenOnSignal); }, {SIGTERM}, false,
     win32::TemporaryFiles::NamedOnly},
};
INSTANTIATE_TEST_SUITE_P(Rows, SignalledCopyTest, ::testing::ValuesIn(kSignalledCopyRows),
                         testing_support::RowName());

// A second copy into the folder does not remove the paused copy's named temporary while that
// process lives. Once the copy is killed, the next copy removes it.
TEST_F(ReplacementTest, ATemporaryStillBeingWrittenIsNoLeftover) {
  StoppedCopy copy(Stop::WaitsToBeKilled, win32::TemporaryFiles::NamedOnly);
  ASSERT_TRUE(CopyFileA("C:\\src\\small.txt", "C:\\dst\\small.txt", FALSE)) << GetLastError();
  EXPECT_EQ(Temporaries().size(), 1u) << "the live copy's temporary is kept";
  copy.Kill();
  ASSERT_TRUE(CopyFileA("C:\\src\\small.txt", "C:\\dst\\small.txt", FALSE)) << GetLastError();
  EXPECT_TRUE(Temporaries().empty());
}

// --- Leftovers of every kind, and names that are not ours ---------------------

// A file locked by a process of its own, as a replacement in progress holds it.
class LockHolder {
 public:
  // The child opens the file, takes an exclusive flock and then sends one byte. The parent waits
  // for that byte, so the lock is held before the test goes on.
  explicit LockHolder(const fs::path& file) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      const char byte = 'l';
      // On any failure the child exits with 2 without writing. The parent's read then sees end of
      // file and records a failure.
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], &byte, 1) != 1) ::_exit(2);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    if (::read(ready[0], &byte, 1) != 1) ADD_FAILURE() << "no lock taken";
    ::close(ready[0]);
  }
  // Killing the child ends its lock along with the process.
  ~LockHolder() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

struct LeftoverRow {
  const char* name;
  std::function<DWORD()> replace;  // a new file C:\dst\new in the folder
};

class LeftoverTest : public ReplacementTest, public ::testing::WithParamInterface<LeftoverRow> {};

// The expected listing shows the rule. Only plain files named .kestu-copy-* or .kestu-write-* that
// nobody holds go. A folder with that prefix, .kestu-copyX with no dash, kestu-copy-1 with no
// leading dot, and the flocked file all stay.
TEST_P(LeftoverTest, TheNextReplacementRemovesOursThatNobodyHolds) {
  WriteFile(C("dst/.kestu-copy-AbCd1234"), "left by a killed copy");
  WriteFile(C("dst/.kestu-write-Zz9x0"), "left by a killed save");
  WriteFile(C("dst/.kestu-write-held"), "being written");
  fs::create_directories(C("dst/.kestu-copy-folder"));
  WriteFile(C("dst/.kestu-copyX"), "another program's");
  WriteFile(C("dst/kestu-copy-1"), "the user's");
  const LockHolder holder(C("dst/.kestu-write-held"));

  ASSERT_EQ(GetParam().replace(), ERROR_SUCCESS);
  EXPECT_EQ(Entries(C("dst")), (std::vector<std::string>{".kestu-copy-folder", ".kestu-copyX", ".kestu-write-held",
                                                         "big.bin", "kestu-copy-1", "new"}));
}

// Both rows make the new file C:\\dst\\new: one by CopyFileA, one by WriteFileAtomically. Each
// must clear the same leftovers.
const LeftoverRow kLeftoverRows[] = {
    {"a copy",
     [] { return CopyFileA("C:\\src\\small.txt", "C:\\dst\\new", FALSE) ? ERROR_SUCCESS : GetLastError(); }},
    {"a written file, as a shortcut save writes it",
     [] {
       win32::ResolvedPath path;
       win32::ResolvePath("C:\\dst\\new", path);
       return win32::WriteFileAtomically(path, "shortcut bytes");
     }},
};
INSTANTIATE_TEST_SUITE_P(Rows, LeftoverTest, ::testing::ValuesIn(kLeftoverRows), testing_support::RowName());

// --- Flags and modes ----------------------------------------------------------

TEST_F(ReplacementTest, EveryFileOfACopyIsOpenedCloseOnExec) {
  // The targets of /proc/self/fd links are resolved paths, so the base is made canonical to match
  // them by prefix.
  const std::string base = fs::canonical(prefix_.Base()).string();
  std::vector<std::pair<std::string, bool>> seen;  // target, close-on-exec
  // The hook runs in the middle of the copy, while its files are open. It records each descriptor
  // that points under the prefix, and whether FD_CLOEXEC is set on it.
  win32::SetCopyFaultForTesting({[&](std::uint64_t) {
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      const std::string target = fs::read_symlink(entry.path(), error).string();
      // Descriptors outside the prefix, such as the test runner's own, are skipped, and so are
      // links that cannot be read.
      if (error || !target.starts_with(base)) continue;
      const int fd = std::stoi(entry.path().filename());
      seen.emplace_back(target, (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0);
    }
    return true;
  }});
  ASSERT_TRUE(CopyFileA("C:\\src\\big.bin", "C:\\dst\\big.bin", FALSE)) << GetLastError();
  // The source, the destination's folder and the new file.
  EXPECT_GE(seen.size(), 3u);
  for (const auto& [target, closeOnExec] : seen) EXPECT_TRUE(closeOnExec) << target;
}

// The expected modes show the rule. The source's mode plays no part, the owner keeps read and
// write, and the umask only takes bits from 0644 for group and others. For example, umask 0277
// alone would give 0400, yet 0600 is expected.
TEST_F(ReplacementTest, ANewFilesModeFollowsTheReadOnlyAttributeAlone) {
  struct Row {
    const char* name;
    mode_t sourceMode;
    mode_t umask;
    mode_t expected;
  } rows[] = {
      {"a source of mode 000, read as root", 0000, 022, 0644},
      {"an executable source", 0755, 022, 0644},
      {"a read-only source", 0444, 022, 0644},
      {"a private umask", 0644, 077, 0600},
      {"a umask that takes the owner's write", 0644, 0277, 0600},
      {"an open umask gives others no write", 0666, 000, 0644},
  };
  // The umask is process-wide. The old one is restored at the end so later tests see the mode they
  // started with.
  const mode_t saved = ::umask(022);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.sourceMode == 0 && ::geteuid() != 0) continue;  // only root reads such a source
    ::chmod(C("src/small.txt").c_str(), row.sourceMode);
    ::umask(row.umask);
    ASSERT_TRUE(CopyFileA("C:\\src\\small.txt", "C:\\dst\\small.txt", FALSE)) << GetLastError();
    struct stat copied {};
    ASSERT_EQ(::stat(C("dst/small.txt").c_str(), &copied), 0);
    EXPECT_EQ(copied.st_mode & 07777, row.expected);
    // The source was never read-only as far as the attribute goes, so the copy does not get the
    // attribute either.
    EXPECT_EQ(GetFileAttributesA("C:\\dst\\small.txt") & FILE_ATTRIBUTE_READONLY, 0u);
  }
  // A written file gets the same.
  ::umask(022);
  // A file written by WriteFileAtomically with umask 022 gets the same 0644 as a copy.
  win32::ResolvedPath path;
  ASSERT_EQ(win32::ResolvePath("C:\\dst\\saved.lnk", path), ERROR_SUCCESS);
  ASSERT_EQ(win32::WriteFileAtomically(path, "x"), ERROR_SUCCESS);
  struct stat written {};
  ASSERT_EQ(::stat(C("dst/saved.lnk").c_str(), &written), 0);
  EXPECT_EQ(written.st_mode & 07777, 0644u);
  ::umask(saved);
}

}  // namespace

// Start-up of the setup program against a bare window of the same size: the
// time from the process start to its window being mapped, and the peak
// memory, on a private Xvfb with no window manager (a map is then immediate).
//
//   startup_bench SETUP BARE MEDIUM_FOLDER PREFIX_FOLDER [RUNS]
//
// setup runs with MEDIUM_FOLDER as its current folder and WINEPREFIX set to
// PREFIX_FOLDER; the two programs take turns, one warm-up run each first.
// A Windows program (a name ending in .exe) is started through wine in that
// prefix (bench/wine-startup.sh): SETUP.EXE, or the bare Win32 window.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Program {
  std::string path;
  bool underWine = false;
  std::string label;
};

bool EndsWithExe(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& character : end) character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  return end == ".exe";
}

// Names the program in the figures: setup's own file name, the bare window as
// such, each with "under Wine" where Wine runs it.
Program ProgramAt(const std::string& path, const std::string& name) {
  Program program{path, EndsWithExe(path), name};
  if (program.underWine) program.label += " under Wine";
  return program;
}

// A map of a window the program shows: one with a name. Wine maps windows
// of its own (none named) besides the program's.
bool NamedWindow(Display* x, Window window) {
  char* name = nullptr;
  const bool named = XFetchName(x, window, &name) != 0 && name != nullptr;
  if (name != nullptr) XFree(name);
  return named;
}

using Clock = std::chrono::steady_clock;

struct Sample {
  double MillisecondsToMap = 0;
  long PeakKilobytes = 0;
};

pid_t xvfbProcess = -1;

// The private X server goes with the benchmark, however it ends.
void StopXvfb() {
  if (xvfbProcess > 0) {
    kill(xvfbProcess, SIGTERM);
    waitpid(xvfbProcess, nullptr, 0);
    xvfbProcess = -1;
  }
}

pid_t StartXvfb(std::string& display) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-dpi", "96",
           "-nolisten", "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  // Xvfb writes the number and its newline apart, and gives up where the
  // pipe is closed between the two: read up to the newline.
  std::string number;
  char character = 0;
  while (read(fds[0], &character, 1) == 1 && character != '\n') number += character;
  close(fds[0]);
  if (number.empty()) return -1;
  display = ":" + number;
  return pid;
}

Sample RunOnce(Display* x, const Program& program, const std::string& folder,
               const std::string& prefix) {
  // Drop events left from the previous run.
  XSync(x, True);
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
    if (!prefix.empty()) setenv("WINEPREFIX", prefix.c_str(), 1);
    if (program.underWine) {
      execlp("wine", "wine", program.path.c_str(), static_cast<char*>(nullptr));
    } else {
      execl(program.path.c_str(), program.path.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  Sample sample;
  for (bool mapped = false; !mapped;) {
    // A program that ends before it maps a window is an error, not a wait forever.
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      std::fprintf(stderr, "%s ended before it showed a window (status %d)\n", program.path.c_str(), status);
      std::exit(1);
    }
    pollfd connection{ConnectionNumber(x), POLLIN, 0};
    if (XPending(x) == 0) poll(&connection, 1, 100);
    while (!mapped && XPending(x) > 0) {
      XEvent event;
      XNextEvent(x, &event);
      mapped = event.type == MapNotify && !event.xmap.override_redirect && NamedWindow(x, event.xmap.window);
    }
  }
  sample.MillisecondsToMap =
      std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  sample.PeakKilobytes = usage.ru_maxrss;
  return sample;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s SETUP BARE MEDIUM_FOLDER PREFIX_FOLDER [RUNS]\n", argv[0]);
    return 2;
  }
  // The programs start in other folders: their paths must not depend on this one.
  const Program setup = ProgramAt(std::filesystem::absolute(argv[1]), std::filesystem::path(argv[1]).filename());
  const Program bare = ProgramAt(std::filesystem::absolute(argv[2]), EndsWithExe(argv[2]) ? "bare Win32 window" : "bare window");
  const std::string medium = std::filesystem::absolute(argv[3]), prefix = std::filesystem::absolute(argv[4]);
  // Wine's own messages would only slow it down.
  setenv("WINEDEBUG", "-all", 1);
  const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 10;

  // Every program started here, the X server first, runs with a home and
  // freedesktop folders of their own: nothing they might keep (FLTK's
  // preferences, caches, desktop entries) reaches the user's.
  std::string home = (std::filesystem::temp_directory_path() / "startup-bench-home-XXXXXX").string();
  if (!mkdtemp(home.data())) {
    std::fprintf(stderr, "could not make a temporary home folder\n");
    return 1;
  }
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
  setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);

  std::string display;
  const pid_t xvfb = StartXvfb(display);
  xvfbProcess = xvfb;
  std::atexit(StopXvfb);
  if (xvfb <= 0) {
    std::fprintf(stderr, "could not start Xvfb\n");
    return 1;
  }
  setenv("DISPLAY", display.c_str(), 1);
  Display* x = nullptr;
  for (int attempt = 0; attempt < 200 && !x; ++attempt) {
    x = XOpenDisplay(display.c_str());
    if (!x) usleep(10000);
  }
  if (!x) {
    std::fprintf(stderr, "could not open display %s\n", display.c_str());
    return 1;
  }
  XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);

  RunOnce(x, setup, medium, prefix);  // warm-up; also makes the prefix
  RunOnce(x, bare, "", "");
  std::vector<double> setupTimes, bareTimes;
  long setupPeak = 0, barePeak = 0;
  // Under Wine the end of a run leaves work to Wine's server and explorer,
  // more after a larger program, and the next start meets it: there every
  // timed run follows an untimed run of the bare window, so that each finds
  // Wine the same.
  const bool underWine = setup.underWine || bare.underWine;
  for (int run = 0; run < runs; ++run) {
    if (underWine) RunOnce(x, bare, "", "");
    const Sample ofSetup = RunOnce(x, setup, medium, prefix);
    if (underWine) RunOnce(x, bare, "", "");
    const Sample ofBare = RunOnce(x, bare, "", "");
    setupTimes.push_back(ofSetup.MillisecondsToMap);
    bareTimes.push_back(ofBare.MillisecondsToMap);
    setupPeak = std::max(setupPeak, ofSetup.PeakKilobytes);
    barePeak = std::max(barePeak, ofBare.PeakKilobytes);
  }
  XCloseDisplay(x);
  StopXvfb();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);

  const double setupMedian = Median(setupTimes), bareMedian = Median(bareTimes);
  std::printf("runs each:            %d\n", runs);
  std::printf("start to map, median: %s %.1f ms, %s %.1f ms, ratio %.2f\n", setup.label.c_str(), setupMedian,
              bare.label.c_str(), bareMedian, setupMedian / bareMedian);
  std::printf("peak memory (RSS):    %s %ld KiB, %s %ld KiB, ratio %.2f\n", setup.label.c_str(), setupPeak,
              bare.label.c_str(), barePeak, static_cast<double>(setupPeak) / static_cast<double>(barePeak));
  return 0;
}

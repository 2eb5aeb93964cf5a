// The program entry: the installer in a real window.
#include <cerrno>
#include <cstdio>
#include <string>

#include "installer/Installu.h"
#include "platform/vcl/fltk/FltkBackend.h"
#include "platform/vcl/linux/HostStartup.h"

int main() {
  // Without a display nothing can be shown: said before anything is made on disk.
  if (const std::string problem = vcl::fltk::OpenDisplay(); !problem.empty()) {
    std::fprintf(stderr, "%s needs a graphical desktop: %s.\n", program_invocation_short_name,
                 problem.c_str());
    return 1;
  }
  vcl::fltk::FltkBackend backend;
  return RunInstaller(backend, vcl::RunHostStartup);
}

#include "platform/vcl/fltk/CarriedFaces.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <fontconfig/fontconfig.h>

#include "platform/base/FileDescriptor.h"

namespace vcl::fltk {
namespace {

std::string SystemError(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// The face as a file in memory, sealed, with a path that fontconfig and
// FreeType can open: /proc/self/fd/N. The descriptor stays open for the life
// of the process, since a face is read again whenever a size of it is opened.
// None is open where the face could not be written; problem says why.
win32::FileDescriptor FaceFile(const CarriedFace& face, std::string& problem) {
  const std::string name = std::string(face.Family) + " " + face.Style;
  win32::FileDescriptor file(memfd_create(name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!file.IsOpen()) {
    problem = SystemError("memfd_create for the face " + name, errno);
    return {};
  }
  for (std::size_t written = 0; written < face.Size;) {
    const ssize_t count = write(file.Get(), face.Data + written, face.Size - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      problem = SystemError("writing the face " + name + " to memory", count < 0 ? errno : EIO);
      return {};
    }
    written += static_cast<std::size_t>(count);
  }
  // Nothing may change the face under FreeType's reading of it.
  fcntl(file.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  return file;
}

}  // namespace

std::string UseCarriedFaces() {
  FcConfig* config = FcConfigCreate();
  if (!config) return "fontconfig could not create a configuration";
  // Closed on every way out but success.
  std::vector<win32::FileDescriptor> files;
  auto fail = [&](const std::string& problem) {
    FcConfigDestroy(config);
    return problem;
  };
  const std::span<const CarriedFace> faces = CarriedFaceFiles();
  for (const CarriedFace& face : faces) {
    std::string problem;
    win32::FileDescriptor file = FaceFile(face, problem);
    if (!file.IsOpen()) return fail(problem);
    const std::string path = "/proc/self/fd/" + std::to_string(file.Get());
    files.push_back(std::move(file));
    if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str())))
      return fail("fontconfig cannot read the face " + std::string(face.Family) + " " + face.Style +
                  " through " + path);
  }
  const FcFontSet* added = FcConfigGetFonts(config, FcSetApplication);
  if (!added || added->nfont != static_cast<int>(faces.size()))
    return fail("fontconfig found " + std::to_string(added ? added->nfont : 0) + " of the " +
                std::to_string(faces.size()) + " carried faces (is /proc mounted?)");
  // The configuration has no files or folders that could change: nothing to rescan.
  FcConfigSetRescanInterval(config, 0);
  if (!FcConfigSetCurrent(config)) return fail("fontconfig would not take the carried faces");
  // fontconfig holds the configuration from now on, and the files with it,
  // for the life of the process.
  for (win32::FileDescriptor& file : files) file.Release();
  return {};
}

}  // namespace vcl::fltk

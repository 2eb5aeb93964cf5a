// TextFile over this personality's Replacement: the host file system's
// rename of a whole, flushed temporary.
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/vcl/TextFiles.h"
#include "platform/win32/paths.h"
#include "platform/win32/replacement.h"

namespace vcl {

// Output adds nothing to Replacement: it inherits Replacement's constructors so that TextFile can
// hold it under a type named inside TextFile.
class TextFile::Output : public win32::Replacement {
 public:
  using Replacement::Replacement;
};

TextFile::TextFile(std::string fileName) : fileName_(std::move(fileName)) {}

TextFile::~TextFile() = default;

void TextFile::Rewrite() {
  // An earlier output is dropped first, so a Rewrite that fails on any check below leaves no file
  // open.
  file_.reset();
  win32::ResolvedPath path;
  if (DWORD code = win32::ResolvePath(fileName_, path); code != ERROR_SUCCESS) RaiseInOutError(code);
  if (DWORD code = win32::CheckReplaceable(path); code != ERROR_SUCCESS) RaiseInOutError(code);
  // The output is a temporary for the host path, not the target itself, and file_ takes it only
  // once its creation reported success.
  auto file = std::make_unique<Output>(path.host, win32::TemporaryKind::Write);
  if (DWORD code = file->CreationError(); code != ERROR_SUCCESS) RaiseInOutError(code);
  file_ = std::move(file);
}

void TextFile::Write(std::string_view text) {
  if (!file_) RaiseInOutError(InOutFileNotOpen);
  if (text.empty()) return;
  ssize_t written;
  // A write cut short by a signal is retried; a write that takes only part of the text is reported
  // as a full disk.
  do {
    written = ::write(file_->Fd(), text.data(), text.size());
  } while (written < 0 && errno == EINTR);
  if (written < 0) RaiseInOutError(win32::ErrorFromErrno(errno));
  if (static_cast<std::size_t>(written) != text.size()) RaiseInOutError(InOutDiskFull);
}

void TextFile::CloseFile() {
  if (!file_) RaiseInOutError(InOutFileNotOpen);
  // The file is closed whatever the commit reports.
  const auto file = std::move(file_);
  // Since file_ was moved out first, it is already empty when Commit's error is raised, so a
  // second CloseFile reports the file as not open.
  if (DWORD code = file->Commit(); code != ERROR_SUCCESS) RaiseInOutError(code);
}

}  // namespace vcl

// TextFile over the system's own files: the text goes to a temporary beside
// the file, which MoveFileExA puts in its place, written through, at CloseFile.
// Until then the temporary is marked for deletion on its handle, so that the
// system takes it away also when the process is killed mid-write.
#include <atomic>
#include <string>
#include <utility>

#include "platform/vcl/TextFiles.h"
#include "platform/windows_api.h"

namespace vcl {

namespace {

// The folder part of a path with its separator ("C:\Kestu\" of C:\Kestu\Merge.bat), else empty.
std::string FolderOf(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/:");
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// ERROR_SUCCESS where a new file may take the name: none there, or a file
// that is not read-only. A folder or a read-only file is refused with
// ERROR_ACCESS_DENIED, as the rename would refuse it.
DWORD CheckReplaceable(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

}  // namespace

// The temporary, open for writing; taken away unless committed.
class TextFile::Output {
 public:
  explicit Output(std::string destination) : destination_(std::move(destination)) {}
  ~Output() { Discard(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Makes the temporary beside the destination: ERROR_SUCCESS or the system's code.
  DWORD Create() {
    static std::atomic<unsigned> sequence{0};
    const std::string prefix = FolderOf(destination_) + ".kestu-write-" + std::to_string(GetCurrentProcessId()) + "-";
    for (;;) {
      std::string candidate = prefix + std::to_string(sequence++);
      handle_ =
          CreateFileA(candidate.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle_ != INVALID_HANDLE_VALUE) {
        temporary_ = std::move(candidate);
        // Where a file system cannot mark it, Discard still takes it away on every path but a kill.
        markedForDeletion_ = MarkForDeletion(TRUE);
        return ERROR_SUCCESS;
      }
      if (const DWORD error = GetLastError(); error != ERROR_FILE_EXISTS) return error;
    }
  }

  // ERROR_SUCCESS, InOutDiskFull for a short write, or the system's code.
  DWORD Write(std::string_view text) {
    DWORD written = 0;
    if (!WriteFile(handle_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) return GetLastError();
    return written == text.size() ? ERROR_SUCCESS : InOutDiskFull;
  }

  // The whole text under the destination's name, or the code of the step that
  // failed, the destination then as it was.
  DWORD Commit() {
    DWORD error = FlushFileBuffers(handle_) ? ERROR_SUCCESS : GetLastError();
    if (error == ERROR_SUCCESS && markedForDeletion_ && !MarkForDeletion(FALSE)) error = GetLastError();
    if (!CloseHandle(handle_) && error == ERROR_SUCCESS) error = GetLastError();
    handle_ = INVALID_HANDLE_VALUE;
    if (error != ERROR_SUCCESS) return error;
    if (!MoveFileExA(temporary_.c_str(), destination_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return GetLastError();
    temporary_.clear();
    return ERROR_SUCCESS;
  }

 private:
  // Sets or clears the delete-on-close mark of the open temporary.
  bool MarkForDeletion(BOOLEAN deleteOnClose) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleteOnClose;
    return SetFileInformationByHandle(handle_, FileDispositionInfo, &disposition, sizeof disposition) != 0;
  }

  void Discard() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    if (!temporary_.empty()) DeleteFileA(temporary_.c_str());
    temporary_.clear();
  }

  std::string destination_;
  std::string temporary_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool markedForDeletion_ = false;
};

TextFile::TextFile(std::string fileName) : fileName_(std::move(fileName)) {}

TextFile::~TextFile() = default;

void TextFile::Rewrite() {
  file_.reset();
  if (DWORD code = CheckReplaceable(fileName_); code != ERROR_SUCCESS) RaiseInOutError(code);
  auto file = std::make_unique<Output>(fileName_);
  if (DWORD code = file->Create(); code != ERROR_SUCCESS) RaiseInOutError(code);
  file_ = std::move(file);
}

void TextFile::Write(std::string_view text) {
  if (!file_) RaiseInOutError(InOutFileNotOpen);
  if (text.empty()) return;
  if (DWORD code = file_->Write(text); code != ERROR_SUCCESS) RaiseInOutError(code);
}

void TextFile::CloseFile() {
  if (!file_) RaiseInOutError(InOutFileNotOpen);
  // The file is closed, and a temporary not renamed taken away, whatever the commit reports.
  const auto file = std::move(file_);
  if (DWORD code = file->Commit(); code != ERROR_SUCCESS) RaiseInOutError(code);
}

}  // namespace vcl

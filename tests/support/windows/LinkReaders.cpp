// On Windows the .lnk files are read back by the system's own link object
// (IShellLinkA through IPersistFile), not by the program's writer: lnkinfo and
// exiftool are Linux programs. Each reader gives the fields under the names
// its Linux counterpart prints them under.
#include "tests/support/LinkReaders.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace testing_support {

namespace {

// Each field stays empty where the object's getter failed.
struct SystemLinkFields {
  std::string path;
  std::string workingDirectory;
  std::string description;
};

// Loads the link into a shell link object through its IPersistFile and reads three fields. A
// failed setup step is thrown as a runtime_error naming the step and the link, but only after both
// interfaces are released and COM is uninitialised.
SystemLinkFields ReadWithTheSystem(const fs::path& link) {
  // S_FALSE, when the thread already had COM, also counts as success and is balanced by
  // CoUninitialize below.
  const HRESULT initialized = CoInitialize(nullptr);
  IShellLinkA* shellLink = nullptr;
  IPersistFile* file = nullptr;
  SystemLinkFields fields;
  std::string failure;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&shellLink)))) {
    failure = "CoCreateInstance";
  } else if (FAILED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    failure = "QueryInterface";
  } else if (FAILED(file->Load(link.wstring().c_str(), STGM_READ))) {
    failure = "IPersistFile::Load";
  } else {
    // One buffer, sized for the longest field (the description), emptied before each getter.
    char text[INFOTIPSIZE + 1] = {};
    // SLGP_RAWPATH gives the path as stored, with environment variables unexpanded.
    if (SUCCEEDED(shellLink->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH))) fields.path = text;
    text[0] = '\0';
    if (SUCCEEDED(shellLink->GetWorkingDirectory(text, MAX_PATH))) fields.workingDirectory = text;
    text[0] = '\0';
    if (SUCCEEDED(shellLink->GetDescription(text, INFOTIPSIZE))) fields.description = text;
  }
  if (file != nullptr) file->Release();
  if (shellLink != nullptr) shellLink->Release();
  if (SUCCEEDED(initialized)) CoUninitialize();
  if (!failure.empty()) throw std::runtime_error(failure + " failed for " + link.string());
  return fields;
}

// Puts the fields under one reader's names. Path and working directory are always present, even
// when empty; the description appears only when it has text.
LinkFields Named(const SystemLinkFields& fields, const char* path, const char* workingDirectory,
                 const char* description) {
  LinkFields named{{path, fields.path}, {workingDirectory, fields.workingDirectory}};
  if (!fields.description.empty()) named[description] = fields.description;
  return named;
}

}  // namespace

LinkFields ReadWithLnkinfo(const fs::path& link) {
  return Named(ReadWithTheSystem(link), "Local path", "Working directory", "Description");
}

LinkFields ReadWithExiftool(const fs::path& link) {
  return Named(ReadWithTheSystem(link), "LocalBasePath", "WorkingDirectory", "Description");
}

}  // namespace testing_support

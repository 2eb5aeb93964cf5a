#include "platform/vcl/Resources.h"

#include <map>
#include <utility>

#include "platform/windows_api.h"

namespace vcl {

namespace {

// Resource names ignore letter case, as the system's resource lookup does.
std::string ResourceKey(const std::string& name) {
  std::string key = name;
  CharUpperBuffA(key.data(), static_cast<DWORD>(key.size()));
  return key;
}

std::map<std::string, IconImage>& Icons() {
  static std::map<std::string, IconImage> icons;
  return icons;
}

}  // namespace

void RegisterIcon(const std::string& name, IconImage icon) {
  Icons().insert_or_assign(ResourceKey(name), std::move(icon));
}

const IconImage* FindIcon(const std::string& name) {
  auto found = Icons().find(ResourceKey(name));
  return found == Icons().end() ? nullptr : &found->second;
}

}  // namespace vcl

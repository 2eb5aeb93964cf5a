/*
 * Shows an error box when the current prefix reports a non-empty creation failure, and otherwise a
 * warning when the home check returns a non-empty refusal; empty strings mean nothing to tell.
 */
#include "platform/vcl/linux/HostStartup.h"

#include <string>

#include "platform/win32/prefix.h"

namespace vcl {

void RunHostStartup(TApplication& application) {
  if (const std::string& failure = win32::Prefix::Current().CreationFailure(); !failure.empty())
    application.ShowMessageBox(DialogKind::Error, failure);
  else if (const std::string refusal = win32::HomeRefusal(); !refusal.empty())
    application.ShowMessageBox(DialogKind::Warning, refusal);
}

}  // namespace vcl

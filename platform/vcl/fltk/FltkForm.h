// The form of the FLTK backend: its window, laid out at the desktop's scale,
// and the keyboard navigation across its controls. Internal to the FLTK
// backend.
#pragma once

#include <memory>
#include <string>

#include "platform/vcl/Backend.h"

namespace vcl::fltk {

std::unique_ptr<FormPeer> MakeFormPeer(const std::string& name, FormEvents& events);

// Applies the application's title (the windows' icon name) to every form.
void SetFormsIconLabel(const std::string& utf8Title);

}  // namespace vcl::fltk

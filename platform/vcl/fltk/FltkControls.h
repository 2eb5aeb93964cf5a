// The control peers of the FLTK backend: the button, the group box and the
// edit, each created in a form's or a group box's peer. Internal to the FLTK
// backend.
#pragma once

#include <memory>
#include <string>

#include "platform/vcl/Backend.h"

namespace vcl::fltk {

// Each throws std::invalid_argument where the parent is not this backend's container.
std::unique_ptr<ButtonPeer> MakeButtonPeer(ContainerPeer& parent, const std::string& name,
                                           ButtonEvents& events);
std::unique_ptr<GroupBoxPeer> MakeGroupBoxPeer(ContainerPeer& parent, const std::string& name);
std::unique_ptr<EditPeer> MakeEditPeer(ContainerPeer& parent, const std::string& name,
                                       EditEvents& events);

}  // namespace vcl::fltk

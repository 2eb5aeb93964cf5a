/*
 * Backs the class library's button, group box and edit with FLTK widgets: each peer builds its
 * widget, routes the widget's callbacks to its event interface inside Guarded, adopts the widget
 * and applies its style last. Text goes to the widgets as UTF-8 and comes back in the class
 * library's code page. The edit also translates caret and mark between character counts and UTF-8
 * byte offsets. The Make functions below are the only way to build these peers.
 */
#include "platform/vcl/fltk/FltkControls.h"

#include "platform/vcl/fltk/FltkPeer.h"
#include "platform/vcl/Utf8.h"
#include "platform/vcl/fltk/FltkStyle.h"
#include "platform/vcl/fltk/FltkWidgets.h"
#include "platform/base/codepage.h"

namespace vcl::fltk {
namespace {

class ButtonPeerImpl : public Peer<ButtonPeer> {
 public:
  ButtonPeerImpl(FltkContainer& parent, const std::string& name, ButtonEvents& events)
      : Peer<ButtonPeer>(parent.SharedContext(), &parent.AsWidgetPeer(), name), events_(events) {
    // FLTK adds a new widget to the current group; clearing it first keeps the widget out of
    // whatever group happened to be open.
    Fl_Group::current(nullptr);
    button_ = new CaptionButton(0, 0, 10, 10);
    // The peer itself is the callback's data, cast back inside a captureless lambda, which FLTK
    // takes as a plain function pointer.
    button_->callback(
        [](Fl_Widget*, void* self) {
          auto* peer = static_cast<ButtonPeerImpl*>(self);
          Guarded([peer] { peer->events_.Clicked(); });
        },
        this);
    AdoptWidget();
    ReportFocusTo(events_);
    Apply();
  }
  ~ButtonPeerImpl() override { DeleteWidget(button_, Context()); }

  Fl_Widget& Widget() override { return *button_; }
  void Apply() override {
    WidgetPeer::Apply();
    ApplyLabelStyle(*button_, Style(clBtnFace));
  }
  void SetCaption(const std::string& caption) override { button_->SetCaption(Utf8FromAnsi(caption)); }

 private:
  ButtonEvents& events_;
  CaptionButton* button_ = nullptr;
};

class GroupBoxPeerImpl : public Container<GroupBoxPeer> {
 public:
  GroupBoxPeerImpl(FltkContainer& parent, const std::string& name)
      : Container<GroupBoxPeer>(parent.SharedContext(), &parent.AsWidgetPeer(), name) {
    Fl_Group::current(nullptr);
    group_ = new FramedGroup(0, 0, 10, 10);
    AdoptWidget();
    Apply();
  }
  ~GroupBoxPeerImpl() override {
    // Fl_Group deletes the widgets it still holds when it is destroyed; emptying it first leaves
    // each child's widget to be deleted by its own peer.
    RemoveAllChildren(*group_);
    DeleteWidget(group_, Context());
  }

  Fl_Widget& Widget() override { return *group_; }
  Fl_Group* ChildGroup() override { return group_; }

  void Apply() override {
    // Children sit at window coordinates in FLTK: moving the box moves them.
    WidgetPeer::Apply();
    ApplyLabelStyle(*group_, Style(clBtnFace));
    // Each peer whose Parent is this box is applied again, in the order Context().Peers holds
    // them.
    for (WidgetPeer* peer : Context().Peers)
      if (peer->Parent() == this) peer->Apply();
  }
  void SetCaption(const std::string& caption) override { group_->SetCaption(Utf8FromAnsi(caption)); }

 private:
  FramedGroup* group_ = nullptr;
};

class EditPeerImpl : public Peer<EditPeer> {
 public:
  EditPeerImpl(FltkContainer& parent, const std::string& name, EditEvents& events)
      : Peer<EditPeer>(parent.SharedContext(), &parent.AsWidgetPeer(), name), events_(events) {
    Fl_Group::current(nullptr);
    input_ = new AutoSelectInput(0, 0, 10, 10);
    // Selected text shows on navy, RGB 0, 0, 128.
    input_->selection_color(fl_rgb_color(0, 0, 128));
    input_->cursor_color(FL_BLACK);
    input_->callback(
        [](Fl_Widget*, void* self) {
          auto* peer = static_cast<EditPeerImpl*>(self);
          // The widget's UTF-8 text goes back to the class library in its code page.
          Guarded([peer] { peer->events_.TextEdited(win32::Utf8ToAnsi(peer->input_->value())); });
        },
        this);
    input_->OnSelectionMoved([this](int position, int mark) {
      Guarded([&] { events_.SelectionMoved(CharactersBefore(position), CharactersBefore(mark)); });
    });
    AdoptWidget();
    ReportFocusTo(events_);
    Apply();
  }
  ~EditPeerImpl() override { DeleteWidget(input_, Context()); }

  Fl_Widget& Widget() override { return *input_; }
  void Apply() override {
    WidgetPeer::Apply();
    ApplyInputStyle(*input_, Style(clWindow));
  }
  void SetText(const std::string& text) override {
    const std::string utf8 = Utf8FromAnsi(text);
    // Without this check, echoing typed text back would put the caret at the start after every
    // keystroke.
    if (utf8 == input_->value()) return;  // the user's own typing coming back
    input_->value(utf8.c_str());
    input_->position(0);
    input_->ReportSelection();
  }
  void SetSelection(std::size_t caret, std::size_t anchor) override {
    // Caret and anchor arrive as characters: in "aé", where é takes two UTF-8 bytes, a caret of 2
    // becomes byte offset 3.
    input_->position(ByteOffset(caret), ByteOffset(anchor));
    input_->ReportSelection();
  }
  void SetReadOnly(bool readOnly) override { input_->readonly(readOnly ? 1 : 0); }
  void SetAutoSelect(bool autoSelect) override { input_->SetAutoSelect(autoSelect); }

 private:
  // The widget counts bytes of UTF-8; the class library characters of its
  // code page, each one character of UTF-8.
  std::size_t CharactersBefore(int byteOffset) const {
    // Counts the characters in the first byteOffset bytes of the value: byte offset 3 in "aé"
    // gives 2.
    return Utf8CharacterCount(std::string_view(input_->value(), static_cast<std::size_t>(byteOffset)));
  }
  int ByteOffset(std::size_t characters) const {
    return static_cast<int>(Utf8ByteOffset(input_->value(), characters));
  }

  EditEvents& events_;
  AutoSelectInput* input_ = nullptr;
};

}  // namespace

std::unique_ptr<ButtonPeer> MakeButtonPeer(ContainerPeer& parent, const std::string& name,
                                           ButtonEvents& events) {
  return std::make_unique<ButtonPeerImpl>(ContainerOf(parent), name, events);
}

std::unique_ptr<GroupBoxPeer> MakeGroupBoxPeer(ContainerPeer& parent, const std::string& name) {
  return std::make_unique<GroupBoxPeerImpl>(ContainerOf(parent), name);
}

std::unique_ptr<EditPeer> MakeEditPeer(ContainerPeer& parent, const std::string& name,
                                       EditEvents& events) {
  return std::make_unique<EditPeerImpl>(ContainerOf(parent), name, events);
}

}  // namespace vcl::fltk

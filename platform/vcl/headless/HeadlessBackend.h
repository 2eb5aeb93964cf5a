// A display backend with no display, for tests: it keeps what the class library
// pushes to each peer, fires the same events a real window does, records every
// dialog, beep and immediate repaint, and answers dialogs from a queue. It
// records the accessible tree at each dialog and repaint and every event of
// it, so that tests read what a screen reader would be told without a bus.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/vcl/Accessibility.h"
#include "platform/vcl/Backend.h"

namespace vcl::headless {

// What a peer was last told.
struct PeerState {
  std::string Name;
  std::string Kind;  // "Form", "Button", "GroupBox", "Edit"
  std::string Parent;
  std::string Text;  // caption, or an edit's text
  bool Visible = true;
  bool Enabled = true;
  bool ReadOnly = false;
  bool AutoSelect = true;
  std::size_t Caret = 0;  // an edit's caret and the other end of its selection
  std::size_t Anchor = 0;
  bool Shown = false;  // a form made visible by Show
  vcl::Bounds Bounds;
  TFont Font;
  TColor Color = 0;
  int TabOrder = 0;
  int ClientWidth = 0;
  int ClientHeight = 0;
  vcl::BorderStyle BorderStyle = vcl::BorderStyle::Sizeable;
  vcl::Position Position = vcl::Position::Designed;
  FormMetrics Metrics;
};

struct DialogRecord {
  DialogRequest Request;
  ModalResult Answer = ModalResult::None;
  std::string Accessible;  // the accessible tree's snapshot while the dialog is shown
};

// Texts of every control (by name) at one immediate repaint.
struct RepaintRecord {
  std::string Form;
  std::map<std::string, std::string> Texts;
  std::string Accessible;  // the accessible tree's snapshot at the repaint
};

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend();
  ~HeadlessBackend() override;

  // Answers for the coming dialogs, in order.
  void QueueAnswer(ModalResult answer);
  // An answer by a screen reader: whileShown runs while the dialog is shown
  // (it makes requests of the tree), then the dialog's loop runs the pending
  // requests; the answer is the button a request pressed (EndDialog).
  void QueueAnswer(std::function<void()> whileShown);
  std::size_t PendingAnswers() const { return answers_.size(); }
  // Called for a dialog with no answer queued (which then gets Cancel);
  // a test fixture makes it a test failure.
  void SetUnexpectedDialogHandler(std::function<void(const DialogRequest&)> handler);

  // The user's actions, through the same event path as a real window. A form
  // that is shown becomes active, and the first control in tab order that can
  // take it gets the focus; a click or typing focuses its control first, as
  // a pointer press does. An edit that selects itself on the focus
  // (AutoSelect) selects its whole text as it takes it; typing leaves the
  // caret after what was typed. Both are reported as the edit's selection.
  void Click(const std::string& buttonName);  // ignored, and recorded, unless visible and enabled
  void Type(const std::string& editName, const std::string& text);  // replaces the text; ignored when read-only
  void Focus(const std::string& controlName);  // as Tab or a press would move it
  void CloseBox(const std::string& formName);

  // Actions that RunMessageLoop performs in order; the loop returns at Quit, or
  // when none is left (LoopRanDry then tells).
  void Post(std::function<void()> action);
  bool LoopRanDry() const { return loopRanDry_; }
  bool QuitCalled() const { return quit_; }

  const PeerState& State(const std::string& name) const;  // throws std::out_of_range
  bool HasPeer(const std::string& name) const;
  const std::vector<DialogRecord>& Dialogs() const { return dialogs_; }
  const std::vector<unsigned int>& Beeps() const { return beeps_; }
  const std::vector<RepaintRecord>& Repaints() const { return repaints_; }
  const std::vector<std::string>& IgnoredActions() const { return ignored_; }
  const std::string& ApplicationTitle() const { return applicationTitle_; }
  bool HasApplicationIcon() const { return hasIcon_; }

  // The accessible tree now ("" when no application is attached), and every
  // event of it so far, one line each (AccessibleTree::Describe).
  std::string AccessibleSnapshot() const;
  const std::vector<std::string>& AccessibleEvents() const { return accessibleEvents_; }
  AccessibleTree* Accessibility() const { return tree_; }
  // Runs at each immediate repaint, once the repaint is recorded, as a bus
  // message answered there would.
  void SetRepaintHook(std::function<void()> hook) { repaintHook_ = std::move(hook); }

  // Backend
  std::unique_ptr<FormPeer> CreateForm(const std::string& name, FormEvents& events) override;
  std::unique_ptr<ButtonPeer> CreateButton(ContainerPeer& parent, const std::string& name,
                                           ButtonEvents& events) override;
  std::unique_ptr<GroupBoxPeer> CreateGroupBox(ContainerPeer& parent,
                                               const std::string& name) override;
  std::unique_ptr<EditPeer> CreateEdit(ContainerPeer& parent, const std::string& name,
                                       EditEvents& events) override;
  ModalResult ShowDialog(const DialogRequest& request) override;
  void EndDialog(ModalResult result) override { endedWith_ = result; }
  void RunMessageLoop() override;
  void Quit() override;
  void Beep(unsigned int soundType) override;
  void SetApplicationTitle(const std::string& title) override { applicationTitle_ = title; }
  void SetApplicationIcon(const IconImage&) override { hasIcon_ = true; }
  void AttachAccessibility(AccessibleTree& tree) override;
  void DetachAccessibility() override;

 private:
  struct LivePeers;
  friend struct LivePeers;
  void FormShown(const std::string& formName);
  void ActivateForm(const std::string& formName);
  void DeactivateForm();
  void RunAccessibleRequests();
  std::unique_ptr<LivePeers> livePeers_;  // the live peers, by name
  std::deque<std::variant<ModalResult, std::function<void()>>> answers_;
  AccessibleTree* tree_ = nullptr;
  std::vector<std::string> accessibleEvents_;
  std::function<void()> repaintHook_;
  std::string activeForm_;
  std::map<std::string, std::string> lastFocus_;  // per form, the control that had the focus
  std::optional<ModalResult> endedWith_;
  std::function<void(const DialogRequest&)> unexpectedDialog_;
  std::deque<std::function<void()>> posted_;
  std::vector<DialogRecord> dialogs_;
  std::vector<unsigned int> beeps_;
  std::vector<RepaintRecord> repaints_;
  std::vector<std::string> ignored_;
  std::string applicationTitle_;
  bool hasIcon_ = false;
  bool quit_ = false;
  bool loopRanDry_ = false;
};

}  // namespace vcl::headless

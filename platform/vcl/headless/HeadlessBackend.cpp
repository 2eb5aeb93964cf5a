/*
 * Implements a backend with no window system. Each peer object stores what it is told in an Entry,
 * registered by name in a PeerTable that the backend and all peers share. User actions look a
 * control up in that table, check that it is reachable, move the focus and call the event
 * interface its creator passed in. The backend tracks one active form and, for each form, the last
 * focused control, so that showing a form or closing a dialog restores the focus. Dialogs take
 * answers from a FIFO queue, and RunMessageLoop drains posted actions after any pending accessible
 * requests.
 */
#include "platform/vcl/headless/HeadlessBackend.h"

#include <stdexcept>
#include <utility>

#include "platform/vcl/headless/SystemBeepCapture.h"
#include "platform/vcl/TabOrder.h"

namespace vcl::headless {

namespace {

// One live peer as the backend sees it.
struct Entry {
  PeerState state;
  std::string form;  // name of the form the peer belongs to
  // Only the matching subclass sets its pointer; which pointer is set is how the backend tells a
  // button, an edit and a form apart.
  ButtonEvents* button = nullptr;
  EditEvents* edit = nullptr;
  FormEvents* formEvents = nullptr;
  // The order of creation across all peers, exposed to the tab order walk through
  // TabStop::CreationIndex.
  std::size_t creationIndex = 0;
};

// The live peers by name. Peers share it, so that a peer outliving the
// backend still unregisters safely.
struct PeerTable {
  // These point into the peers' own Entry members. An entry stays listed only while its peer
  // lives, because the peer's destructor erases it.
  std::map<std::string, Entry*> peers;
  std::size_t created = 0;
  // The backend constructor sets these callbacks to lead back into it; each one is checked before
  // use.
  std::function<void(const std::string& form)> formShown;
  std::function<void(const std::string& form)> formDestroyed;
  std::function<void(RepaintRecord&)> repainted;
  std::function<void()> afterRepaint;

  Entry& Find(const std::string& name) {
    auto found = peers.find(name);
    if (found == peers.end()) throw std::out_of_range("no peer named " + name);
    return *found->second;
  }
};

// The virtual destructor makes EntryHolder polymorphic, so a peer's constructor can dynamic_cast a
// ContainerPeer pointer to reach its parent's Entry.
struct EntryHolder {
  virtual ~EntryHolder() = default;
  Entry entry;
};

template <class Interface>
class Peer : public Interface, public EntryHolder {
 public:
  Peer(std::shared_ptr<PeerTable> table, std::string name, std::string kind, const ContainerPeer* parent)
      : table_(std::move(table)) {
    entry.state.Name = std::move(name);
    entry.state.Kind = std::move(kind);
    // A child takes its parent's name and form. With no parent, or a parent not made by this
    // backend, the peer counts as its own form.
    if (auto* holder = dynamic_cast<const EntryHolder*>(parent)) {
      entry.state.Parent = holder->entry.state.Name;
      entry.form = holder->entry.form;
    } else {
      entry.form = entry.state.Name;
    }
    entry.creationIndex = table_->created++;
    // A second peer with an existing name replaces the first one in the table.
    table_->peers.insert_or_assign(entry.state.Name, &entry);
  }
  ~Peer() override {
    auto found = table_->peers.find(entry.state.Name);
    // The entry is erased only if the name still maps to this entry, so destroying a replaced peer
    // leaves its successor registered.
    if (found != table_->peers.end() && found->second == &entry) table_->peers.erase(found);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  void SetBounds(const Bounds& bounds) override { entry.state.Bounds = bounds; }
  void SetVisible(bool visible) override { entry.state.Visible = visible; }
  void SetEnabled(bool enabled) override { entry.state.Enabled = enabled; }
  void SetFont(const TFont& font) override { entry.state.Font = font; }
  void SetColor(TColor color) override { entry.state.Color = color; }
  void SetTabOrder(int tabOrder) override { entry.state.TabOrder = tabOrder; }

 protected:
  std::shared_ptr<PeerTable> table_;
};

class HeadlessButton : public Peer<ButtonPeer> {
 public:
  HeadlessButton(std::shared_ptr<PeerTable> table, const std::string& name,
                 const ContainerPeer& parent, ButtonEvents& events)
      : Peer(std::move(table), name, "Button", &parent) {
    entry.button = &events;
  }
  void SetCaption(const std::string& caption) override { entry.state.Text = caption; }
};

class HeadlessGroupBox : public Peer<GroupBoxPeer> {
 public:
  HeadlessGroupBox(std::shared_ptr<PeerTable> table, const std::string& name,
                   const ContainerPeer& parent)
      : Peer(std::move(table), name, "GroupBox", &parent) {}
  void SetCaption(const std::string& caption) override { entry.state.Text = caption; }
};

class HeadlessEdit : public Peer<EditPeer> {
 public:
  HeadlessEdit(std::shared_ptr<PeerTable> table, const std::string& name,
               const ContainerPeer& parent, EditEvents& events)
      : Peer(std::move(table), name, "Edit", &parent) {
    entry.edit = &events;
  }
  void SetText(const std::string& text) override {
    // Setting the same text keeps the selection; new text puts both the caret and the anchor at 0.
    if (text == entry.state.Text) return;
    entry.state.Text = text;
    entry.state.Caret = entry.state.Anchor = 0;
  }
  void SetReadOnly(bool readOnly) override { entry.state.ReadOnly = readOnly; }
  void SetAutoSelect(bool autoSelect) override { entry.state.AutoSelect = autoSelect; }
  void SetSelection(std::size_t caret, std::size_t anchor) override {
    entry.state.Caret = caret;
    entry.state.Anchor = anchor;
  }
};

class HeadlessForm : public Peer<FormPeer> {
 public:
  HeadlessForm(std::shared_ptr<PeerTable> table, const std::string& name, FormEvents& events,
               std::vector<RepaintRecord>& repaints)
      : Peer(std::move(table), name, "Form", nullptr), repaints_(repaints) {
    entry.formEvents = &events;
  }
  ~HeadlessForm() override {
    // This runs in the derived destructor, before ~Peer erases the entry, so the backend is told
    // while the form is still in the table.
    if (table_->formDestroyed) table_->formDestroyed(entry.state.Name);
  }
  void SetCaption(const std::string& caption) override { entry.state.Text = caption; }
  void SetClientSize(int width, int height) override {
    entry.state.ClientWidth = width;
    entry.state.ClientHeight = height;
  }
  void SetBorderStyle(BorderStyle style) override { entry.state.BorderStyle = style; }
  void SetPosition(Position position) override { entry.state.Position = position; }
  void SetMetrics(const FormMetrics& metrics) override { entry.state.Metrics = metrics; }
  void Show() override {
    entry.state.Shown = true;
    entry.state.Visible = true;
    // Visible is set before the backend is told, so activation sees the form as shown.
    if (table_->formShown) table_->formShown(entry.state.Name);
  }
  void Hide() override { entry.state.Visible = false; }
  void Repaint() override {
    RepaintRecord record;
    record.Form = entry.state.Name;
    for (const auto& [name, peer] : table_->peers)
      if (peer->form == entry.state.Name) record.Texts[name] = peer->state.Text;
    // The accessible snapshot is filled in before the record is stored, and the hook runs
    // afterwards, so the hook sees this repaint in Repaints().
    if (table_->repainted) table_->repainted(record);
    repaints_.push_back(std::move(record));
    if (table_->afterRepaint) table_->afterRepaint();
  }

 private:
  std::vector<RepaintRecord>& repaints_;
};

// Why a user could not reach the control: itself or a container on the way to
// its form hidden or disabled. Empty when it is reachable.
std::string Unreachable(PeerTable& table, const Entry& control) {
  // The walk stops below the form, whose own visibility is not checked, or at a parent name
  // missing from the table. The nearest cause wins, and hidden is checked before disabled, so a
  // hidden edit inside a disabled group box reports itself as hidden.
  for (const Entry* entry = &control; entry && entry->state.Kind != "Form";) {
    if (!entry->state.Visible) return entry->state.Name + " is hidden";
    if (!entry->state.Enabled) return entry->state.Name + " is disabled";
    auto parent = table.peers.find(entry->state.Parent);
    entry = parent == table.peers.end() ? nullptr : parent->second;
  }
  return {};
}

// What the tab order walk asks of a peer.
struct TabStop {
  Entry* entry;
  const TabStop* parent = nullptr;
  const TabStop* Parent() const { return parent; }
  int TabOrder() const { return entry->state.TabOrder; }
  std::size_t CreationIndex() const { return entry->creationIndex; }
};

// The first control of the form in tab order that can take the focus.
Entry* FirstFocusable(PeerTable& table, const std::string& formName) {
  std::vector<TabStop> stops;
  for (const auto& [name, entry] : table.peers)
    if (entry->form == formName) stops.push_back({entry});
  // Parents are linked by name within the form. Top-level controls name the form as Parent, so
  // they link to the form's own stop.
  for (TabStop& stop : stops)
    for (const TabStop& other : stops)
      if (other.entry->state.Name == stop.entry->state.Parent) stop.parent = &other;
  std::vector<TabStop*> pointers;
  // These pointers stay valid because stops is not resized after this point.
  for (TabStop& stop : stops) pointers.push_back(&stop);
  for (TabStop* stop : LeavesInTabOrder(pointers, [](const TabStop& stop) {
         return stop.entry->state.Kind == "GroupBox";
       })) {
    Entry* entry = stop->entry;
    // Only buttons and edits that Unreachable clears qualify; the result is null when the form has
    // none.
    if ((entry->button || entry->edit) && Unreachable(table, *entry).empty()) return entry;
  }
  return nullptr;
}

ControlEvents* FocusTarget(Entry& entry) {
  // The result is null for forms and group boxes, and Focus rejects them on that basis.
  if (entry.button) return entry.button;
  return entry.edit;
}

// An edit that selects itself on the focus does so before the focus is told.
void FocusInto(Entry& entry) {
  // With AutoSelect the whole text is selected and the caret sits at its end, so "abc" gives caret
  // 3 and anchor 0. The entry must be a button or an edit, because FocusTarget's result is called
  // without a check.
  if (entry.edit && entry.state.AutoSelect) {
    entry.state.Caret = entry.state.Text.size();
    entry.state.Anchor = 0;
    entry.edit->SelectionMoved(entry.state.Caret, entry.state.Anchor);
  }
  FocusTarget(entry)->FocusEntered();
}

}  // namespace

struct HeadlessBackend::LivePeers {
  std::shared_ptr<PeerTable> table = std::make_shared<PeerTable>();
};

HeadlessBackend::HeadlessBackend() : livePeers_(std::make_unique<LivePeers>()) {
  // The callbacks forward into the backend: showing a form activates it, destroying one drops its
  // active and focus records, and repainting adds the accessible snapshot.
  livePeers_->table->formShown = [this](const std::string& form) { FormShown(form); };
  livePeers_->table->formDestroyed = [this](const std::string& form) {
    if (activeForm_ == form) activeForm_.clear();
    lastFocus_.erase(form);
  };
  livePeers_->table->repainted = [this](RepaintRecord& record) { record.Accessible = AccessibleSnapshot(); };
  livePeers_->table->afterRepaint = [this] {
    if (repaintHook_) repaintHook_();
  };
  CaptureSystemBeeps(*this);
}
HeadlessBackend::~HeadlessBackend() { EndSystemBeepCapture(*this); }

// Answers are consumed front first, one for each ShowDialog.
void HeadlessBackend::QueueAnswer(ModalResult answer) { answers_.push_back(answer); }

void HeadlessBackend::QueueAnswer(std::function<void()> whileShown) { answers_.push_back(std::move(whileShown)); }

void HeadlessBackend::SetUnexpectedDialogHandler(std::function<void(const DialogRequest&)> handler) {
  unexpectedDialog_ = std::move(handler);
}

void HeadlessBackend::Click(const std::string& buttonName) {
  Entry& entry = livePeers_->table->Find(buttonName);
  if (!entry.button) throw std::invalid_argument(buttonName + " is not a button");
  // The reason is recorded, for example "Click OK: Panel is hidden", and no event fires.
  if (std::string why = Unreachable(*livePeers_->table, entry); !why.empty()) {
    ignored_.push_back("Click " + buttonName + ": " + why);
    return;
  }
  Focus(buttonName);
  entry.button->Clicked();
}

void HeadlessBackend::Type(const std::string& editName, const std::string& text) {
  Entry& entry = livePeers_->table->Find(editName);
  if (!entry.edit) throw std::invalid_argument(editName + " is not an edit");
  std::string why = Unreachable(*livePeers_->table, entry);
  // Read-only is checked only once the edit is reachable, so a hidden read-only edit is reported
  // as hidden.
  if (why.empty() && entry.state.ReadOnly) why = editName + " is read-only";
  if (!why.empty()) {
    ignored_.push_back("Type " + editName + ": " + why);
    return;
  }
  // The focus moves first, so any auto-selection is reported before the typed text replaces it.
  // Afterwards caret and anchor both sit at the end, so typing "hi" leaves 2 and 2.
  Focus(editName);
  entry.state.Text = text;
  entry.edit->TextEdited(text);
  entry.state.Caret = entry.state.Anchor = text.size();
  entry.edit->SelectionMoved(text.size(), text.size());
}

void HeadlessBackend::Focus(const std::string& controlName) {
  Entry& entry = livePeers_->table->Find(controlName);
  ControlEvents* target = FocusTarget(entry);
  if (!target) throw std::invalid_argument(controlName + " cannot take the focus");
  // Refocusing the control that already has the focus in the active form fires nothing.
  if (lastFocus_[entry.form] == controlName && activeForm_ == entry.form) return;
  // The choice is remembered even for an inactive form and used when that form is activated;
  // events fire only in the active form.
  lastFocus_[entry.form] = controlName;
  if (activeForm_ == entry.form) FocusInto(entry);
}


void HeadlessBackend::FormShown(const std::string& formName) {
  // Showing the form that is already active does nothing.
  if (activeForm_ == formName) return;
  ActivateForm(formName);
}

// The form becomes active and its focus goes back where it was, else to the first control.
void HeadlessBackend::ActivateForm(const std::string& formName) {
  DeactivateForm();
  PeerTable& table = *livePeers_->table;
  // For an unknown form, no form stays active, since the previous one was already deactivated.
  if (!table.peers.count(formName)) return;
  activeForm_ = formName;
  table.Find(formName).formEvents->Activated();
  Entry* focus = nullptr;
  // The remembered control is reused only if it still exists and is reachable; otherwise the first
  // focusable control in tab order takes the focus.
  if (auto last = lastFocus_.find(formName); last != lastFocus_.end() && table.peers.count(last->second))
    focus = &table.Find(last->second);
  if (!focus || !Unreachable(table, *focus).empty()) focus = FirstFocusable(table, formName);
  if (!focus) return;
  lastFocus_[formName] = focus->state.Name;
  FocusInto(*focus);
}

void HeadlessBackend::DeactivateForm() {
  if (activeForm_.empty()) return;
  // activeForm_ is cleared before Deactivated fires, so code run by that event sees no active
  // form.
  const std::string form = std::exchange(activeForm_, {});
  if (livePeers_->table->peers.count(form)) livePeers_->table->Find(form).formEvents->Deactivated();
}

void HeadlessBackend::AttachAccessibility(AccessibleTree& tree) {
  tree_ = &tree;
  // Every event of the tree is stored as its one-line description until DetachAccessibility clears
  // the listener.
  tree.SetListener([this](const AccessibleTree& source, const AccessibleEvent& event) {
    accessibleEvents_.push_back(source.Describe(event));
  });
}

void HeadlessBackend::DetachAccessibility() {
  if (tree_) tree_->SetListener({});
  tree_ = nullptr;
}

std::string HeadlessBackend::AccessibleSnapshot() const { return tree_ ? tree_->Snapshot() : std::string(); }

void HeadlessBackend::RunAccessibleRequests() {
  if (tree_) tree_->Requests().RunPending();
}

void HeadlessBackend::CloseBox(const std::string& formName) {
  Entry& entry = livePeers_->table->Find(formName);
  if (!entry.formEvents) throw std::invalid_argument(formName + " is not a form");
  entry.formEvents->CloseRequested();
}

void HeadlessBackend::Post(std::function<void()> action) { posted_.push_back(std::move(action)); }

const PeerState& HeadlessBackend::State(const std::string& name) const {
  return livePeers_->table->Find(name).state;
}

bool HeadlessBackend::HasPeer(const std::string& name) const {
  return livePeers_->table->peers.count(name) != 0;
}

std::unique_ptr<FormPeer> HeadlessBackend::CreateForm(const std::string& name, FormEvents& events) {
  return std::make_unique<HeadlessForm>(livePeers_->table, name, events, repaints_);
}

std::unique_ptr<ButtonPeer> HeadlessBackend::CreateButton(ContainerPeer& parent,
                                                          const std::string& name,
                                                          ButtonEvents& events) {
  return std::make_unique<HeadlessButton>(livePeers_->table, name, parent, events);
}

std::unique_ptr<GroupBoxPeer> HeadlessBackend::CreateGroupBox(ContainerPeer& parent,
                                                              const std::string& name) {
  return std::make_unique<HeadlessGroupBox>(livePeers_->table, name, parent);
}

std::unique_ptr<EditPeer> HeadlessBackend::CreateEdit(ContainerPeer& parent, const std::string& name,
                                                      EditEvents& events) {
  return std::make_unique<HeadlessEdit>(livePeers_->table, name, parent, events);
}

// The dialog takes the activation and puts the focus on its default button;
// closed, it gives both back to the form that had them.
ModalResult HeadlessBackend::ShowDialog(const DialogRequest& request) {
  const std::string owner = activeForm_;
  DeactivateForm();
  if (request.Events) {
    request.Events->Activated();
    for (std::size_t i = 0; i < request.Buttons.size(); ++i)
      if (request.Buttons[i].Result == request.DefaultResult) request.Events->ButtonFocused(i);
  }
  // An index is kept rather than a reference, because a whileShown answer can open more dialogs
  // and grow dialogs_.
  const std::size_t record = dialogs_.size();
  // The dialog is recorded before its answer is known, with the snapshot taken as it opens.
  dialogs_.push_back({request, ModalResult::Cancel, AccessibleSnapshot()});

  ModalResult answer = ModalResult::Cancel;
  if (answers_.empty()) {
    if (unexpectedDialog_) unexpectedDialog_(request);
  } else {
    auto next = std::move(answers_.front());
    answers_.pop_front();
    if (auto* given = std::get_if<ModalResult>(&next)) {
      answer = *given;
    } else {
      // A function answer yields whatever EndDialog sets while it or the pending accessible
      // requests run. If nothing is set, the unexpected-dialog handler is told and Cancel stands.
      endedWith_.reset();
      std::get<std::function<void()>>(next)();
      RunAccessibleRequests();
      if (endedWith_)
        answer = *endedWith_;
      else if (unexpectedDialog_)
        unexpectedDialog_(request);
      endedWith_.reset();
    }
  }
  dialogs_[record].Answer = answer;

  if (request.Events) request.Events->Deactivated();
  // Closing hands the activation back to the form that was active, which also restores its focus.
  if (!owner.empty()) ActivateForm(owner);
  return answer;
}

void HeadlessBackend::RunMessageLoop() {
  loopRanDry_ = false;
  // A Quit before the loop ends it at once, as a posted quit message would.
  while (!quit_) {
    // Pending accessible requests run before any posted action.
    if (tree_ && tree_->Requests().Pending()) {
      RunAccessibleRequests();
      continue;
    }
    // Actions posted by an action join the same queue. LoopRanDry becomes true only when the queue
    // empties without Quit.
    if (posted_.empty()) {
      loopRanDry_ = true;
      return;
    }
    std::function<void()> action = std::move(posted_.front());
    posted_.pop_front();
    action();
  }
}

// Nothing shown resets quit_, so later RunMessageLoop calls return at once.
void HeadlessBackend::Quit() { quit_ = true; }

void HeadlessBackend::Beep(unsigned int soundType) { beeps_.push_back(soundType); }

}  // namespace vcl::headless

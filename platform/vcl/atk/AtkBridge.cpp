/*
 * Serves the accessible tree's mirror to the AT-SPI bridge through ATK. Each role gets its own
 * GObject type derived from AtkObject, carrying the interfaces that role needs; its answers find
 * the node through the one running bridge and take text spans from AccessibleText.
 * AtkBridge::Start loads GLib and ATK, takes the default main context, registers the types, and
 * points AtkUtil's root and listener functions here before starting the adaptor. Object makes and
 * caches one object per id on demand, OnEvent turns the mirror's events into ATK signals and state
 * changes, and Retire makes removed subtrees defunct. Edits, selections and actions are never
 * applied in an answer; they are handed to Ask as closures that run on the loop.
 */
#include "platform/vcl/atk/AtkBridge.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/vcl/Utf8.h"

namespace vcl::atk {
namespace {

// One accessible object of the bus: the tree's node it stands for.
struct BridgeObject {
  // The AtkObject comes first, so a pointer to the object is a pointer to this struct; IdOf,
  // Object and Retire cast on that basis.
  AtkObject Parent;
  // Set by Object right after creation, and set to kNoAccessible by Retire.
  AccessibleId Id;
};
// Adds nothing to AtkObjectClass; TypeFor registers its size as the class size.
struct BridgeObjectClass {
  AtkObjectClass Parent;
};

// Start sets this just before the adaptor starts, and the destructor clears it. The answers reach
// the tree only through it, and one that finds it null answers as nothing.
AtkBridge* bridge = nullptr;

// Every answer is called from C (the bridge, GObject): nothing it raises may
// cross back. What fails answers as nothing (no object, no text, no).
template <auto Function>
struct Shield;
// Taking the function itself as a template argument lets the specialization unpack its result and
// argument types, so Call has exactly the signature the C slot expects. Result{} is a null
// pointer, 0 or FALSE.
template <class Result, class... Arguments, Result (*Function)(Arguments...)>
struct Shield<Function> {
  static Result Call(Arguments... arguments) noexcept {
    try {
      return Function(arguments...);
    } catch (...) {
      if constexpr (!std::is_void_v<Result>) return Result{};
    }
  }
};
// Shielded<F> is a plain function pointer that can be stored in ATK's class and interface
// structures.
template <auto Function>
constexpr auto Shielded = &Shield<Function>::Call;

// GLib's functions as first loaded, for the answers that must still hand
// out memory or references once a bridge has stopped (GLib stays loaded).
GLibApi& LoadedGLib() {
  // Function-local statics that Start fills after a successful load, so they outlive any one
  // bridge.
  static GLibApi api;
  return api;
}
AtkApi& LoadedAtk() {
  static AtkApi api;
  return api;
}

// ---------------------------------------------------------------------------
// The objects' answers, called by the bridge on the thread that owns the context

AccessibleId IdOf(const void* object) { return static_cast<const BridgeObject*>(object)->Id; }

// Null when no bridge runs or the mirror no longer holds the node.
const AccessibleNode* NodeOf(const void* object) { return bridge ? bridge->Mirror().Find(IdOf(object)) : nullptr; }

// For answers whose caller takes a reference, such as ref_child; null passes through untouched.
AtkObject* Referenced(AtkObject* object) {
  if (object) (LoadedGLib().g_object_ref)(object);
  return object;
}

// The copy comes from g_strdup, so the caller frees it with GLib.
gchar* Copied(const std::string& text) { return (LoadedGLib().g_strdup)(text.c_str()); }

AtkRole ToAtkRole(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::Application: return ATK_ROLE_APPLICATION;
    case AccessibleRole::Frame: return ATK_ROLE_FRAME;
    case AccessibleRole::Panel: return ATK_ROLE_PANEL;
    case AccessibleRole::Entry: return ATK_ROLE_ENTRY;
    case AccessibleRole::PushButton: return ATK_ROLE_PUSH_BUTTON;
    case AccessibleRole::Alert: return ATK_ROLE_ALERT;
    case AccessibleRole::Label: return ATK_ROLE_LABEL;
    case AccessibleRole::ProgressBar: return ATK_ROLE_PROGRESS_BAR;
    case AccessibleRole::Notification: return ATK_ROLE_NOTIFICATION;
  }
  // Any role value not handled above falls back to ATK_ROLE_UNKNOWN.
  return ATK_ROLE_UNKNOWN;
}

const gchar* ObjectName(AtkObject* object) {
  const AccessibleNode* node = NodeOf(object);
  // A gone node is named by an empty string, never null.
  return node ? node->Name.c_str() : "";
}

const gchar* ObjectDescription(AtkObject*) { return ""; }

AtkObject* ObjectParent(AtkObject* object) {
  const AccessibleNode* node = NodeOf(object);
  // get_parent hands out no new reference, unlike ObjectChild. The parent's object is made on
  // demand.
  return node && node->Parent != kNoAccessible ? bridge->Object(node->Parent) : nullptr;
}

gint ObjectChildCount(AtkObject* object) {
  const AccessibleNode* node = NodeOf(object);
  return node ? static_cast<gint>(node->Children.size()) : 0;
}

AtkObject* ObjectChild(AtkObject* object, gint index) {
  const AccessibleNode* node = NodeOf(object);
  // A negative index or one past the children gives null.
  if (!node || index < 0 || static_cast<std::size_t>(index) >= node->Children.size()) return nullptr;
  // ref_child's caller owns a reference, hence Referenced.
  return Referenced(bridge->Object(node->Children[index]));
}

gint ObjectIndexInParent(AtkObject* object) {
  const AccessibleNode* node = NodeOf(object);
  // -1 for the root, for a node whose parent the mirror lacks, or for one missing from its
  // parent's children.
  const AccessibleNode* parent = node ? bridge->Mirror().Find(node->Parent) : nullptr;
  if (!parent) return -1;
  auto place = std::find(parent->Children.begin(), parent->Children.end(), node->Id);
  return place == parent->Children.end() ? -1 : static_cast<gint>(place - parent->Children.begin());
}

AtkRole ObjectRole(AtkObject* object) {
  const AccessibleNode* node = NodeOf(object);
  return node ? ToAtkRole(node->Role) : ATK_ROLE_INVALID;
}

AtkStateSet* ObjectStates(AtkObject* object) {
  const AtkApi& atk = LoadedAtk();
  AtkStateSet* set = atk.atk_state_set_new();
  const AccessibleNode* node = NodeOf(object);
  if (!node) {
    // A node no longer in the mirror reports DEFUNCT alone.
    atk.atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  // The application object reports no states at all.
  if (node->Role == AccessibleRole::Application) return set;
  const AccessibleStates& states = node->States;
  auto add = [&](AtkStateType state) { atk.atk_state_set_add_state(set, state); };
  // Enabled maps to both ENABLED and SENSITIVE, as NotifyState does for changes, so queried and
  // notified states agree.
  if (states.Has(AccessibleState::Enabled)) {
    add(ATK_STATE_ENABLED);
    add(ATK_STATE_SENSITIVE);
  }
  if (states.Has(AccessibleState::Visible)) add(ATK_STATE_VISIBLE);
  // SHOWING is asked of the mirror rather than read from the node's flags; NotifyState asks the
  // same when visibility changes.
  if (bridge->Mirror().Showing(node->Id)) add(ATK_STATE_SHOWING);
  if (states.Has(AccessibleState::Focusable)) add(ATK_STATE_FOCUSABLE);
  if (states.Has(AccessibleState::Focused)) add(ATK_STATE_FOCUSED);
  if (states.Has(AccessibleState::Active)) add(ATK_STATE_ACTIVE);
  if (states.Has(AccessibleState::Modal)) add(ATK_STATE_MODAL);
  if (states.Has(AccessibleState::Default)) add(ATK_STATE_DEFAULT);
  // Entries are single-line with selectable text, and exactly one of EDITABLE or READ_ONLY is set.
  if (node->Role == AccessibleRole::Entry) {
    add(ATK_STATE_SINGLE_LINE);
    add(ATK_STATE_SELECTABLE_TEXT);
    add(states.Has(AccessibleState::Editable) ? ATK_STATE_EDITABLE : ATK_STATE_READ_ONLY);
  }
  if (node->Role == AccessibleRole::ProgressBar) add(ATK_STATE_HORIZONTAL);
  return set;
}

AtkRelationSet* ObjectRelations(AtkObject* object) {
  const AtkApi& atk = LoadedAtk();
  AtkRelationSet* set = atk.atk_relation_set_new();
  const AccessibleNode* node = NodeOf(object);
  if (!node) return set;
  auto relate = [&](AccessibleId target, AtkRelationType type) {
    // A relation whose target has no object is left out instead of being made empty.
    AtkObject* targetObject = target != kNoAccessible ? bridge->Object(target) : nullptr;
    if (!targetObject) return;
    // A one-target relation. The set takes its own reference, so the one atk_relation_new returned
    // is dropped right after adding.
    AtkRelation* relation = atk.atk_relation_new(&targetObject, 1, type);
    atk.atk_relation_set_add(set, relation);
    LoadedGLib().g_object_unref(relation);
  };
  relate(node->LabelledBy, ATK_RELATION_LABELLED_BY);
  relate(node->LabelFor, ATK_RELATION_LABEL_FOR);
  return set;
}

// Runs once for each role's type, when Start first references its class. Every role shares these
// answers, which differ only through the node.
void ObjectClassInit(gpointer objectClass, gpointer) {
  auto* klass = static_cast<AtkObjectClass*>(objectClass);
  klass->get_name = Shielded<ObjectName>;
  klass->get_description = Shielded<ObjectDescription>;
  klass->get_parent = Shielded<ObjectParent>;
  klass->get_n_children = Shielded<ObjectChildCount>;
  klass->ref_child = Shielded<ObjectChild>;
  klass->get_index_in_parent = Shielded<ObjectIndexInParent>;
  klass->get_role = Shielded<ObjectRole>;
  klass->ref_state_set = Shielded<ObjectStates>;
  klass->ref_relation_set = Shielded<ObjectRelations>;
}

// Where the node is, in the coordinates asked for: the screen's, its
// window's or its parent's.
void ComponentExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coordinates) {
  *x = *y = *width = *height = -1;
  // The outputs are already -1, so a gone node or one without bounds reports -1 for all four.
  const AccessibleNode* node = NodeOf(component);
  if (!node) return;
  const AccessibleMirror& tree = bridge->Mirror();
  const std::optional<Bounds> bounds = tree.BoundsOf(node->Id);
  if (!bounds) return;
  int originX = 0, originY = 0;
  AccessibleId origin = kNoAccessible;
  // Parent coordinates subtract the parent's origin. Screen coordinates leave origin at
  // kNoAccessible and report the bounds as the mirror gives them.
  if (coordinates == ATK_XY_PARENT) origin = node->Parent;
  // Walks up to the root and keeps the last Frame or Alert found, so the outermost one wins, the
  // node itself included. A button at (140, 80) in a frame at (100, 50) reports (40, 30).
  if (coordinates == ATK_XY_WINDOW)
    for (const AccessibleNode* up = node; up; up = tree.Find(up->Parent))
      if (up->Role == AccessibleRole::Frame || up->Role == AccessibleRole::Alert) origin = up->Id;
  // If the origin has no bounds, the offsets stay 0 and the node's own position is reported.
  if (origin != kNoAccessible)
    if (const std::optional<Bounds> originBounds = tree.BoundsOf(origin)) {
      originX = originBounds->Left;
      originY = originBounds->Top;
    }
  *x = bounds->Left - originX;
  *y = bounds->Top - originY;
  *width = bounds->Width;
  *height = bounds->Height;
}

AtkLayer ComponentLayer(AtkComponent* component) {
  const AccessibleNode* node = NodeOf(component);
  // Frames and alerts sit on the window layer; everything else, a gone node included, sits on the
  // widget layer.
  const bool window = node && (node->Role == AccessibleRole::Frame || node->Role == AccessibleRole::Alert);
  return window ? ATK_LAYER_WINDOW : ATK_LAYER_WIDGET;
}

void ComponentInit(gpointer interface, gpointer) {
  auto* component = static_cast<AtkComponentIface*>(interface);
  component->get_extents = Shielded<ComponentExtents>;
  component->get_layer = Shielded<ComponentLayer>;
}


// Texts: offsets count characters, which are the 1252 bytes.
const std::string& AnsiTextOf(const void* object) {
  // A gone node gets a static empty string, so callers can hold the reference and read size 0.
  static const std::string none;
  const AccessibleNode* node = NodeOf(object);
  return node ? node->AnsiText : none;
}

// An offset as ATK gives it: a negative one, or one past the end, is the end.
std::size_t OffsetIn(gint offset, std::size_t size) {
  // With size 5, both -1 and 9 give 5, and 3 gives 3.
  return offset < 0 || static_cast<std::size_t>(offset) > size ? size : static_cast<std::size_t>(offset);
}

// The offsets count 1252 characters while the returned text is UTF-8, so a character that takes
// two UTF-8 bytes still counts one. The span must lie within the text, as BoundarySpan and
// GranularitySpan keep it.
gchar* SpanText(const std::string& ansi, TextSpan span, gint* start, gint* end) {
  *start = static_cast<gint>(span.Start);
  *end = static_cast<gint>(span.End);
  return Copied(Utf8FromAnsi(std::string_view(ansi).substr(span.Start, span.End - span.Start)));
}

gchar* TextRange(AtkText* text, gint start, gint end) {
  const std::string& ansi = AnsiTextOf(text);
  const std::size_t to = OffsetIn(end, ansi.size());
  // from is capped at to: in "hello", start 4 with end 2 gives "", and start 1 with end -1 gives
  // "ello".
  const std::size_t from = std::min(OffsetIn(start, ansi.size()), to);
  return Copied(Utf8FromAnsi(std::string_view(ansi).substr(from, to - from)));
}

// One byte per character, so the byte count is the character count.
gint TextCharacterCount(AtkText* text) { return static_cast<gint>(AnsiTextOf(text).size()); }

gint TextCaret(AtkText* text) {
  const AccessibleNode* node = NodeOf(text);
  return node ? static_cast<gint>(node->Caret) : 0;
}

gunichar TextCharacter(AtkText* text, gint offset) {
  const std::string& ansi = AnsiTextOf(text);
  // Offsets outside the text, the end included, give 0.
  if (offset < 0 || static_cast<std::size_t>(offset) >= ansi.size()) return 0;
  // Converts the one byte to UTF-8 and decodes it. The lead byte gives the length; 0x7F >> length
  // keeps its low 5, 4 or 3 bits, and each following byte adds six more.
  const std::string utf8 = Utf8FromAnsi(std::string_view(ansi).substr(offset, 1));
  const auto lead = static_cast<unsigned char>(utf8[0]);
  const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  gunichar character = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length && i < static_cast<int>(utf8.size()); ++i)
    character = (character << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
  return character;
}

TextBoundary BoundaryOf(AtkTextBoundary boundary) {
  switch (boundary) {
    case ATK_TEXT_BOUNDARY_CHAR: return TextBoundary::Character;
    case ATK_TEXT_BOUNDARY_WORD_START: return TextBoundary::WordStart;
    case ATK_TEXT_BOUNDARY_WORD_END: return TextBoundary::WordEnd;
    case ATK_TEXT_BOUNDARY_SENTENCE_START: return TextBoundary::SentenceStart;
    case ATK_TEXT_BOUNDARY_SENTENCE_END: return TextBoundary::SentenceEnd;
    case ATK_TEXT_BOUNDARY_LINE_START: return TextBoundary::LineStart;
    case ATK_TEXT_BOUNDARY_LINE_END: return TextBoundary::LineEnd;
  }
  // An unknown boundary is answered as a character.
  return TextBoundary::Character;
}

gchar* TextAround(AtkText* text, gint offset, AtkTextBoundary boundary, TextPlace place, gint* start, gint* end) {
  const std::string& ansi = AnsiTextOf(text);
  // Before, at and after share this path: clamp the offset, find the span, and return its text and
  // ends.
  return SpanText(ansi, BoundarySpan(ansi, OffsetIn(offset, ansi.size()), BoundaryOf(boundary), place), start, end);
}

gchar* TextBefore(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
  return TextAround(text, offset, boundary, TextPlace::Before, start, end);
}

gchar* TextAt(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
  return TextAround(text, offset, boundary, TextPlace::At, start, end);
}

gchar* TextAfter(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
  return TextAround(text, offset, boundary, TextPlace::After, start, end);
}

gchar* TextAtGranularity(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start, gint* end) {
  const std::string& ansi = AnsiTextOf(text);
  // Any granularity not listed below is answered as a line.
  TextGranularity unit = TextGranularity::Line;
  switch (granularity) {
    case ATK_TEXT_GRANULARITY_CHAR: unit = TextGranularity::Character; break;
    case ATK_TEXT_GRANULARITY_WORD: unit = TextGranularity::Word; break;
    case ATK_TEXT_GRANULARITY_SENTENCE: unit = TextGranularity::Sentence; break;
    case ATK_TEXT_GRANULARITY_LINE: unit = TextGranularity::Line; break;
    case ATK_TEXT_GRANULARITY_PARAGRAPH: unit = TextGranularity::Paragraph; break;
  }
  return SpanText(ansi, GranularitySpan(ansi, OffsetIn(offset, ansi.size()), unit), start, end);
}

// The text's one run, in the control's font, so that a screen reader reads
// the text itself and not only the name.
AtkAttributeSet* TextAttributeSet(const void* object) {
  const AccessibleNode* node = NodeOf(object);
  // A null GSList is the empty set, which a gone node gets.
  AtkAttributeSet* set = nullptr;
  if (!node) return set;
  const GLibApi& glib = LoadedGLib();
  for (const auto& [name, value] : TextAttributes(*node)) {
    // Each attribute is zeroed and filled with g_strdup copies, all allocated by GLib for the
    // caller to free. Prepending reverses TextAttributes' order.
    auto* attribute = static_cast<AtkAttribute*>(glib.g_malloc0(sizeof(AtkAttribute)));
    attribute->name = Copied(name);
    attribute->value = Copied(value);
    set = glib.g_slist_prepend(set, attribute);
  }
  return set;
}

// The offset is ignored: one run covers [0, size) of the text.
AtkAttributeSet* TextRunAttributes(AtkText* text, gint, gint* start, gint* end) {
  *start = 0;
  *end = static_cast<gint>(AnsiTextOf(text).size());
  return TextAttributeSet(text);
}

AtkAttributeSet* TextDefaultAttributes(AtkText* text) { return TextAttributeSet(text); }

// One selection at most: the span between the caret and its anchor.
gint TextSelectionCount(AtkText* text) {
  const AccessibleNode* node = NodeOf(text);
  // Caret equal to Anchor means there is no selection.
  return node && node->Caret != node->Anchor ? 1 : 0;
}

gchar* TextSelection(AtkText* text, gint index, gint* start, gint* end) {
  *start = *end = 0;
  const AccessibleNode* node = NodeOf(text);
  // Only index 0 exists; without it the outputs stay 0 and the text is null.
  if (!node || index != 0 || node->Caret == node->Anchor) return nullptr;
  // Ordered so start is at most end, whichever way the selection was made.
  return SpanText(node->AnsiText, {std::min(node->Caret, node->Anchor), std::max(node->Caret, node->Anchor)}, start,
                  end);
}

// Changes are only asked for here: they run on the loop.
gboolean TextSetSelection(AtkText* text, gint index, gint start, gint end) {
  const AccessibleNode* node = NodeOf(text);
  if (!node || index != 0) return FALSE;
  const std::size_t size = node->AnsiText.size();
  // ATK's end becomes the caret and its start the anchor, both clamped to the text. The result
  // says whether Ask took the request, not whether the selection changed.
  return bridge->Ask([id = node->Id, caret = OffsetIn(end, size), anchor = OffsetIn(start, size)](AccessibleTree& tree) {
    tree.RequestSelection(id, caret, anchor);
  });
}

gboolean TextAddSelection(AtkText* text, gint start, gint end) {
  // Adds only when nothing is selected yet, since there is at most one selection.
  return TextSelectionCount(text) == 0 && TextSetSelection(text, 0, start, end);
}

gboolean TextRemoveSelection(AtkText* text, gint index) {
  const AccessibleNode* node = NodeOf(text);
  if (!node || index != 0 || node->Caret == node->Anchor) return FALSE;
  // Collapses the selection onto the caret, leaving the caret where it is.
  return bridge->Ask([id = node->Id, caret = node->Caret](AccessibleTree& tree) { tree.RequestSelection(id, caret, caret); });
}

gboolean TextSetCaret(AtkText* text, gint offset) {
  const AccessibleNode* node = NodeOf(text);
  if (!node) return FALSE;
  // Clamped like any offset, so -1 puts the caret at the end.
  const std::size_t caret = OffsetIn(offset, node->AnsiText.size());
  return bridge->Ask([id = node->Id, caret](AccessibleTree& tree) { tree.RequestSelection(id, caret, caret); });
}

void TextInit(gpointer interface, gpointer) {
  auto* text = static_cast<AtkTextIface*>(interface);
  text->get_text = Shielded<TextRange>;
  text->get_character_count = Shielded<TextCharacterCount>;
  text->get_caret_offset = Shielded<TextCaret>;
  text->set_caret_offset = Shielded<TextSetCaret>;
  text->get_character_at_offset = Shielded<TextCharacter>;
  text->get_text_before_offset = Shielded<TextBefore>;
  text->get_text_at_offset = Shielded<TextAt>;
  text->get_text_after_offset = Shielded<TextAfter>;
  text->get_string_at_offset = Shielded<TextAtGranularity>;
  text->get_run_attributes = Shielded<TextRunAttributes>;
  text->get_default_attributes = Shielded<TextDefaultAttributes>;
  text->get_n_selections = Shielded<TextSelectionCount>;
  text->get_selection = Shielded<TextSelection>;
  text->add_selection = Shielded<TextAddSelection>;
  text->remove_selection = Shielded<TextRemoveSelection>;
  text->set_selection = Shielded<TextSetSelection>;
}

void EditableSetText(AtkEditableText* text, const gchar* utf8) {
  // The id is taken from the object without a node lookup; the bridge check guards the Ask.
  if (bridge && utf8)
    bridge->Ask([id = IdOf(text), value = std::string(utf8)](AccessibleTree& tree) { tree.RequestSetText(id, value); });
}

// The position after the inserted text is where it will be once the request runs.
void EditableInsert(AtkEditableText* text, const gchar* utf8, gint length, gint* position) {
  if (!bridge || !utf8 || !position) return;
  // A negative length means a NUL-terminated string; otherwise exactly length bytes are taken.
  const std::string inserted = length < 0 ? std::string(utf8) : std::string(utf8, static_cast<std::size_t>(length));
  // Clamped against the text as it is now, not as it will be after pending requests run.
  const std::size_t at = OffsetIn(*position, AnsiTextOf(text).size());
  // Inserting "ab" at 3 leaves position at 5, counted in characters, not UTF-8 bytes. The position
  // changes only when Ask accepts.
  if (bridge->Ask([id = IdOf(text), at, inserted](AccessibleTree& tree) { tree.RequestInsertText(id, at, inserted); }))
    *position = static_cast<gint>(at + Utf8CharacterCount(inserted));
}

void EditableDelete(AtkEditableText* text, gint start, gint end) {
  if (!bridge) return;
  const std::size_t size = AnsiTextOf(text).size();
  // Each end is clamped on its own against the current text, so -1 means its end.
  bridge->Ask([id = IdOf(text), from = OffsetIn(start, size), to = OffsetIn(end, size)](AccessibleTree& tree) {
    tree.RequestDeleteText(id, from, to);
  });
}

void EditableTextInit(gpointer interface, gpointer) {
  auto* editable = static_cast<AtkEditableTextIface*>(interface);
  editable->set_text_contents = Shielded<EditableSetText>;
  editable->insert_text = Shielded<EditableInsert>;
  editable->delete_text = Shielded<EditableDelete>;
}

// A progress bar's value, in percent of 0 to 100.
double ValueOf(AtkValue* value) {
  const AccessibleNode* node = NodeOf(value);
  // A gone node's value reads 0.
  return node ? node->Value : 0;
}

void ValueAsGValue(GValue* out, double value) {
  // Needs a running bridge, so every caller checks for one first.
  bridge->GLib().g_value_init(out, G_TYPE_DOUBLE);
  bridge->GLib().g_value_set_double(out, value);
}

void ValueCurrent(AtkValue* value, GValue* out) {
  if (bridge && out) ValueAsGValue(out, ValueOf(value));
}
void ValueMinimum(AtkValue*, GValue* out) {
  if (bridge && out) ValueAsGValue(out, 0);
}
void ValueMaximum(AtkValue*, GValue* out) {
  if (bridge && out) ValueAsGValue(out, 100);
}

void ValueAndText(AtkValue* value, gdouble* current, gchar** text) {
  if (current) *current = ValueOf(value);
  // No text form of the value is offered.
  if (text) *text = nullptr;
}

// The range is fixed at 0 to 100 and has no description.
AtkRange* ValueRange(AtkValue*) { return bridge ? bridge->Atk().atk_range_new(0, 100, nullptr) : nullptr; }

// Steps of one percent.
gdouble ValueIncrement(AtkValue*) { return 1; }

void ValueInit(gpointer interface, gpointer) {
  auto* value = static_cast<AtkValueIface*>(interface);
  value->get_current_value = Shielded<ValueCurrent>;
  value->get_minimum_value = Shielded<ValueMinimum>;
  value->get_maximum_value = Shielded<ValueMaximum>;
  value->get_value_and_text = Shielded<ValueAndText>;
  value->get_range = Shielded<ValueRange>;
  value->get_increment = Shielded<ValueIncrement>;
}

gboolean ActionDo(AtkAction* action, gint index) {
  const AccessibleNode* node = NodeOf(action);
  // A node has exactly one action, index 0, when it names one. The request itself runs later, on
  // the loop.
  if (!node || index != 0 || node->Action.empty()) return FALSE;
  return bridge->Ask([id = node->Id](AccessibleTree& tree) { tree.RequestAction(id); });
}

gint ActionCount(AtkAction* action) {
  const AccessibleNode* node = NodeOf(action);
  return node && !node->Action.empty() ? 1 : 0;
}

const gchar* ActionName(AtkAction* action, gint index) {
  const AccessibleNode* node = NodeOf(action);
  // The action's name is the node's Action string. Any index other than 0 gives null.
  return node && index == 0 ? node->Action.c_str() : nullptr;
}

// Shared by description and keybinding, both always empty.
const gchar* ActionEmpty(AtkAction*, gint) { return ""; }

void ActionInit(gpointer interface, gpointer) {
  auto* action = static_cast<AtkActionIface*>(interface);
  action->do_action = Shielded<ActionDo>;
  action->get_n_actions = Shielded<ActionCount>;
  action->get_name = Shielded<ActionName>;
  // The unlocalized name also serves as the localized one.
  action->get_localized_name = Shielded<ActionName>;
  action->get_description = Shielded<ActionEmpty>;
  action->get_keybinding = Shielded<ActionEmpty>;
}

// AtkWindow has signals only.
void WindowInit(gpointer, gpointer) {}

// ---------------------------------------------------------------------------
// The object types, one a role, registered once a process

enum class Interface { Component, Text, EditableText, Action, Window, Value };

// The ATK interfaces each role's type implements. The application has none; frames and alerts add
// Window to Component.
std::vector<Interface> InterfacesOf(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::Application: return {};
    case AccessibleRole::Frame:
    case AccessibleRole::Alert: return {Interface::Component, Interface::Window};
    case AccessibleRole::Panel: return {Interface::Component};
    case AccessibleRole::Entry: return {Interface::Component, Interface::Text, Interface::EditableText};
    case AccessibleRole::PushButton: return {Interface::Component, Interface::Action};
    case AccessibleRole::Label: return {Interface::Component, Interface::Text};
    case AccessibleRole::ProgressBar: return {Interface::Component, Interface::Value};
    case AccessibleRole::Notification: return {Interface::Component};
  }
  return {};
}

// One distinct name per role, so g_type_from_name finds a type registered earlier in the process.
std::string TypeName(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::Application: return "KestuAccessibleApplication";
    case AccessibleRole::Frame: return "KestuAccessibleFrame";
    case AccessibleRole::Panel: return "KestuAccessiblePanel";
    case AccessibleRole::Entry: return "KestuAccessibleEntry";
    case AccessibleRole::PushButton: return "KestuAccessiblePushButton";
    case AccessibleRole::Alert: return "KestuAccessibleAlert";
    case AccessibleRole::Label: return "KestuAccessibleLabel";
    case AccessibleRole::ProgressBar: return "KestuAccessibleProgressBar";
    case AccessibleRole::Notification: return "KestuAccessibleNotification";
  }
  return "KestuAccessible";
}

GType TypeFor(AccessibleRole role, const GLibApi& glib, const AtkApi& atk) {
  const std::string name = TypeName(role);
  // Looking the name up first makes TypeFor repeatable: a static GLib type stays registered for
  // the process, so a later Start or Object reuses it instead of registering the name twice.
  if (GType known = glib.g_type_from_name(name.c_str())) return known;
  GTypeInfo info{};
  // Every instance is a BridgeObject, so each carries its Id.
  info.class_size = sizeof(BridgeObjectClass);
  info.class_init = ObjectClassInit;
  info.instance_size = sizeof(BridgeObject);
  // Derived from AtkObject. class_init runs when the class is first referenced, which Start
  // forces.
  const GType type = glib.g_type_register_static(atk.atk_object_get_type(), name.c_str(), &info, GTypeFlags{});
  for (Interface interface : InterfacesOf(role)) {
    GInterfaceInfo implementation{};
    GType interfaceType = 0;
    switch (interface) {
      case Interface::Component:
        implementation.interface_init = ComponentInit;
        interfaceType = atk.atk_component_get_type();
        break;
      case Interface::Text:
        implementation.interface_init = TextInit;
        interfaceType = atk.atk_text_get_type();
        break;
      case Interface::EditableText:
        implementation.interface_init = EditableTextInit;
        interfaceType = atk.atk_editable_text_get_type();
        break;
      case Interface::Action:
        implementation.interface_init = ActionInit;
        interfaceType = atk.atk_action_get_type();
        break;
      case Interface::Window:
        implementation.interface_init = WindowInit;
        interfaceType = atk.atk_window_get_type();
        break;
      case Interface::Value:
        implementation.interface_init = ValueInit;
        interfaceType = atk.atk_value_get_type();
        break;
    }
    // Interfaces are added only at this first registration; a reused type keeps those it has.
    glib.g_type_add_interface_static(type, interfaceType, &implementation);
  }
  return type;
}

// ---------------------------------------------------------------------------
// AtkUtil: the root and the bridge's event listeners

AtkObject* UtilRoot() { return bridge ? bridge->Object(bridge->Mirror().Root) : nullptr; }
const gchar* UtilToolkitName() { return "FLTK"; }
const gchar* UtilToolkitVersion() { return "1.3"; }

// "Toolkit:Type:signal": a hook on that signal of that type. The bridge
// asks for the "window:" events first and, refused, for AtkWindow's signals.
guint UtilAddListener(GSignalEmissionHook listener, const gchar* eventType) {
  if (!bridge || !eventType) return 0;
  const std::string_view event(eventType);
  // For "x:AtkObject:focus", the colons at 1 and 11 give type "AtkObject" and signal "focus";
  // whatever comes before the first colon is ignored. An event with one colon, such as
  // "window:create", is refused with 0.
  const std::size_t first = event.find(':');
  const std::size_t second = first == std::string_view::npos ? first : event.find(':', first + 1);
  if (second == std::string_view::npos) return 0;
  const std::string typeName(event.substr(first + 1, second - first - 1));
  const std::string signalName(event.substr(second + 1));
  const GLibApi& glib = bridge->GLib();
  const GType type = glib.g_type_from_name(typeName.c_str());
  // An unknown type or signal is refused with 0.
  if (!type) return 0;
  const guint signal = glib.g_signal_lookup(signalName.c_str(), type);
  if (!signal) return 0;
  // The hook takes no detail and no data, so GLib calls the listener for that signal's emissions
  // on any instance.
  const gulong hook = glib.g_signal_add_emission_hook(signal, 0, listener, nullptr, nullptr);
  const guint id = bridge->NextListenerId();
  // Ids come from NextListenerId, as key listeners' do. Each id keeps its signal and hook so that
  // UtilRemoveListener and the destructor can remove the hook.
  bridge->EmissionHooks()[id] = {signal, hook};
  return id;
}

void UtilRemoveListener(guint id) {
  if (!bridge) return;
  auto& hooks = bridge->EmissionHooks();
  auto found = hooks.find(id);
  // An unknown id is ignored.
  if (found == hooks.end()) return;
  bridge->GLib().g_signal_remove_emission_hook(found->second.Signal, found->second.Hook);
  hooks.erase(found);
}

// The screen readers' key listeners: the bridge registers one, which asks
// the registry, and so the screen reader, whether it takes the key.
guint UtilAddKeyListener(AtkKeySnoopFunc listener, gpointer data) {
  if (!bridge || !listener) return 0;
  const guint id = bridge->NextListenerId();
  // Kept with its data; OfferKey calls each in turn.
  bridge->KeyListeners()[id] = {listener, data};
  return id;
}

void UtilRemoveKeyListener(guint id) {
  if (bridge) bridge->KeyListeners().erase(id);
}

}  // namespace

// ---------------------------------------------------------------------------

std::unique_ptr<AtkBridge> AtkBridge::Start(AccessibleMirror mirror, Poster post) {
  // One bridge at a time, since every answer reaches the bridge through the one global.
  if (bridge) {
    DebugNote("a bridge runs already");
    return nullptr;
  }
  std::unique_ptr<AtkBridge> started(new AtkBridge(std::move(mirror), std::move(post)));
  GLibApi& glib = started->glib_;
  AtkApi& atk = started->atk_;
  // On any failure from here on, the unique_ptr destroys the partial bridge. With started_ still
  // false, the destructor skips the adaptor's cleanup and releases only what was taken.
  if (!LoadGLib(glib) || !LoadAtk(atk)) return nullptr;
  // Copied before any type is registered, so answers that use LoadedGLib or LoadedAtk find loaded
  // functions.
  LoadedGLib() = glib;
  LoadedAtk() = atk;
  // The context is this thread's for good: GLib wakes its owner when another
  // thread gives it work, and a context another thread runs is not ours to drive.
  GMainContext* context = glib.g_main_context_default();
  // Acquiring fails when another thread owns the context.
  if (!glib.g_main_context_acquire(context)) {
    DebugNote("GLib's default context belongs to another thread");
    return nullptr;
  }
  started->context_ = context;
  // Every type and interface is made before the bridge looks its signals up.
  for (AccessibleRole role : {AccessibleRole::Application, AccessibleRole::Frame, AccessibleRole::Panel,
                              AccessibleRole::Entry, AccessibleRole::PushButton, AccessibleRole::Alert,
                              AccessibleRole::Label, AccessibleRole::ProgressBar, AccessibleRole::Notification})
    glib.g_type_class_ref(TypeFor(role, glib, atk));
  for (GType interface : {atk.atk_component_get_type(), atk.atk_text_get_type(), atk.atk_editable_text_get_type(),
                          atk.atk_action_get_type(), atk.atk_window_get_type(), atk.atk_value_get_type()})
    glib.g_type_default_interface_ref(interface);
  // The class reference keeps AtkUtil's class alive, and overwriting its slots sends atk_get_root
  // and listener registration to the Util functions above.
  auto* util = static_cast<AtkUtilClass*>(glib.g_type_class_ref(atk.atk_util_get_type()));
  util->get_root = Shielded<UtilRoot>;
  util->get_toolkit_name = Shielded<UtilToolkitName>;
  util->get_toolkit_version = Shielded<UtilToolkitVersion>;
  util->add_global_event_listener = Shielded<UtilAddListener>;
  util->remove_global_event_listener = Shielded<UtilRemoveListener>;
  util->add_key_event_listener = Shielded<UtilAddKeyListener>;
  util->remove_key_event_listener = Shielded<UtilRemoveKeyListener>;
  // Set before the adaptor starts, so the Util answers, which do nothing without a bridge, already
  // work while it starts.
  bridge = started.get();
  if (atk.atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
    DebugNote("the AT-SPI bridge did not start");
    return nullptr;  // the destructor lets go of what was made
  }
  // Marks that the adaptor's cleanup is owed by the destructor.
  started->started_ = true;
  DebugNote("the AT-SPI bridge started");
  return started;
}

AtkBridge::~AtkBridge() {
  if (started_) {
    atk_.atk_bridge_adaptor_cleanup();
    DebugNote("the AT-SPI bridge stopped");
  }
  // What the bridge still holds of an object outlives it: each is told
  // defunct and answers nothing more.
  std::vector<AccessibleId> ids;
  // The ids are copied first because Retire erases from objects_. An id already retired with an
  // earlier subtree is then skipped inside Retire.
  for (const auto& [id, object] : objects_) ids.push_back(id);
  for (AccessibleId id : ids) Retire(id);
  // Hooks still registered are removed here; key listeners hold nothing of GLib's.
  for (const auto& [id, hook] : emissionHooks_) glib_.g_signal_remove_emission_hook(hook.Signal, hook.Hook);
  if (context_) glib_.g_main_context_release(context_);
  // Cleared only when it points at this bridge, which holds once Start has reached the adaptor.
  if (bridge == this) bridge = nullptr;
}

AtkObject* AtkBridge::Object(AccessibleId id) {
  // A cached object is returned without a new reference.
  if (auto found = objects_.find(id); found != objects_.end()) return found->second;
  const AccessibleNode* node = mirror_.Find(id);
  // No object is made for a node outside the mirror, nor by a bridge that is not the running one.
  if (!node || bridge != this) return nullptr;
  auto* object = static_cast<AtkObject*>(glib_.g_object_new(TypeFor(node->Role, glib_, atk_), nullptr));
  // The Id is set right after creation, before anything can ask this object.
  static_cast<BridgeObject*>(static_cast<void*>(object))->Id = id;
  object->role = ToAtkRole(node->Role);
  // The bridge keeps g_object_new's reference until Retire. The object is cached before its parent
  // is made; parents are made recursively up to the root, so a deep node brings its ancestors into
  // being.
  objects_[id] = object;
  // AtkObject keeps a reference to its parent and drops it when it goes.
  if (node->Parent != kNoAccessible)
    if (AtkObject* parent = Object(node->Parent)) object->accessible_parent = Referenced(parent);
  return object;
}

bool AtkBridge::OfferKey(const KeyStroke& key) {
  // With no listeners the key is not taken.
  if (keyListeners_.empty()) return false;
  // Kept in this local because event.string points into it for the whole loop.
  std::string string = KeyEventString(key);
  AtkKeyEventStruct event{};
  event.type = key.Type == KeyStroke::Kind::Press ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
  event.state = key.Modifiers;
  event.keyval = key.Keysym;
  event.length = static_cast<gint>(string.size());
  event.string = string.data();
  // The struct holds 16 bits of key code.
  event.keycode = static_cast<guint16>(key.Keycode);
  event.timestamp = key.Time;
  // A copy: a listener may remove itself, or another, while it runs.
  const std::map<guint, KeyListener> listeners = keyListeners_;
  // Stops at the first listener that takes the key, returning true.
  for (const auto& [id, listener] : listeners)
    if (listener.Listener(&event, listener.Data)) return true;
  return false;
}

void AtkBridge::OnEvent(const AccessibleEvent& event) {
  // An event whose node has no object, and cannot get one, is dropped.
  AtkObject* object = Object(event.Node);
  if (!object) return;
  const GLibApi& glib = glib_;
  switch (event.Kind) {
    case AccessibleEventKind::ChildAdded:
      if (AtkObject* child = Object(event.Related)) {
        // A child that had another parent gives up its reference to it and takes one to the new
        // one.
        if (child->accessible_parent != object) {
          if (child->accessible_parent) glib.g_object_unref(child->accessible_parent);
          child->accessible_parent = Referenced(object);
        }
        // The index comes from the event, and the child object is passed as the signal's pointer
        // argument.
        glib.g_signal_emit_by_name(object, "children-changed::add", static_cast<guint>(event.Index),
                                   static_cast<gpointer>(child));
      }
      break;
    case AccessibleEventKind::ChildRemoved:
      // The removal is signalled while the child is still live, and only then is its subtree
      // retired.
      if (AtkObject* child = Object(event.Related))
        glib.g_signal_emit_by_name(object, "children-changed::remove", static_cast<guint>(event.Index),
                                   static_cast<gpointer>(child));
      Retire(event.Related);
      break;
    case AccessibleEventKind::NameChanged:
      glib.g_object_notify(reinterpret_cast<GObject*>(object), "accessible-name");
      break;
    case AccessibleEventKind::TextRemoved:
      glib.g_signal_emit_by_name(object, "text-remove", static_cast<gint>(event.Position),
                                 static_cast<gint>(event.Length), event.Text.c_str());
      break;
    case AccessibleEventKind::TextInserted:
      glib.g_signal_emit_by_name(object, "text-insert", static_cast<gint>(event.Position),
                                 static_cast<gint>(event.Length), event.Text.c_str());
      break;
    case AccessibleEventKind::CaretMoved:
      glib.g_signal_emit_by_name(object, "text-caret-moved", static_cast<gint>(event.Position));
      break;
    case AccessibleEventKind::SelectionChanged: glib.g_signal_emit_by_name(object, "text-selection-changed"); break;
    case AccessibleEventKind::ValueChanged:
      glib.g_object_notify(reinterpret_cast<GObject*>(object), "accessible-value");
      break;
    case AccessibleEventKind::StateChanged: NotifyState(object, event.State, event.Now, event.Node); break;
    case AccessibleEventKind::Focus:
      // The object losing focus is told first, then the one gaining it, and then the focus
      // tracker.
      if (AtkObject* lost = event.Related != kNoAccessible ? Object(event.Related) : nullptr)
        atk_.atk_object_notify_state_change(lost, ATK_STATE_FOCUSED, FALSE);
      atk_.atk_object_notify_state_change(object, ATK_STATE_FOCUSED, TRUE);
      atk_.atk_focus_tracker_notify(object);
      break;
    case AccessibleEventKind::WindowCreated: glib.g_signal_emit_by_name(object, "create"); break;
    case AccessibleEventKind::WindowActivated:
      // ACTIVE is set before the activate signal. Deactivation clears Related's focus first, then
      // ACTIVE, then signals.
      atk_.atk_object_notify_state_change(object, ATK_STATE_ACTIVE, TRUE);
      glib.g_signal_emit_by_name(object, "activate");
      break;
    case AccessibleEventKind::WindowDeactivated:
      if (AtkObject* lost = event.Related != kNoAccessible ? Object(event.Related) : nullptr)
        atk_.atk_object_notify_state_change(lost, ATK_STATE_FOCUSED, FALSE);
      atk_.atk_object_notify_state_change(object, ATK_STATE_ACTIVE, FALSE);
      glib.g_signal_emit_by_name(object, "deactivate");
      break;
    case AccessibleEventKind::WindowDestroyed: glib.g_signal_emit_by_name(object, "destroy"); break;
  }
}

void AtkBridge::NotifyState(AtkObject* object, AccessibleState state, bool now, AccessibleId id) {
  // Each state change is passed to ATK as on or off for this object.
  auto notify = [&](AtkStateType type, bool on) { atk_.atk_object_notify_state_change(object, type, on); };
  switch (state) {
    case AccessibleState::Enabled:
      notify(ATK_STATE_ENABLED, now);
      // The pairs match ObjectStates: Enabled gives ENABLED and SENSITIVE, and Visible gives
      // VISIBLE with SHOWING asked again of the mirror. Editable sets EDITABLE and the opposite
      // READ_ONLY.
      notify(ATK_STATE_SENSITIVE, now);
      break;
    case AccessibleState::Visible:
      notify(ATK_STATE_VISIBLE, now);
      notify(ATK_STATE_SHOWING, mirror_.Showing(id));
      break;
    case AccessibleState::Focusable: notify(ATK_STATE_FOCUSABLE, now); break;
    case AccessibleState::Focused: notify(ATK_STATE_FOCUSED, now); break;
    case AccessibleState::Editable:
      notify(ATK_STATE_EDITABLE, now);
      notify(ATK_STATE_READ_ONLY, !now);
      break;
    case AccessibleState::Active: notify(ATK_STATE_ACTIVE, now); break;
    case AccessibleState::Modal: notify(ATK_STATE_MODAL, now); break;
    case AccessibleState::Default: notify(ATK_STATE_DEFAULT, now); break;
  }
}

// A removed subtree's objects are told defunct and let go; the bridge keeps
// what it still holds.
void AtkBridge::Retire(AccessibleId top) {
  // Breadth first over the mirror's children, so the subtree is the one the mirror holds now; an
  // id the mirror no longer has adds no children.
  std::vector<AccessibleId> subtree{top};
  for (std::size_t i = 0; i < subtree.size(); ++i)
    if (const AccessibleNode* node = mirror_.Find(subtree[i]))
      subtree.insert(subtree.end(), node->Children.begin(), node->Children.end());
  for (AccessibleId id : subtree) {
    auto found = objects_.find(id);
    // Nodes that were never made into objects are skipped.
    if (found == objects_.end()) continue;
    AtkObject* object = found->second;
    objects_.erase(found);
    // DEFUNCT is told before the bridge's reference goes, and the Id is cleared so the object no
    // longer names its node for whoever still holds it.
    atk_.atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
    static_cast<BridgeObject*>(static_cast<void*>(object))->Id = kNoAccessible;
    glib_.g_object_unref(object);
  }
}

// The active window and its focus, as they are when the bridge is ready to tell them.
void AtkBridge::Announce() {
  // activate is signalled only when the mirror has an active window.
  if (const AccessibleId window = mirror_.ActiveWindow(); window != kNoAccessible)
    glib_.g_signal_emit_by_name(Object(window), "activate");
  // When Focused names no node that can have an object, no focus is told.
  if (AtkObject* focused = Object(mirror_.Focused)) {
    atk_.atk_object_notify_state_change(focused, ATK_STATE_FOCUSED, TRUE);
    atk_.atk_focus_tracker_notify(focused);
  }
}

}  // namespace vcl::atk

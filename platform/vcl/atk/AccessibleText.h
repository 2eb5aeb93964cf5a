// What a screen reader asks of the class library's texts, worked out on the
// texts themselves (1252, one byte a character, one line): the spans of
// characters, words, sentences and lines around an offset, a text's
// attributes, and the string a key event carries. Nothing of ATK here, so
// that each rule is tested without the libraries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/vcl/Accessibility.h"

namespace vcl::atk {

// Characters [Start, End) of a text.
struct TextSpan {
  std::size_t Start = 0;
  std::size_t End = 0;
  bool operator==(const TextSpan&) const = default;
};

// Where a span begins and ends: at a character, at a word's start or end, a
// sentence's start or end, a line's start or end. A span of a start
// boundary runs to the next start, taking the blanks after the word with
// it; one of an end boundary runs from the end before, taking those before.
enum class TextBoundary { Character, WordStart, WordEnd, SentenceStart, SentenceEnd, LineStart, LineEnd };
// The span holding the offset, the one before it or the one after it.
enum class TextPlace { Before, At, After };

// Offsets past the text's end are taken as its end.
TextSpan BoundarySpan(std::string_view ansi, std::size_t offset, TextBoundary boundary, TextPlace place);

// The unit at an offset as a reader names it: a character, a word without
// the blanks around it, or a sentence, a line or a paragraph, each the whole
// of a one-line text but a sentence.
enum class TextGranularity { Character, Word, Sentence, Line, Paragraph };
TextSpan GranularitySpan(std::string_view ansi, std::size_t offset, TextGranularity granularity);

// A text's one run of attributes, names and values as ATK spells them:
// the font's family, its size in points at the form's density, its weight,
// and whether the text can be edited.
std::vector<std::pair<std::string, std::string>> TextAttributes(const AccessibleNode& node);

// A key as the window received it, for a screen reader's key listeners.
struct KeyStroke {
  enum class Kind { Press, Release };
  Kind Type = Kind::Press;
  unsigned Keysym = 0;      // the X keysym, with the modifiers applied
  unsigned Modifiers = 0;   // the X modifier state before the key
  unsigned Keycode = 0;     // the hardware key code
  unsigned Time = 0;        // the server's time stamp, in milliseconds
  std::string Text;         // UTF-8 the key types; empty for none
  std::string KeysymName;   // the keysym's name ("Return", "KP_Enter")
};

// The string a listener is given: what the key types where that is a
// visible character or Control is held, else the key's name, as GTK gives it.
std::string KeyEventString(const KeyStroke& key);

}  // namespace vcl::atk

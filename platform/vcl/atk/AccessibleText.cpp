#include "platform/vcl/atk/AccessibleText.h"

#include <algorithm>
#include <cstdlib>

namespace vcl::atk {
namespace {

// Letters and digits of 1252, where a word is made of them; blanks and
// punctuation ("\", ":", ".") part words, as in a path.
bool WordCharacter(unsigned char c) {
  // ASCII letters and digits always join words. Above them, the listed bytes join words, the two
  // signs part them, and every other byte from 0xC0 up joins them; all remaining bytes, controls
  // and punctuation included, part words.
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  switch (c) {
    case 0x83: case 0x8A: case 0x8C: case 0x8E: case 0x9A: case 0x9C: case 0x9E: case 0x9F:
    case 0xAA: case 0xB5: case 0xBA:
      return true;
    case 0xD7: case 0xF7:  // the multiplication and division signs
      return false;
    default:
      return c >= 0xC0;
  }
}

// The cast keeps bytes of 0x80 and up positive, so they reach the switch above instead of
// comparing as negative chars.
bool Word(std::string_view text, std::size_t at) { return WordCharacter(static_cast<unsigned char>(text[at])); }

bool Terminator(char c) { return c == '.' || c == '!' || c == '?'; }
bool Blank(char c) { return c == ' ' || c == '\t'; }

// A sentence ends after its run of terminators where a blank or the text's end follows.
bool SentenceEndsAt(std::string_view text, std::size_t at) {
  // In "A.. B" only offset 3 qualifies: at 2 the first "." is followed by another terminator, not
  // a blank, so a run of terminators ends a sentence once.
  return at > 0 && Terminator(text[at - 1]) && (at == text.size() || Blank(text[at]));
}

// The offsets at which spans of that boundary begin, in order.
std::vector<std::size_t> Boundaries(std::string_view text, TextBoundary boundary) {
  std::vector<std::size_t> found;
  const std::size_t size = text.size();
  switch (boundary) {
    case TextBoundary::WordStart:
      // A word starts where a word character follows a non-word one or the text's start: "ab cd"
      // gives {0, 3}.
      for (std::size_t i = 0; i < size; ++i)
        if (Word(text, i) && (i == 0 || !Word(text, i - 1))) found.push_back(i);
      break;
    case TextBoundary::WordEnd:
      // End marks sit just past a word's last character, so i runs up to size inclusive: "ab cd"
      // gives {2, 5}.
      for (std::size_t i = 1; i <= size; ++i)
        if (Word(text, i - 1) && (i == size || !Word(text, i))) found.push_back(i);
      break;
    case TextBoundary::SentenceStart:
      // Each non-blank character walks back over the blanks before it. "Hi. Yo!" gives {0, 4},
      // because from offset 4 the walk stops at 3, where a sentence ends. Leading blanks make the
      // first non-blank character the first start.
      for (std::size_t i = 0; i < size; ++i) {
        if (Blank(text[i])) continue;
        std::size_t before = i;
        while (before > 0 && Blank(text[before - 1])) --before;
        // The text's first sentence, or one after another's end.
        if (before == 0 || SentenceEndsAt(text, before)) found.push_back(i);
      }
      break;
    case TextBoundary::SentenceEnd:
      // "Hi. Yo!" gives {3, 7}.
      for (std::size_t i = 1; i <= size; ++i)
        if (SentenceEndsAt(text, i)) found.push_back(i);
      break;
    // These boundaries need no marks: BoundarySpan answers them before it asks for any.
    case TextBoundary::Character:
    case TextBoundary::LineStart:
    case TextBoundary::LineEnd:
      break;
  }
  return found;
}

}  // namespace

TextSpan BoundarySpan(std::string_view ansi, std::size_t offset, TextBoundary boundary, TextPlace place) {
  const std::size_t size = ansi.size();
  offset = std::min(offset, size);
  if (boundary == TextBoundary::Character) {
    switch (place) {
      // Before the first character or past the last, the answer is an empty span at that edge: in
      // "abc", Before at 0 gives {0, 0} and After at 2 gives {3, 3}.
      case TextPlace::Before: return offset > 0 ? TextSpan{offset - 1, offset} : TextSpan{0, 0};
      case TextPlace::At: return offset < size ? TextSpan{offset, offset + 1} : TextSpan{size, size};
      case TextPlace::After: return offset + 1 < size ? TextSpan{offset + 1, offset + 2} : TextSpan{size, size};
    }
  }
  // Every text here is one line.
  if (boundary == TextBoundary::LineStart || boundary == TextBoundary::LineEnd) {
    switch (place) {
      case TextPlace::Before: return {0, 0};
      case TextPlace::At: return {0, size};
      case TextPlace::After: return {size, size};
    }
  }
  const std::vector<std::size_t> marks = Boundaries(ansi, boundary);
  // The span holding offset: from the last mark at or before it (else the
  // text's start) to the first mark after it (else the text's end).
  auto spanAt = [&](std::size_t at) {
    // With the marks {0, 3} of "ab cd", offset 4 gives {3, 5} and offset 1 gives {0, 3}; with no
    // marks the whole text is one span.
    TextSpan span{0, size};
    for (std::size_t mark : marks) {
      if (mark <= at) span.Start = mark;
      if (mark > at) {
        span.End = mark;
        break;
      }
    }
    return span;
  };
  const TextSpan at = spanAt(offset);
  switch (place) {
    case TextPlace::At: return at;
    case TextPlace::Before: {
      // Before takes the span ending where At starts: for "ab cd" at 4, At is {3, 5} and Before is
      // {0, 3}. When At already starts at 0, nothing precedes it.
      if (at.Start == 0) return {0, 0};
      TextSpan before{0, at.Start};
      for (std::size_t mark : marks)
        if (mark < at.Start) before.Start = mark;
      return before;
    }
    case TextPlace::After: {
      // After starts where At ends and runs to the next mark or the text's end: for "ab cd" at 1,
      // At is {0, 3} and After is {3, 5}.
      if (at.End >= size) return {size, size};
      TextSpan after{at.End, size};
      for (std::size_t mark : marks)
        if (mark > at.End) {
          after.End = mark;
          break;
        }
      return after;
    }
  }
  return at;
}

TextSpan GranularitySpan(std::string_view ansi, std::size_t offset, TextGranularity granularity) {
  const std::size_t size = ansi.size();
  offset = std::min(offset, size);
  switch (granularity) {
    // At the end the span is empty: offset 5 of "abcde" gives {5, 5}.
    case TextGranularity::Character: return {offset, std::min(offset + 1, size)};
    case TextGranularity::Word: {
      // Grows both ways over word characters only: "ab cd" at 2 gives {0, 2}, and "a  b" at 2,
      // between two blanks, gives the empty {2, 2}.
      TextSpan span{offset, offset};
      while (span.Start > 0 && Word(ansi, span.Start - 1)) --span.Start;
      while (span.End < size && Word(ansi, span.End)) ++span.End;
      return span;
    }
    case TextGranularity::Sentence: {
      // From the sentence's first character to its terminators.
      TextSpan span = BoundarySpan(ansi, offset, TextBoundary::SentenceStart, TextPlace::At);
      // In "Hi. Yo!" at offset 1, the start span is {0, 4} and the end span {0, 3}, so the result
      // is {0, 3}, "Hi.". A sentence with no terminator runs to the text's end, less its trailing
      // blanks.
      const TextSpan ends = BoundarySpan(ansi, std::max(span.Start, offset), TextBoundary::SentenceEnd, TextPlace::At);
      span.End = ends.End;
      while (span.End > span.Start && Blank(ansi[span.End - 1])) --span.End;
      return span;
    }
    case TextGranularity::Line:
    case TextGranularity::Paragraph: return {0, size};
  }
  return {0, size};
}

std::vector<std::pair<std::string, std::string>> TextAttributes(const AccessibleNode& node) {
  std::vector<std::pair<std::string, std::string>> attributes;
  // Font attributes appear only when the node has a font.
  if (node.Font) {
    attributes.emplace_back("family-name", node.Font->Family);
    attributes.emplace_back("size", std::to_string(node.Font->Points));
    attributes.emplace_back("weight", node.Font->Bold ? "700" : "400");
  }
  // Only entries report whether they are editable.
  if (node.Role == AccessibleRole::Entry)
    attributes.emplace_back("editable", node.States.Has(AccessibleState::Editable) ? "true" : "false");
  return attributes;
}

std::string KeyEventString(const KeyStroke& key) {
  constexpr unsigned kControlMask = 1u << 2;
  // Only the first byte decides, so a UTF-8 lead byte counts as visible. A key typing a carriage
  // return gives its keysym name, such as "Return", unless Control (X's bit 2) is held; in that
  // case it gives the text itself.
  const bool visible = !key.Text.empty() && static_cast<unsigned char>(key.Text[0]) > ' ' && key.Text[0] != 0x7F;
  if (!key.Text.empty() && (visible || (key.Modifiers & kControlMask) != 0)) return key.Text;
  return key.KeysymName;
}

}  // namespace vcl::atk

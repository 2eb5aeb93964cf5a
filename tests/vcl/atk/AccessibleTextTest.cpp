/*
 * Tests the text helpers of the accessibility layer with tables of rows. BoundarySpan picks a span
 * by boundary kind and by place relative to an offset. GranularitySpan picks the unit around an
 * offset with the blanks around it left off. KeyEventString chooses between the typed text and the
 * key's name, and TextAttributes lists font and editability pairs. Each span is turned back into
 * text by Cut, so every expectation reads as the substring a screen reader would get, and the
 * BoundarySpan rows run as a parameterized suite named after their rows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/atk/AccessibleText.h"

namespace {

using vcl::atk::BoundarySpan;
using vcl::atk::GranularitySpan;
using vcl::atk::KeyStroke;
using vcl::atk::TextBoundary;
using vcl::atk::TextGranularity;
using vcl::atk::TextPlace;
using vcl::atk::TextSpan;

// Takes Start as the first byte and End as one past the last, so an empty span gives "". For
// example, span {3, 4} on "C:\Kestu" gives "K".
std::string Cut(const std::string& text, TextSpan span) { return text.substr(span.Start, span.End - span.Start); }

struct BoundaryRow {
  const char* name;
  std::string text;
  // A byte offset into text; rows use offsets at and past the end to check clamping.
  std::size_t offset;
  TextBoundary boundary;
  TextPlace place;
  std::string expected;
};

class BoundarySpanTest : public testing::TestWithParam<BoundaryRow> {};

TEST_P(BoundarySpanTest, CutsTheTextAsAScreenReaderReadsIt) {
  const BoundaryRow& row = GetParam();
  EXPECT_EQ(Cut(row.text, BoundarySpan(row.text, row.offset, row.boundary, row.place)), row.expected);
}

// Used by offset below: "Use " ends at 4, the first sentence with its trailing blank ends at 46,
// and "It runs." takes 46 to 54, so offset 50 falls in "runs".
const std::string kAdvice = "Use [Start Menu][Kestu Graphics] or the icon. It runs.";

INSTANTIATE_TEST_SUITE_P(
    Rows, BoundarySpanTest,
    testing::Values(
        BoundaryRow{"the line at the start is the whole text", "C:\\Kestu", 0, TextBoundary::LineStart,
                    TextPlace::At, "C:\\Kestu"},
        BoundaryRow{"the line at the caret past the end is still the whole text", "C:\\Kestu", 8,
                    TextBoundary::LineStart, TextPlace::At, "C:\\Kestu"},
        BoundaryRow{"no line before a one-line text", "C:\\Kestu", 3, TextBoundary::LineStart, TextPlace::Before, ""},
        BoundaryRow{"no line after it", "C:\\Kestu", 3, TextBoundary::LineEnd, TextPlace::After, ""},
        BoundaryRow{"an offset far past the end is the end", "abc", 99, TextBoundary::Character, TextPlace::Before,
                    "c"},
        BoundaryRow{"the character at an offset", "C:\\Kestu", 3, TextBoundary::Character, TextPlace::At, "K"},
        BoundaryRow{"no character at the end", "C:\\Kestu", 8, TextBoundary::Character, TextPlace::At, ""},
        BoundaryRow{"the character before the caret at the end", "C:\\Kestu", 8, TextBoundary::Character,
                    TextPlace::Before, "u"},
        BoundaryRow{"no character before the start", "C:\\Kestu", 0, TextBoundary::Character, TextPlace::Before, ""},
        BoundaryRow{"the character after", "C:\\Kestu", 1, TextBoundary::Character, TextPlace::After, "\\"},
        BoundaryRow{"a word from its start runs to the next word's", "Use the icon", 5, TextBoundary::WordStart,
                    TextPlace::At, "the "},
        BoundaryRow{"a word from the end before runs to its end", "Use the icon", 5, TextBoundary::WordEnd,
                    TextPlace::At, " the"},
        BoundaryRow{"the word before", "Use the icon", 5, TextBoundary::WordStart, TextPlace::Before, "Use "},
        BoundaryRow{"the word after", "Use the icon", 5, TextBoundary::WordStart, TextPlace::After, "icon"},
        BoundaryRow{"no word after the last", "Use the icon", 9, TextBoundary::WordStart, TextPlace::After, ""},
        BoundaryRow{"a path's folders are words", "C:\\Kestu\\merge", 4, TextBoundary::WordStart, TextPlace::At,
                    "Kestu\\"},
        BoundaryRow{"1252 letters are part of a word", "C:\\Caf\xE9 Bar", 4, TextBoundary::WordStart, TextPlace::At,
                    "Caf\xE9 "},
        BoundaryRow{"the sentence at an offset runs to the next", kAdvice, 10, TextBoundary::SentenceStart,
                    TextPlace::At, "Use [Start Menu][Kestu Graphics] or the icon. "},
        BoundaryRow{"the sentence after", kAdvice, 10, TextBoundary::SentenceStart, TextPlace::After, "It runs."},
        BoundaryRow{"a dot inside a name ends no sentence", "Copy read_me.txt now. Done", 3,
                    TextBoundary::SentenceEnd, TextPlace::At, "Copy read_me.txt now."},
        BoundaryRow{"a sentence from the end before", "Copy read_me.txt now. Done", 24, TextBoundary::SentenceEnd,
                    TextPlace::At, " Done"},
        BoundaryRow{"an empty text has nothing", "", 0, TextBoundary::WordStart, TextPlace::At, ""}),
    [](const testing::TestParamInfo<BoundaryRow>& info) {
      // Test names may hold only letters, digits and underscores, so every other character of the
      // row's name becomes '_'. The cast to unsigned char keeps std::isalnum defined for bytes
      // above 0x7F.
      std::string name;
      for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

// Unlike BoundarySpan, the sentence here leaves out its trailing blank, and a line or a paragraph
// is the whole one-line text.
TEST(GranularitySpanTest, NamesTheUnitAtAnOffsetWithoutTheBlanksAround) {
  struct Row {
    const char* name;
    TextGranularity granularity;
    std::size_t offset;
    std::string expected;
  } rows[] = {
      {"a character", TextGranularity::Character, 4, "[" },
      {"a word", TextGranularity::Word, 6, "Start"},
      {"a sentence without its trailing blank", TextGranularity::Sentence, 2,
       "Use [Start Menu][Kestu Graphics] or the icon."},
      {"the second sentence", TextGranularity::Sentence, 50, "It runs."},
      {"a line is the whole text", TextGranularity::Line, 50, kAdvice},
      {"so is a paragraph", TextGranularity::Paragraph, 0, kAdvice},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Cut(kAdvice, GranularitySpan(kAdvice, row.offset, row.granularity)), row.expected);
  }
}

TEST(KeyEventStringTest, IsTheTypedTextWhereVisibleElseTheKeysName) {
  // The same bits as X11's ShiftMask, ControlMask and Mod2Mask, so the rows carry the state an X
  // key event would.
  constexpr unsigned kShift = 1u << 0, kControl = 1u << 2, kMod2 = 1u << 4;
  struct Row {
    const char* name;
    std::string text;
    unsigned modifiers;
    const char* keysymName;
    std::string expected;
  } rows[] = {
      {"a letter", "t", 0, "t", "t"},
      {"a shifted letter", "T", kShift, "T", "T"},
      {"a letter with Num Lock on", "k", kMod2, "k", "k"},
      {"a 1252 letter typed as UTF-8", "\xC3\xA9", 0, "eacute", "\xC3\xA9"},
      {"Return types a control character", "\r", 0, "Return", "Return"},
      {"the space bar is named", " ", 0, "space", "space"},
      {"a key that types nothing", "", 0, "Insert", "Insert"},
      {"the keypad's Enter", "\r", kMod2, "KP_Enter", "KP_Enter"},
      {"Control with a letter keeps what it types", "\x14", kControl, "t", "\x14"},
  };
  // The rows require typed printable text to be returned as is, even with Num Lock (Mod2) set. A
  // control character, a space or no text gives the keysym's name instead. With Control held, the
  // control character "\x14" is kept.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    KeyStroke key;
    key.Text = row.text;
    key.Modifiers = row.modifiers;
    key.KeysymName = row.keysymName;
    EXPECT_EQ(vcl::atk::KeyEventString(key), row.expected);
  }
}

// The pairs are compared as an ordered vector, so their order counts. A non-bold font gives weight
// 400 and a bold one 700. The "editable" pair appears only for a node with the Editable state, so
// the label's list has three pairs.
TEST(TextAttributesTest, GiveTheFontInPointsAndWhetherTheEntryIsEditable) {
  vcl::AccessibleNode entry;
  entry.Role = vcl::AccessibleRole::Entry;
  entry.States = {vcl::AccessibleState::Editable};
  entry.Font = vcl::AccessibleFont{.Family = "MS Sans Serif", .Points = 9, .Bold = false};
  using Attributes = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(vcl::atk::TextAttributes(entry),
            (Attributes{{"family-name", "MS Sans Serif"}, {"size", "9"}, {"weight", "400"}, {"editable", "true"}}));
  vcl::AccessibleNode label;
  label.Role = vcl::AccessibleRole::Label;
  label.Font = vcl::AccessibleFont{.Family = "Arial", .Points = 12, .Bold = true};
  EXPECT_EQ(vcl::atk::TextAttributes(label), (Attributes{{"family-name", "Arial"}, {"size", "12"}, {"weight", "700"}}));
}

}  // namespace

/*
 * Converts text between code page 1252, UTF-8, UTF-16 and code page 437, and folds the letter case
 * of 1252. Every 1252 conversion passes through a code point: AnsiToCodePoint and CodePointToAnsi
 * share one 32-entry table for bytes 0x80..0x9F, and every other byte equals its code point. The
 * 437 conversions ask iconv for one character at a time through IconvConversion. OemToUtf16 builds
 * its table once per process, while AnsiToOem opens a conversion on each call. Ill-formed or
 * unmappable input is replaced with U+FFFD or kUnmappable rather than rejected, and only
 * Utf8ToUtf16 reports it.
 */
#include "platform/base/codepage.h"

#include <iconv.h>

#include <array>

namespace win32 {
namespace {

// 0x80..0x9F of code page 1252; 0 marks the five bytes it leaves undefined.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes the shortest UTF-8 form. For example, 0xE9 is below 0x800, so it takes two bytes:
// 0xC0|(0xE9>>6) = 0xC3 and 0x80|(0xE9&0x3F) = 0xA9. The callers here pass only AnsiToCodePoint
// results.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence at text[i]; returns U+FFFD for a malformed one.
char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    return 0xFFFD;
  }
  // A missing byte or a non-continuation byte stops with U+FFFD and leaves i on that byte, so the
  // next call decodes it as a lead of its own.
  for (int k = 0; k < extra; ++k) {
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  // Rejects overlong forms by the least code point each length may carry. For example, C0 80
  // builds cp 0, which is below 0x80, so both bytes give one U+FFFD. Surrogates and values past
  // 0x10FFFF are refused the same way.
  static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

// A conversion of iconv's, closed with this object.
class IconvConversion {
 public:
  IconvConversion(const char* to, const char* from) : handle_(::iconv_open(to, from)) {}
  ~IconvConversion() {
    if (IsOpen()) ::iconv_close(handle_);
  }
  IconvConversion(const IconvConversion&) = delete;
  IconvConversion& operator=(const IconvConversion&) = delete;

  // iconv_open reports failure as (iconv_t)-1, and every caller checks IsOpen before converting.
  bool IsOpen() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // The bytes of one character in the target, or empty where it has no form there.
  std::string Character(std::string input) {
    // Output longer than eight bytes makes iconv fail, which gives empty.
    char buffer[8];
    char* in = input.data();
    std::size_t inLeft = input.size();
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    ::iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    // The reset call before this clears any shift state, so one character's result never depends
    // on the one before. Input left unconverted also counts as having no form.
    if (::iconv(handle_, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) return {};
    return std::string(buffer, sizeof buffer - outLeft);
  }

 private:
  iconv_t handle_;
};

}  // namespace

char32_t AnsiToCodePoint(unsigned char c) {
  if (c >= 0x80 && c <= 0x9F) {
    // Indexes from 0x80: byte 0x85 reads entry 5.
    const char32_t mapped = kHighControls[c - 0x80];
    return mapped != 0 ? mapped : c;  // undefined bytes pass through as C1 controls
  }
  return c;
}

int CodePointToAnsi(char32_t codePoint) {
  // Code point 0 returns here, so a zero table entry can match only its own C1 code point in the
  // loop below. This lets the five undefined bytes round-trip.
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<int>(codePoint);
  for (std::size_t k = 0; k < kHighControls.size(); ++k)
    if (kHighControls[k] == codePoint || (kHighControls[k] == 0 && codePoint == 0x80 + k))
      return static_cast<int>(0x80 + k);
  // Reached by every other code point. This includes a C1 code point whose byte has a table entry
  // of its own.
  return -1;
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (char c : ansi) AppendUtf8(out, AnsiToCodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    // DecodeUtf8 advances i past the bytes it consumed. Each malformed sequence yields U+FFFD,
    // which has no 1252 form and so becomes one kUnmappable.
    const int ansi = CodePointToAnsi(DecodeUtf8(utf8, i));
    out += ansi < 0 ? kUnmappable : static_cast<char>(ansi);
  }
  return out;
}

std::u16string AnsiToUtf16(std::string_view ansi) {
  std::u16string out;
  out.reserve(ansi.size());
  // Every table entry is below 0x10000, so each byte becomes exactly one UTF-16 unit.
  for (char c : ansi) out += static_cast<char16_t>(AnsiToCodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf16ToAnsi(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    // Only a high surrogate followed by a low one combines. For example, D83D DE00 gives 0x10000 +
    // (0x3D<<10) + 0x200 = 0x1F600, and the pair becomes one '?'. A lone surrogate stays a code
    // point of its own and also becomes '?'.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[++i] - 0xDC00);
    }
    const int ansi = CodePointToAnsi(cp);
    out += ansi < 0 ? kUnmappable : static_cast<char>(ansi);
  }
  return out;
}

std::string AnsiToOem(std::string_view ansi) {
  std::string oem;
  oem.reserve(ansi.size());
  // Opened once per call. If opening fails, every byte keeps its 1252 value.
  IconvConversion toOem("IBM437", "UTF-8");
  for (char c : ansi) {
    const auto byte = static_cast<unsigned char>(c);
    std::string converted;
    // ASCII bytes skip iconv and are copied as they are.
    if (byte >= 0x80 && toOem.IsOpen()) {
      std::string utf8;
      AppendUtf8(utf8, AnsiToCodePoint(byte));
      converted = toOem.Character(utf8);
    }
    // Outside ASCII only one byte outside ASCII will do; else the 1252 byte stays.
    const bool oneHighByte = converted.size() == 1 && (static_cast<unsigned char>(converted[0]) & 0x80) != 0;
    oem += oneHighByte ? converted[0] : c;
  }
  return oem;
}

std::u16string OemToUtf16(std::string_view oem) {
  // The upper half once, from iconv's table of 437; U+FFFD where it has none.
  static const std::array<char16_t, 128> kUpperHalf = [] {
    // Filled on the first call only, as a function-local static. If iconv cannot open, all 128
    // entries become U+FFFD.
    std::array<char16_t, 128> table{};
    IconvConversion fromOem("UTF-8", "IBM437");
    for (std::size_t k = 0; k < table.size(); ++k) {
      const std::string utf8 = fromOem.IsOpen() ? fromOem.Character(std::string(1, static_cast<char>(0x80 + k)))
                                                : std::string();
      std::size_t at = 0;
      const char32_t cp = utf8.empty() ? 0xFFFD : DecodeUtf8(utf8, at);
      // A code point that needs a surrogate pair cannot fit in one unit, so it is stored as U+FFFD
      // as well.
      table[k] = cp < 0x10000 ? static_cast<char16_t>(cp) : u'\uFFFD';
    }
    return table;
  }();
  std::u16string out;
  out.reserve(oem.size());
  for (char c : oem) {
    const auto byte = static_cast<unsigned char>(c);
    out += byte < 0x80 ? static_cast<char16_t>(byte) : kUpperHalf[byte - 0x80];
  }
  return out;
}

bool Utf8ToUtf16(std::string_view utf8, std::u16string& utf16) {
  bool wellFormed = true;
  utf16.clear();
  // There is at most one unit per input byte, because a surrogate pair takes four bytes of UTF-8.
  utf16.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      utf16 += static_cast<char16_t>(lead);
      ++i;
      continue;
    }
    // The well-formed sequences of Unicode's table: the second byte's range
    // depends on the lead, which rules out overlong forms, surrogates and
    // anything past U+10FFFF.
    int extra = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t cp = 0;
    // Leads C0, C1, F5..FF and bare continuation bytes leave extra at 0. complete is then false,
    // and that one byte becomes U+FFFD.
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      cp = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      cp = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    std::size_t next = i + 1;
    bool complete = extra > 0;
    for (int k = 0; k < extra; ++k, ++next) {
      const unsigned char byte = next < utf8.size() ? static_cast<unsigned char>(utf8[next]) : 0;
      if (next >= utf8.size() || byte < (k == 0 ? low : 0x80) || byte > (k == 0 ? high : 0xBF)) {
        complete = false;
        break;
      }
      cp = (cp << 6) | (byte & 0x3F);
    }
    // next stops at the first byte that fails, so an ill-formed sequence consumes its longest
    // valid start. E2 82 at the end of input gives one U+FFFD for both bytes. E0 80 gives one
    // U+FFFD for E0 alone, because 0x80 is below its low of 0xA0, and then another for the 0x80.
    i = next;
    if (!complete) {
      utf16 += u'\uFFFD';
      wellFormed = false;
    } else if (cp < 0x10000) {
      utf16 += static_cast<char16_t>(cp);
    } else {
      // For example, 0x1F600 minus 0x10000 is 0xF600. 0xF600>>10 = 0x3D gives D83D, and
      // 0xF600&0x3FF = 0x200 gives DE00.
      utf16 += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      utf16 += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  return wellFormed;
}

char AnsiToUpper(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
  // Bytes 0xE0..0xFE sit 32 above their capitals, with 0xF7 left out. Byte 0xDF has no capital
  // here and stays as it is.
  if ((u >= 0xE0 && u <= 0xFE && u != 0xF7)) return static_cast<char>(u - 32);
  if (u == 0x9A || u == 0x9C || u == 0x9E) return static_cast<char>(u - 16);  // š œ ž
  if (u == 0xFF) return static_cast<char>(0x9F);                               // ÿ
  return c;
}

char AnsiToLower(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
  // Mirrors AnsiToUpper: 0xC0..0xDE move up by 32, with 0xD7 left out.
  if ((u >= 0xC0 && u <= 0xDE && u != 0xD7)) return static_cast<char>(u + 32);
  if (u == 0x8A || u == 0x8C || u == 0x8E) return static_cast<char>(u + 16);
  if (u == 0x9F) return static_cast<char>(0xFF);
  return c;
}

bool AnsiEqualsIgnoreCase(std::string_view a, std::string_view b) {
  // Case mapping never changes length, so texts of different sizes can never match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AnsiToUpper(a[i]) != AnsiToUpper(b[i])) return false;
  return true;
}

}  // namespace win32

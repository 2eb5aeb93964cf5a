// The character calls the class library and the program use where Windows
// offers them: case in the ANSI code page (1252) and the OEM conversion (437),
// each over exactly the length given, NULs included.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/win32.h"

namespace {

// One case-mapping check: text is the input, upper is what CharUpperBuffA must leave in it, and
// lower is what CharLowerBuffA must leave when it starts from upper. Bytes past length are
// expected untouched in both directions.
struct CaseRow {
  const char* name;
  std::string text;
  DWORD length;  // what the call is given; the rest of text stays as it is
  std::string upper;
  std::string lower;
};

// Rows cover a whole buffer, a NUL inside it, a length shorter than the text and a zero length, so
// both calls are held to mapping exactly length bytes, no fewer and no more.
const CaseRow kCaseRows[] = {
    {"ASCII letters, digits and signs", "Kestu-Setup 2.EXE", 17, "KESTU-SETUP 2.EXE", "kestu-setup 2.exe"},
    {"1252 letters", "\xE9\xC9\xFC\xDC\xF1\xD1", 6, "\xC9\xC9\xDC\xDC\xD1\xD1", "\xE9\xE9\xFC\xFC\xF1\xF1"},
    {"1252 letters from 0x80 to 0x9F and their pairs", "\x8A\x9A\x8C\x9C\x8E\x9E\x9F\xFF", 8,
     "\x8A\x8A\x8C\x8C\x8E\x8E\x9F\x9F", "\x9A\x9A\x9C\x9C\x9E\x9E\xFF\xFF"},
    {"signs without case: multiplication, division, sharp s", "\xD7\xF7\xDF", 3, "\xD7\xF7\xDF", "\xD7\xF7\xDF"},
    {"the euro sign has no case", "\x80" "a", 2, "\x80" "A", "\x80" "a"},
    {"past a NUL, up to the length", std::string("a\0b", 3), 3, std::string("A\0B", 3), std::string("a\0b", 3)},
    {"nothing past the length", "abc", 2, "ABc", "abc"},
    {"an empty buffer", "", 0, "", ""},
};

// Lowercasing starts from row.upper, not from row.text. So the expected result joins the first
// length bytes of row.lower with the untouched tail of row.upper. For "abc" with length 2, upper
// gives "ABc". Lowering that over 2 bytes gives "abc", which equals "ab" plus "c".
TEST(CharCallsTest, CharUpperBuffAndCharLowerBuffMapTheLengthGivenAndCountIt) {
  for (const auto& row : kCaseRows) {
    SCOPED_TRACE(row.name);
    std::string upper = row.text;
    EXPECT_EQ(CharUpperBuffA(upper.data(), row.length), row.length);
    EXPECT_EQ(upper, row.upper);
    std::string lower = row.upper;
    EXPECT_EQ(CharLowerBuffA(lower.data(), row.length), row.length);
    EXPECT_EQ(lower, row.lower.substr(0, row.length) + row.upper.substr(row.length));
  }
}

// A null buffer with a zero length does nothing and leaves the last error alone. A null buffer
// with a nonzero length returns 0 and sets ERROR_INVALID_PARAMETER. The error is reset before the
// second nonzero call, so each call's code is checked on its own.
TEST(CharCallsTest, CaseCallsWithoutABufferProcessNothing) {
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(CharUpperBuffA(nullptr, 0), 0u);
  EXPECT_EQ(CharLowerBuffA(nullptr, 0), 0u);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(CharUpperBuffA(nullptr, 4), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(CharLowerBuffA(nullptr, 4), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(CharCallsTest, CharToOemBuffConvertsTheLengthGivenIntoCodePage437) {
  struct Row {
    const char* name;
    std::string text;
    DWORD length;
    std::string oem;
  } rows[] = {
      {"ASCII stays", "C:\\Kestu\\merge", 14, "C:\\Kestu\\merge"},
      {"1252 letters take their 437 bytes", "\xE9\xC9\xFC\xF1\xDF", 5, "\x82\x90\x81\xA4\xE1"},
      {"the euro sign, which 437 lacks, keeps its 1252 byte", "\x80", 1, "\x80"},
      {"past a NUL, up to the length", std::string("\xE9\0\xE9", 3), 3, std::string("\x82\0\x82", 3)},
      {"nothing past the length", "\xE9\xE9", 1, "\x82\xE9"},
      {"an empty buffer", "", 0, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string converted = row.text;  // the rest keeps what the destination held
    SetLastError(ERROR_SUCCESS);
    EXPECT_TRUE(CharToOemBuffA(row.text.data(), converted.data(), row.length));
    EXPECT_EQ(converted, row.oem);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // The same conversion is also run with source and destination as one buffer, and it must give
    // the same bytes, so in-place use is part of the contract.
    std::string inPlace = row.text;
    EXPECT_TRUE(CharToOemBuffA(inPlace.data(), inPlace.data(), row.length));
    EXPECT_EQ(inPlace, row.oem);
  }
}

// Either null pointer fails with ERROR_INVALID_PARAMETER. The final check shows the no-source case
// did not touch the destination buffer.
TEST(CharCallsTest, CharToOemBuffWithoutABufferFails) {
  char buffer[4] = "abc";
  for (const auto& [name, source, destination] :
       {std::tuple{"no source", static_cast<const char*>(nullptr), buffer},
        std::tuple{"no destination", static_cast<const char*>("abc"), static_cast<char*>(nullptr)}}) {
    SCOPED_TRACE(name);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(CharToOemBuffA(source, destination, 3));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_STREQ(buffer, "abc");
}

// Sizes 20 and 19 bracket the message. "Access is denied.\r\n" is 19 characters, so a size of 20
// leaves room for the NUL and a size of 19 fails with ERROR_INSUFFICIENT_BUFFER. No row's size
// exceeds the 64-byte buffer.
TEST(CharCallsTest, FormatMessageGivesTheSystemsTextWithItsLineEndOrFails) {
  struct Row {
    const char* name;
    DWORD flags;
    DWORD code;
    DWORD size;
    std::string text;  // where it succeeds
    DWORD error;       // where it fails
  } rows[] = {
      {"a known code", FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, ERROR_ACCESS_DENIED, 64,
       "Access is denied.\r\n", ERROR_SUCCESS},
      {"a buffer with just room for the terminator", FORMAT_MESSAGE_FROM_SYSTEM, ERROR_ACCESS_DENIED, 20,
       "Access is denied.\r\n", ERROR_SUCCESS},
      {"a buffer one short", FORMAT_MESSAGE_FROM_SYSTEM, ERROR_ACCESS_DENIED, 19, "", ERROR_INSUFFICIENT_BUFFER},
      {"a code with no message", FORMAT_MESSAGE_FROM_SYSTEM, 0xDEAD, 64, "", 317},
      {"without the system as the source", FORMAT_MESSAGE_IGNORE_INSERTS, ERROR_ACCESS_DENIED, 64, "",
       ERROR_INVALID_PARAMETER},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    char buffer[64] = {};
    SetLastError(ERROR_SUCCESS);
    const DWORD length = FormatMessageA(row.flags, nullptr, row.code, 0, buffer, row.size, nullptr);
    // Failing rows must return 0 and set the row's code; their buffer contents are not checked.
    if (row.error != ERROR_SUCCESS) {
      EXPECT_EQ(length, 0u);
      EXPECT_EQ(GetLastError(), row.error);
      continue;
    }
    // The length leaves out the terminating NUL.
    EXPECT_EQ(length, row.text.size());
    EXPECT_EQ(std::string(buffer), row.text);
  }
}

}  // namespace

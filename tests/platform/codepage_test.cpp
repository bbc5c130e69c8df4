#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>

namespace trelmox::platform {
namespace {

WideString Wide(std::initializer_list<char16_t> units) { return WideString(units); }

std::string RoundTrip(const std::string& narrow) {
  WideString wide;
  EXPECT_TRUE(AnsiToWide(narrow, &wide));
  std::string back;
  EXPECT_TRUE(WideToAnsi(wide, &back));
  return back;
}

std::string Hex(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
    out += ' ';
  }
  return out;
}

struct DecodeCase {
  const char* name;
  std::string narrow;
  WideString wide;
};

TEST(Codepage, DecodesWellFormedAndEscapesEverythingElse) {
  const DecodeCase cases[] = {
      {"empty", "", Wide({})},
      {"ascii with NUL", std::string("a\0~", 3), Wide({u'a', 0, u'~'})},
      {"two bytes", "\xC3\xA9", Wide({0x00E9})},
      {"smallest two bytes", "\xC2\x80", Wide({0x0080})},
      {"three bytes", "\xE2\x82\xAC", Wide({0x20AC})},
      {"smallest three bytes", "\xE0\xA0\x80", Wide({0x0800})},
      {"just below surrogates", "\xED\x9F\xBF", Wide({0xD7FF})},
      {"just above surrogates", "\xEE\x80\x80", Wide({0xE000})},
      {"replacement character itself", "\xEF\xBF\xBD", Wide({0xFFFD})},
      {"four bytes", "\xF0\x9F\x98\x80", Wide({0xD83D, 0xDE00})},
      {"smallest four bytes", "\xF0\x90\x80\x80", Wide({0xD800, 0xDC00})},
      {"largest code point", "\xF4\x8F\xBF\xBF", Wide({0xDBFF, 0xDFFF})},
      {"overlong two bytes", "\xC0\xAF", Wide({0xDCC0, 0xDCAF})},
      {"overlong two bytes C1", "\xC1\xBF", Wide({0xDCC1, 0xDCBF})},
      {"overlong three bytes", "\xE0\x9F\xBF", Wide({0xDCE0, 0xDC9F, 0xDCBF})},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", Wide({0xDCF0, 0xDC8F, 0xDCBF, 0xDCBF})},
      {"encoded high surrogate", "\xED\xA0\x80", Wide({0xDCED, 0xDCA0, 0xDC80})},
      {"encoded low surrogate", "\xED\xBF\xBF", Wide({0xDCED, 0xDCBF, 0xDCBF})},
      {"above U+10FFFF", "\xF4\x90\x80\x80", Wide({0xDCF4, 0xDC90, 0xDC80, 0xDC80})},
      {"F5 never leads", "\xF5\x80\x80\x80", Wide({0xDCF5, 0xDC80, 0xDC80, 0xDC80})},
      {"lone continuation", "\x80", Wide({0xDC80})},
      {"FF", "\xFF", Wide({0xDCFF})},
      {"cut off at the end", "\xF0\x9F\x98", Wide({0xDCF0, 0xDC9F, 0xDC98})},
      {"cut off by ascii", std::string("\xE2\x82") + "A", Wide({0xDCE2, 0xDC82, u'A'})},
      {"cut off by a new lead", "\xE2\xC3\xA9", Wide({0xDCE2, 0x00E9})},
      {"escape between characters", "a\xFF\xC3\xA9", Wide({u'a', 0xDCFF, 0x00E9})},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    WideString wide = u"stale";
    bool keptBytes = true;
    ASSERT_TRUE(AnsiToWide(c.narrow, &wide, &keptBytes));
    EXPECT_EQ(wide, c.wide);
    // Kept bytes are said exactly when an escape stands for one.
    const bool escapes = std::any_of(c.wide.begin(), c.wide.end(),
                                     [](WideChar unit) { return unit >= 0xDC80 && unit <= 0xDCFF; });
    EXPECT_EQ(keptBytes, escapes);
    std::string narrow = "stale";
    ASSERT_TRUE(WideToAnsi(wide, &narrow));
    EXPECT_EQ(Hex(narrow), Hex(c.narrow));
  }
}

struct EncodeCase {
  const char* name;
  WideString wide;
  std::string narrow;
};

// Here the ANSI code page is UTF-8: text that says it is UTF-8 converts the
// same way, escapes and all.
TEST(Codepage, Utf8ConvertsAsTheAnsiCodePage) {
  for (const std::string narrow : {"Jos\xC3\xA9 \xF0\x9F\x8E\xAC", "caf\xE9", ""}) {
    WideString ansi;
    WideString utf8 = u"stale";
    ASSERT_TRUE(AnsiToWide(narrow, &ansi));
    ASSERT_TRUE(Utf8ToWide(narrow, &utf8));
    EXPECT_EQ(utf8, ansi) << Hex(narrow);
  }
}

TEST(Codepage, EncodesUnpairedSurrogatesAsEscapesOrReplacement) {
  const EncodeCase cases[] = {
      {"lone high", Wide({0xD800}), "\xEF\xBF\xBD"},
      {"high at the end", Wide({u'a', 0xD83D}), "a\xEF\xBF\xBD"},
      {"lone low below the escapes", Wide({0xDC7F}), "\xEF\xBF\xBD"},
      {"lone low above the escapes", Wide({0xDD00}), "\xEF\xBF\xBD"},
      {"first escape", Wide({0xDC80}), "\x80"},
      {"last escape", Wide({0xDCFF}), "\xFF"},
      {"high then escape range is a pair", Wide({0xD83D, 0xDC80}), "\xF0\x9F\x92\x80"},
      {"reversed pair", Wide({0xDE00, 0xD83D}), "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"two highs then low", Wide({0xD800, 0xD83D, 0xDE00}), "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"BMP edge", Wide({0x07FF, 0x0800, 0xFFFF}), "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      // Escapes whose bytes would read back as a character: the lead is
      // replaced, the rest stay bytes that read back as escapes.
      {"escapes of e acute", Wide({u'a', 0xDCC3, 0xDCA9, u'b'}), "a\xEF\xBF\xBD\xA9" "b"},
      {"escapes of the euro sign", Wide({0xDCE2, 0xDC82, 0xDCAC}), "\xEF\xBF\xBD\x82\xAC"},
      {"escapes of an emoji", Wide({0xDCF0, 0xDC9F, 0xDC8E, 0xDCAC}), "\xEF\xBF\xBD\x9F\x8E\xAC"},
      {"escapes of two characters", Wide({0xDCC3, 0xDCA9, 0xDCC3, 0xDCA9}),
       "\xEF\xBF\xBD\xA9\xEF\xBF\xBD\xA9"},
      // Runs that are no character stay bytes.
      {"cut-off sequence", Wide({0xDCE2, 0xDC82, u'a'}), "\xE2\x82" "a"},
      {"overlong", Wide({0xDCC0, 0xDCAF}), "\xC0\xAF"},
      {"encoded surrogate", Wide({0xDCED, 0xDCA0, 0xDC80}), "\xED\xA0\x80"},
      {"lead before a character", Wide({0xDCC3, 0x00A9}), "\xC3\xC2\xA9"},
      {"lead before a replacement", Wide({0xDCC3, 0xD800}), "\xC3\xEF\xBF\xBD"},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string narrow;
    ASSERT_TRUE(WideToAnsi(c.wide, &narrow));
    EXPECT_EQ(Hex(narrow), Hex(c.narrow));
  }
}

// A name that holds a character and a name that holds the escapes of its
// bytes give two texts, and no pair of escapes reads back as a character:
// each comes back as itself or the lead as U+FFFD.
TEST(Codepage, EscapesNeverBecomeTheCharacterTheirBytesSpell) {
  std::string letter;
  std::string escapes;
  ASSERT_TRUE(WideToAnsi(Wide({u'\u00E9'}), &letter));
  ASSERT_TRUE(WideToAnsi(Wide({0xDCC3, 0xDCA9}), &escapes));
  EXPECT_EQ(Hex(letter), "C3 A9 ");
  EXPECT_NE(letter, escapes);
  for (char16_t first = 0xDC80; first <= 0xDCFF; ++first) {
    for (char16_t second = 0xDC80; second <= 0xDCFF; ++second) {
      const WideString name = Wide({first, second});
      std::string narrow;
      WideString back;
      ASSERT_TRUE(WideToAnsi(name, &narrow));
      ASSERT_TRUE(AnsiToWide(narrow, &back));
      const WideString replaced = Wide({0xFFFD, second});
      ASSERT_TRUE(back == name || back == replaced) << Hex(narrow);
    }
  }
}

// Encodes a code point the textbook way, independent of the code under test.
std::string Utf8Of(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

TEST(Codepage, EveryCodePointRoundTrips) {
  WideString wide;
  std::string narrow;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string utf8 = Utf8Of(cp);
    ASSERT_TRUE(AnsiToWide(utf8, &wide));
    const WideString expected =
        cp < 0x10000 ? WideString(1, static_cast<char16_t>(cp))
                     : Wide({static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)),
                             static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))});
    ASSERT_EQ(wide, expected) << std::hex << static_cast<unsigned>(cp);
    ASSERT_TRUE(WideToAnsi(wide, &narrow));
    ASSERT_EQ(narrow, utf8) << std::hex << static_cast<unsigned>(cp);
  }
}

TEST(Codepage, EveryTwoByteStringRoundTrips) {
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const std::string bytes = {static_cast<char>(first), static_cast<char>(second)};
      ASSERT_EQ(RoundTrip(bytes), bytes) << Hex(bytes);
    }
  }
}

// ASCII goes through in runs of several characters: a character that is not
// ASCII, at every place before, inside and after such runs, is converted
// exactly as it is alone.
TEST(Codepage, CharactersBetweenAsciiRunsConvertAsAlone) {
  const DecodeCase specials[] = {
      {"two-byte", "\xC3\xA9", Wide({0xE9})},
      {"escaped byte", "\xFF", Wide({0xDCFF})},
      {"four-byte", "\xF0\x9F\x8E\xAC", Wide({0xD83C, 0xDFAC})},
      {"first non-ASCII", "\xC2\x80", Wide({0x80})},
      // Units whose low byte looks like ASCII.
      {"U+0141", "\xC5\x81", Wide({0x141})},
      {"U+4E00", "\xE4\xB8\x80", Wide({0x4E00})},
  };
  for (const DecodeCase& special : specials) {
    for (std::size_t before = 0; before <= 40; ++before) {
      for (std::size_t after = 0; after <= 40; after += 3) {
        const std::string head(before, '\x7F');
        const std::string tail(after, 'a');
        const std::string narrow = head + special.narrow + tail;
        const WideString expected =
            WideString(before, 0x7F) + special.wide + WideString(after, u'a');
        WideString wide;
        ASSERT_TRUE(AnsiToWide(narrow, &wide));
        ASSERT_EQ(wide, expected) << special.name << " after " << before;
        std::string back;
        ASSERT_TRUE(WideToAnsi(wide, &back));
        ASSERT_EQ(back, narrow) << special.name << " after " << before;
      }
    }
  }
  // A lone surrogate that no escape stands for, anywhere in a run.
  for (std::size_t at = 0; at < 40; ++at) {
    WideString wide(40, u'b');
    wide[at] = 0xD800;
    std::string narrow;
    ASSERT_TRUE(WideToAnsi(wide, &narrow));
    EXPECT_EQ(narrow, std::string(at, 'b') + "\xEF\xBF\xBD" + std::string(39 - at, 'b')) << at;
  }
}

// The length of a terminated string is found four units a step: the
// terminator at every place of such steps, behind units with a zero byte.
TEST(Codepage, TerminatedStringsConvertUpToTheirNul) {
  for (std::size_t length = 0; length <= 13; ++length) {
    WideString text(length, static_cast<char16_t>(0x0100));
    if (length > 0) text[length - 1] = 0x00E9;
    const WideString padded = text + WideString(1, 0) + WideString(4, u'x');
    EXPECT_EQ(WideLength(padded.c_str()), length);
    std::string fromTerminated;
    std::string fromView;
    ASSERT_TRUE(WideToAnsi(WideStringView(padded.c_str(), WideLength(padded.c_str())),
                           &fromTerminated));
    ASSERT_TRUE(WideToAnsi(WideStringView(text), &fromView));
    EXPECT_EQ(fromTerminated, fromView) << length;
  }
}

// The vector path reads whole aligned blocks: the terminator at every place
// of such a block, from every start within one, behind units that hold a
// zero byte (either one), and with units that are not zero after it.
TEST(Codepage, WideLengthFindsTheTerminatorFromEveryAlignment) {
  const WideChar fillers[] = {0x0100, 0x0001, 0xFF00, 0x8000, u'a'};
  alignas(16) WideChar buffer[96];
  for (std::size_t start = 0; start < 8; ++start) {
    for (std::size_t length = 0; length <= 70; ++length) {
      for (std::size_t i = 0; i < std::size(buffer); ++i) buffer[i] = fillers[i % std::size(fillers)];
      buffer[start + length] = 0;
      const WideChar* text = buffer + start;
      EXPECT_EQ(WideLength(text), length) << start << " " << length;
      EXPECT_EQ(WideLengthByUnits(text), length) << start << " " << length;
    }
  }
}

TEST(Codepage, RandomByteStringsRoundTrip) {
  std::mt19937 random(20240611);
  // Bytes drawn mostly from the ranges where UTF-8 is decided: leads,
  // continuations and the edges of both.
  const unsigned char interesting[] = {0x00, 0x2E, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F,
                                       0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xED,
                                       0xEE, 0xEF, 0xF0, 0xF4, 0xF5, 0xFE, 0xFF};
  std::uniform_int_distribution<int> length(0, 48);  // past a block of sixteen
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::uniform_int_distribution<std::size_t> pick(0, sizeof interesting - 1);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    const int size = length(random);
    for (int i = 0; i < size; ++i) {
      const int byte = (random() & 1) ? interesting[pick(random)] : any_byte(random);
      bytes += static_cast<char>(byte);
    }
    ASSERT_EQ(RoundTrip(bytes), bytes) << Hex(bytes);
  }
}

// The ANSI code page here is UTF-8 with escapes: a name comes back unchanged
// unless it holds an unpaired surrogate that is not an escape.
TEST(Codepage, AnsiKeepsEveryNameButStraySurrogates) {
  const struct {
    const char* name;
    WideString wide;
    bool kept;
  } cases[] = {
      {"letters and an emoji", Wide({u'\u52D5', u'\u0101', 0xD83C, 0xDFAC}), true},
      {"escapes of bytes that are not UTF-8", Wide({u'a', 0xDC80, 0xDCFF}), true},
      {"escapes of bytes that are UTF-8", Wide({u'a', 0xDCC3, 0xDCA9}), false},
      {"a high surrogate alone", Wide({u'a', 0xD800}), false},
      {"a low surrogate below the escapes", Wide({0xDC7F}), false},
  };
  EXPECT_TRUE(AnsiCodePageIsUtf8());
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiKeepsName(c.wide), c.kept) << c.name;
  }
}

}  // namespace
}  // namespace trelmox::platform

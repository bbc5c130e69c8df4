#include "playlist/vorn_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "playlist/entry_blocks.h"
#include "playlist/store_results.h"
#include "test_entries.h"

namespace trelmox {
namespace {

using testing::AppendEntry;
using testing::DecodeBytes;
using testing::EncodeToBytes;
using testing::PatternItem;
using testing::PutU32;
using testing::SameRecord;
using testing::WithChecksum;

std::vector<std::uint8_t> Hex(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  std::string digits;
  for (const char c : text) {
    if (c != ' ') digits.push_back(c);
  }
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// The verdict of the whole file's checks, fed `bytes` in pieces of `piece` bytes.
HRESULT CheckInPieces(const std::vector<std::uint8_t>& bytes, std::size_t piece) {
  std::uint32_t count = 0;
  return testing::CheckFile(bytes, piece, &count);
}

// The walk's verdict on `bytes` fed in pieces of `piece` bytes after the
// header; kNotPlaylist stands for a header that CheckHeader refuses.
HRESULT WalkInPieces(const std::vector<std::uint8_t>& bytes, std::size_t piece) {
  std::uint32_t count = 0;
  const std::size_t headerBytes = std::min(bytes.size(), vorn::kHeaderSize);
  if (vorn::CheckHeader({bytes.data(), headerBytes}, bytes.size(), &count) != S_OK) {
    return store_result::kNotPlaylist;
  }
  vorn::LayoutWalk walk(bytes.data(), bytes.size(), count);
  for (std::size_t at = vorn::kHeaderSize; at < bytes.size(); at += piece)
    walk.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
  return walk.Finish();
}

// Two entries, every field distinct, pinned byte by byte.
std::vector<std::uint8_t> GoldenFile() {
  return Hex(
      "54524d58564f524e"  // "TRMXVORN"
      "01000000"          // version 1
      "02000000"          // 2 entries
      // entry 1, record: bytes 0..55 are the component's, as given
      "00010203040506070809 0a0b0c0d0e0f1011121314 15161718191a1b1c1d1e1f"
      "20212223242526272829 2a2b2c2d2e2f3031323334 353637"
      "00000000"             // 56: the pointer slot, always zero
      "00000000"             // 60: the component's (zero here)
      "03000000"             // 64: loops 3
      "ffffffff"             // 68: volume -1
      "a0a1a2a3a4a5a6a7"     // 72: the component's
      "0000403f"             // 80: scale 0.75f
      "0000c03f"             // 84: speed 1.5f
      "01 00 01 00"          // 88: screenRelative, keepAspect, bounce, monitorStyle
      "deadbeef"             // 92: the component's
      "04000000"             // name length 4 units
      "4100 ac20 3dd8 00de"  // "A", U+20AC, U+1F600 as a surrogate pair
      // entry 2, record: zero but loops 0x12345678 and speed -2.0f
      "00000000000000000000000000000000 00000000000000000000000000000000"
      "00000000000000000000000000000000 00000000000000000000000000000000"
      "78563412 00000000 0000000000000000 00000000 000000c0 00000000 00000000"
      "00000000"    // empty name
      "c90686a1");  // CRC-32 of all the bytes above
}

WideString GoldenFirstName() { return WideString(WIDE("A\u20AC\U0001F600")); }

TEST(VornFormatTest, EncodesTheGoldenBytes) {
  WideString name = GoldenFirstName();
  PlaylistItem first;
  std::memset(&first, 0, sizeof first);
  for (std::uint8_t i = 0; i < 56; ++i) first.reserved0[i] = i;
  first.fileName = name.data();  // a live pointer: the file must not show it
  first.loops = 3;
  first.volume = -1;
  for (std::uint8_t i = 0; i < 8; ++i) first.reserved72[i] = static_cast<std::uint8_t>(0xA0 + i);
  first.scale = 0.75f;
  first.speed = 1.5f;
  first.screenRelative = 1;
  first.bounce = 1;
  const std::uint8_t tail[4] = {0xDE, 0xAD, 0xBE, 0xEF};
  std::memcpy(first.reserved92, tail, 4);

  PlaylistItem second;
  std::memset(&second, 0, sizeof second);
  second.loops = 0x12345678;
  second.speed = -2.0f;

  EntryBlocks entries;
  AppendEntry(&entries, first, name);
  AppendEntry(&entries, second, WIDE(""));
  EXPECT_EQ(EncodeToBytes(entries), GoldenFile());
}

TEST(VornFormatTest, DecodesTheGoldenBytes) {
  EntryBlocks entries;
  ASSERT_EQ(DecodeBytes(GoldenFile(), &entries), S_OK);
  ASSERT_EQ(entries.count(), 2u);

  const std::uint8_t* entry = entries.Current();
  ASSERT_NE(entry, nullptr);
  PlaylistItem item;
  vorn::DecodeRecord(entry, &item);
  EXPECT_EQ(item.fileName, nullptr);
  EXPECT_EQ(item.reserved0[55], 55);
  EXPECT_EQ(item.loops, 3);
  EXPECT_EQ(item.volume, -1);
  EXPECT_EQ(item.reserved72[7], 0xA7);
  EXPECT_EQ(item.scale, 0.75f);
  EXPECT_EQ(item.speed, 1.5f);
  EXPECT_EQ(item.screenRelative, 1);
  EXPECT_EQ(item.keepAspect, 0);
  EXPECT_EQ(item.bounce, 1);
  EXPECT_EQ(item.monitorStyle, 0);
  EXPECT_EQ(item.reserved92[3], 0xEF);
  ASSERT_EQ(vorn::StoredNameLength(entry), 4u);
  WideString name(4, WIDE('?'));
  vorn::DecodeEntry(entry, name.data(), &item);
  EXPECT_EQ(name, GoldenFirstName());
  EXPECT_EQ(item.fileName, name.data());

  ASSERT_TRUE(entries.MoveNext());
  vorn::DecodeRecord(entries.Current(), &item);
  EXPECT_EQ(item.loops, 0x12345678);
  EXPECT_EQ(item.speed, -2.0f);
  EXPECT_EQ(vorn::StoredNameLength(entries.Current()), 0u);
  ASSERT_TRUE(entries.MoveNext());
  EXPECT_EQ(entries.Current(), nullptr);
}

TEST(VornFormatTest, RoundTripKeepsEveryRecordByteAndName) {
  const WideString names[] = {
      WIDE(""), WIDE("plain.avi"), WIDE("C:\\Videos\\\u00DCn\u00EFc\u00F8d\u00E9 \u2713.mkv"),
      WIDE("\U0001F600\U0001F3AC pairs"),
      // Lone surrogates: how undecodable bytes of a file name travel.
      WideString{static_cast<WideChar>(0xDC80), static_cast<WideChar>(0xDCFF), WIDE('x'),
                 static_cast<WideChar>(0xD800)},
      WideString(70000, WIDE('\uFFFF')),  // longer than a block's usual free space
  };
  std::vector<PlaylistItem> items;
  EntryBlocks entries;
  for (std::size_t i = 0; i < std::size(names); ++i) {
    PlaylistItem item = PatternItem(static_cast<std::uint8_t>(i));
    if (i == 1) item.scale = std::bit_cast<float>(0x7FC01234u);  // a NaN with a payload
    if (i == 2) item.speed = std::bit_cast<float>(0xFFC00001u);  // a negative NaN
    items.push_back(item);
    AppendEntry(&entries, item, names[i]);
  }

  EntryBlocks decoded;
  ASSERT_EQ(DecodeBytes(EncodeToBytes(entries), &decoded), S_OK);
  ASSERT_EQ(decoded.count(), items.size());
  for (std::size_t i = 0; i < items.size(); ++i, decoded.MoveNext()) {
    const std::uint8_t* entry = decoded.Current();
    ASSERT_NE(entry, nullptr);
    PlaylistItem item;
    WideString name(vorn::StoredNameLength(entry), WIDE('?'));
    vorn::DecodeEntry(entry, name.data(), &item);
    EXPECT_TRUE(SameRecord(item, items[i])) << "entry " << i;
    EXPECT_TRUE(name == names[i]) << "entry " << i;
  }
}

// A 32-bit build keeps the component's bytes 60..63 in the record; a 64-bit
// build cannot show them (the pointer covers them) but must keep them.
TEST(VornFormatTest, BytesSixtyToSixtyThreeTravelBetweenBuilds) {
  std::vector<std::uint8_t> file = GoldenFile();
  const std::size_t firstRecord = vorn::kHeaderSize;
  const std::uint8_t component[4] = {0x11, 0x22, 0x33, 0x44};
  std::memcpy(file.data() + firstRecord + 60, component, 4);
  file = WithChecksum(file);

  EntryBlocks entries;
  ASSERT_EQ(DecodeBytes(file, &entries), S_OK);
  EXPECT_EQ(EncodeToBytes(entries), file);
#if UINTPTR_MAX == 0xFFFFFFFFu
  PlaylistItem item;
  vorn::DecodeRecord(entries.Current(), &item);
  EXPECT_EQ(std::memcmp(item.reserved60, component, 4), 0);
#endif
}

TEST(VornFormatTest, EmptyPlaylistIsHeaderAndChecksum) {
  EntryBlocks empty;
  const std::vector<std::uint8_t> bytes = EncodeToBytes(empty);
  ASSERT_EQ(bytes.size(), 20u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 16),
            Hex("54524d58564f524e 01000000 00000000"));
  EntryBlocks decoded;
  EXPECT_EQ(DecodeBytes(bytes, &decoded), S_OK);
  EXPECT_EQ(decoded.count(), 0u);
}

TEST(VornFormatTest, EveryTruncationIsRejected) {
  const std::vector<std::uint8_t> file = GoldenFile();
  for (std::size_t length = 0; length < file.size(); ++length) {
    EntryBlocks entries;
    const std::vector<std::uint8_t> prefix(file.begin(),
                                           file.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_NE(DecodeBytes(prefix, &entries), S_OK) << "length " << length;
    EXPECT_EQ(entries.count(), 0u);
  }
}

TEST(VornFormatTest, EverySingleBitFlipIsRejected) {
  const std::vector<std::uint8_t> file = GoldenFile();
  for (std::size_t bit = 0; bit < file.size() * 8; ++bit) {
    std::vector<std::uint8_t> flipped = file;
    flipped[bit / 8] = static_cast<std::uint8_t>(flipped[bit / 8] ^ (1u << (bit % 8)));
    EntryBlocks entries;
    EXPECT_NE(DecodeBytes(flipped, &entries), S_OK) << "bit " << bit;
  }
}

TEST(VornFormatTest, MalformedFilesAreRejectedForTheirReason) {
  const std::vector<std::uint8_t> golden = GoldenFile();
  constexpr std::size_t kCount = 12;
  constexpr std::size_t kFirst = vorn::kHeaderSize;
  constexpr std::size_t kFirstNameLength = kFirst + vorn::kRecordSize;
  constexpr std::size_t kSecondNameLength = kFirstNameLength + 4 + 8 + vorn::kRecordSize;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    HRESULT expected;
  };
  auto edited = [&](auto&& edit) {
    std::vector<std::uint8_t> bytes = golden;
    edit(bytes);
    return WithChecksum(bytes);  // so that the check behind the checksum is reached
  };
  std::vector<std::uint8_t> trailing = golden;
  trailing.push_back(0);
  std::vector<std::uint8_t> badChecksum = golden;
  badChecksum.back() ^= 0x80;
  const Case cases[] = {
      {"empty", {}, store_result::kEmpty},
      {"other magic", edited([](auto& b) { b[0] = 'X'; }), store_result::kNotPlaylist},
      {"text file", Hex("46696c652c4c6f6f70732c53697a652c"), store_result::kNotPlaylist},
      {"version 2", edited([](auto& b) { PutU32(&b, 8, 2); }), store_result::kOtherVersion},
      {"version 0", edited([](auto& b) { PutU32(&b, 8, 0); }), store_result::kOtherVersion},
      {"trailing byte", trailing, store_result::kTrailingBytes},
      {"trailing byte, checksum fixed", WithChecksum(trailing), store_result::kTrailingBytes},
      {"count one short", edited([](auto& b) { PutU32(&b, kCount, 1); }),
       store_result::kTrailingBytes},
      {"count one over", edited([](auto& b) { PutU32(&b, kCount, 3); }), store_result::kCutShort},
      {"count huge", edited([](auto& b) { PutU32(&b, kCount, 0xFFFFFFFFu); }),
       store_result::kCutShort},
      {"last name one unit longer", edited([](auto& b) { PutU32(&b, kSecondNameLength, 1); }),
       store_result::kCutShort},
      {"first name one unit past the end",
       edited([](auto& b) { PutU32(&b, kFirstNameLength, 4 + 50 + 1); }), store_result::kCutShort},
      {"name length huge", edited([](auto& b) { PutU32(&b, kFirstNameLength, 0x80000000u); }),
       store_result::kCutShort},
      {"name length all ones", edited([](auto& b) { PutU32(&b, kFirstNameLength, 0xFFFFFFFFu); }),
       store_result::kCutShort},
      {"pointer slot set", edited([](auto& b) { b[kFirst + 57] = 1; }),
       store_result::kBadPointerSlot},
      {"NUL in name", edited([](auto& b) {
         b[kFirstNameLength + 6] = 0;
         b[kFirstNameLength + 7] = 0;
       }),
       store_result::kNulInName},
      {"checksum", badChecksum, store_result::kChecksumMismatch},
  };
  for (const Case& c : cases) {
    EntryBlocks entries;
    EXPECT_EQ(DecodeBytes(c.bytes, &entries), c.expected) << c.what;
    EXPECT_EQ(entries.count(), 0u) << c.what;
    EXPECT_EQ(CheckInPieces(c.bytes, 1), c.expected) << c.what;
    EXPECT_EQ(CheckInPieces(c.bytes, 7), c.expected) << c.what;
    // The walk that reads a file through a small window gives the same
    // verdict, whatever its pieces cut (name units and the checksum too).
    if (WalkInPieces(c.bytes, 1) == store_result::kNotPlaylist) continue;
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{100},
                                    std::size_t{101}, c.bytes.size()}) {
      EXPECT_EQ(WalkInPieces(c.bytes, piece), c.expected) << c.what << ", pieces of " << piece;
    }
  }
}

// Every cut of a well-formed file is refused by the walk: the walk never
// takes a file that ends inside an entry or its checksum for a whole one.
TEST(VornFormatTest, LayoutWalkAcceptsTheGoldenFileAndRefusesEveryCut) {
  const std::vector<std::uint8_t> golden = GoldenFile();
  for (std::size_t piece = 1; piece <= golden.size(); ++piece)
    EXPECT_EQ(WalkInPieces(golden, piece), S_OK) << piece;
  for (std::size_t cut = vorn::kHeaderSize; cut < golden.size(); ++cut) {
    // The header still claims the whole file's size.
    std::uint32_t count = 0;
    ASSERT_EQ(vorn::CheckHeader({golden.data(), vorn::kHeaderSize}, golden.size(), &count), S_OK);
    vorn::LayoutWalk walk(golden.data(), golden.size(), count);
    walk.Feed(golden.data() + vorn::kHeaderSize, cut - vorn::kHeaderSize);
    EXPECT_EQ(walk.Finish(), store_result::kCutShort) << "cut at " << cut;
  }
}

// Names are scanned several units at a time, the last few in the eight that
// end the name: a NUL unit is found at every place of names of every length
// up to two double vector steps, a single step, a word and a tail, and units
// with one zero byte (even in neighbouring units) are no NUL.
TEST(VornFormatTest, NulUnitIsFoundAnywhereAndHalfZeroUnitsAreNot) {
  const WideChar halfZero[] = {0x0100, 0x0041, 0x8000, 0x00FF, 0xFF00, 0x0001, 0x0080};
  for (std::size_t length = 1; length <= 35; ++length) {
    WideString name;
    for (std::size_t i = 0; i < length; ++i) name.push_back(halfZero[i % std::size(halfZero)]);
    EntryBlocks clean;
    AppendEntry(&clean, PatternItem(1), name);
    EntryBlocks decoded;
    EXPECT_EQ(DecodeBytes(EncodeToBytes(clean), &decoded), S_OK) << length;
    for (std::size_t at = 0; at < length; ++at) {
      WideString withNul = name;
      withNul[at] = 0;
      EntryBlocks entries;
      AppendEntry(&entries, PatternItem(1), withNul);
      EntryBlocks rejected;
      EXPECT_EQ(DecodeBytes(EncodeToBytes(entries), &rejected), store_result::kNulInName)
          << "length " << length << ", NUL at " << at;
    }
  }
}

// A count the file cannot hold is refused where the entries run out, which
// the walk tells in whole entries.
TEST(VornFormatTest, CountsTheFileCannotHoldAreFoundWhereTheEntriesRunOut) {
  std::vector<std::uint8_t> file = GoldenFile();
  std::uint32_t count = 0;
  for (const std::uint32_t claimed : {3u, 1000u, 0xFFFFFFFFu}) {
    PutU32(&file, 12, claimed);
    ASSERT_EQ(vorn::CheckHeader({file.data(), vorn::kHeaderSize}, file.size(), &count), S_OK);
    EXPECT_EQ(count, claimed);
    vorn::LayoutWalk walk(file.data(), file.size(), count);
    walk.Feed(file.data() + vorn::kHeaderSize, file.size() - vorn::kHeaderSize);
    EXPECT_EQ(walk.Finish(), store_result::kCutShort) << claimed;
    EXPECT_EQ(walk.entriesWhole(), 2u) << claimed;
  }
  std::uint8_t header[vorn::kHeaderSize];
  vorn::EncodeHeader(3, header);
  EXPECT_EQ(vorn::CheckHeader({header, 5}, 5, &count), store_result::kCutShort);
  EXPECT_EQ(vorn::CheckHeader({header, 16}, 19, &count), store_result::kCutShort);
}

TEST(VornFormatTest, EntrySizeRefusesNamesTheFileCannotCount) {
  std::size_t size = 0;
  ASSERT_TRUE(vorn::EntrySizeFor(0, &size));
  EXPECT_EQ(size, 100u);
  ASSERT_TRUE(vorn::EntrySizeFor(3, &size));
  EXPECT_EQ(size, 106u);
  if constexpr (sizeof(std::size_t) == 8) {
    EXPECT_TRUE(vorn::EntrySizeFor(0xFFFFFFFFu, &size));
    EXPECT_FALSE(vorn::EntrySizeFor(std::size_t{0xFFFFFFFFu} + 1, &size));
  } else {
    EXPECT_FALSE(vorn::EntrySizeFor(0x7FFFFFFFu, &size));
  }
}

}  // namespace
}  // namespace trelmox

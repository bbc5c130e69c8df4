#pragma once
// Builds and reads ".vorn" files through our store's own interface, so the
// conversion tests state playlists as plain values.

#include <cstdint>
#include <string>
#include <vector>

namespace trelmox::testing {

struct TestEntry {
  std::string name;  // narrow (UTF-8)
  std::int32_t loops = 1;
  std::int32_t volume = 100;
  float scale = 1.0f;
  float speed = 1.0f;
  std::uint8_t screenRelative = 1;
  std::uint8_t keepAspect = 1;
  std::uint8_t bounce = 0;
  std::uint8_t monitorStyle = 1;
  std::uint8_t reservedFill = 0;  // every reserved byte of the record

  bool operator==(const TestEntry&) const = default;
};

// Saves the entries as a playlist at `path`; fails the test on error.
void SavePlaylist(const std::string& path, const std::vector<TestEntry>& entries);

// Loads the playlist at `path`. `reservedFill` is set when every reserved
// byte of an entry holds the same value, and to 0xEE when they differ.
std::vector<TestEntry> LoadPlaylist(const std::string& path);

}  // namespace trelmox::testing

// The name conversions both conversions make once per entry, on names like
// a real playlist's: paths of plain ASCII, and paths with a few accented
// letters among them; the length of a name the store hands out; and the
// comparison of column words without regard to letter case.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/strings.h"

namespace {

std::vector<std::string> Names(bool accented) {
  const char* const words[] = {"Beach", "lecture", "holiday", "tape", "concert", "final"};
  const char* const letters[] = {"\xC3\xA9", "\xC3\x9F", "\xC3\xBC", "\xC3\xB1"};  // é ß ü ñ
  std::vector<std::string> names;
  for (std::size_t i = 0; i < 64; ++i) {
    std::string name = "/home/ana/Videos/";
    for (std::size_t w = 0; w < 3 + i % 5; ++w) {
      name += words[(i + w) % 6];
      if (accented && (i + w) % 2 == 0) name += letters[(i * 3 + w) % 4];
      name += w % 2 == 0 ? " " : "-";
    }
    name += ".mkv";
    names.push_back(name);
  }
  return names;
}

void BM_WideToAnsi(benchmark::State& state) {
  std::vector<WideString> wide;
  std::size_t bytes = 0;
  for (const std::string& name : Names(state.range(0) != 0)) {
    wide.emplace_back();
    trelmox::platform::AnsiToWide(name, &wide.back());
    bytes += name.size();
  }
  std::string narrow;
  for (auto _ : state) {
    for (const WideString& name : wide) {
      trelmox::platform::WideToAnsi(name, &narrow);
      benchmark::DoNotOptimize(narrow.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(wide.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_WideToAnsi)->Arg(0)->Arg(1)->ArgName("accented");

void BM_AnsiToWide(benchmark::State& state) {
  const std::vector<std::string> names = Names(state.range(0) != 0);
  std::size_t bytes = 0;
  for (const std::string& name : names) bytes += name.size();
  WideString wide;
  for (auto _ : state) {
    for (const std::string& name : names) {
      trelmox::platform::AnsiToWide(name, &wide);
      benchmark::DoNotOptimize(wide.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_AnsiToWide)->Arg(0)->Arg(1)->ArgName("accented");

void BM_WideLength(benchmark::State& state) {
  std::vector<WideString> wide;
  for (const std::string& name : Names(false)) {
    wide.emplace_back();
    trelmox::platform::AnsiToWide(name, &wide.back());
  }
  for (auto _ : state) {
    for (const WideString& name : wide) {
      benchmark::DoNotOptimize(trelmox::platform::WideLength(name.c_str()));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(wide.size()));
}
BENCHMARK(BM_WideLength);

// A file written by another program spells the column words its own way:
// each such word against every word of its column, as the row reader
// compares them, through EqualNoCase (arg 1) or byte at a time (arg 0), the
// comparison its word steps stand in for.
bool EqualNoCaseByBytes(const std::string& a, const std::string& b) {
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

void BM_EqualNoCase(benchmark::State& state) {
  const std::string column[] = {"Maximized",  "Full Screen", "3/4 Screen",     "1/2 Screen",
                                "1/4 Screen", "Original",    "Double Original"};
  const std::string spelt[] = {"maximized", "FULL SCREEN", "1/2 screen", "original",
                               "double original", "Desktop ", "yes"};
  const bool equal = state.range(0) != 0;
  for (auto _ : state) {
    for (const std::string& word : spelt) {
      for (const std::string& known : column) {
        benchmark::DoNotOptimize(equal ? trelmox::platform::EqualNoCase(word, known)
                                       : EqualNoCaseByBytes(word, known));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(spelt) * std::size(column)));
}
BENCHMARK(BM_EqualNoCase)->Arg(1)->Arg(0)->ArgName("word_at_a_time");

}  // namespace

// The text format's hot paths: the row writer, the row reader (quoted and
// plain rows, short and long names) and the speed text in both directions.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/text_files.h"
#include "text/read_csv_rows.h"
#include "text/csv_writer.h"
#include "text/speed_text.h"

namespace {

// Rows written or read in each timed iteration of the two row benchmarks; their item and byte
// counts are multiplied by it.
constexpr int kRows = 10000;

// Prefers /dev/shm when it is writable, so the read benchmark reads from memory-backed storage
// rather than disk; the process id keeps concurrent runs from sharing a file.
std::string ScratchPath(const char* name) {
  const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(folder) + "/trelmox-bench-" + std::to_string(getpid()) + "-" + name;
}

// Exactly `length` bytes: the 17-byte folder prefix, then "clip " repeated and cut, so 20 gives
// "/home/ana/Videos/cli". A length under 17 cuts into the prefix itself.
std::string Name(std::size_t length) {
  std::string name = "/home/ana/Videos/";
  while (name.size() < length) name += "clip ";
  name.resize(length);
  return name;
}

// Each iteration opens /dev/null, writes kRows rows and closes it, so opening and closing are
// timed along with the rows.
void BM_WriteCsvRow(benchmark::State& state) {
  const std::string name = Name(static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    trelmox::platform::Failure failure;
    std::unique_ptr<trelmox::platform::TextWriter> out;
    if (!trelmox::platform::OpenTextWriter("/dev/null", {trelmox::platform::os::FileKind::kOther},
                                           std::nullopt, &out, &failure)) {
      state.SkipWithError("cannot open /dev/null");
    }
    trelmox::CsvRow row{name, 0, trelmox::RowSize::Maximized, true, 80, trelmox::RowStyle::Monitor,
                        1.25f};
    std::string refusal;
    for (int i = 0; i < kRows; ++i) {
      row.loops = i;
      // Row sizes cycle through values 0 to 6 and styles through 0 and 1, so that every word of
      // the two columns is written.
      row.sizeMode = static_cast<trelmox::RowSize>(i % 7);
      row.style = static_cast<trelmox::RowStyle>(i & 1);
      trelmox::WriteCsvRow(*out, row, &refusal);
    }
    benchmark::DoNotOptimize(out->Close(&failure));
  }
  bytes = name.size() + 40;  // the row's other fields and its CR LF
  state.SetItemsProcessed(state.iterations() * kRows);
  state.SetBytesProcessed(state.iterations() * kRows * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_WriteCsvRow)->Arg(20)->Arg(120);

// Reads a file of kRows rows of the given shape and name length, as the
// import does (every line a row: the first is no header).
void BM_ReadCsvRow(benchmark::State& state) {
  // Arg 0 selects a quoted or plain name, arg 1 the name's length.
  const bool quoted = state.range(0) != 0;
  const std::string name = Name(static_cast<std::size_t>(state.range(1)));
  const std::string line = (quoted ? "\"" + name + "\"" : name) +
                           ",3,1/2 Screen,yes,80,Desktop,1.25\r\n";
  const std::string path = ScratchPath("read.csv");
  // The file is written once, before timing starts; each iteration then reopens it and reads it
  // whole.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  for (int i = 0; i < kRows; ++i) std::fwrite(line.data(), 1, line.size(), file);
  std::fclose(file);

  for (auto _ : state) {
    trelmox::platform::Failure failure;
    std::unique_ptr<trelmox::platform::TextReader> in;
    if (!trelmox::platform::OpenTextReader(path, &in, nullptr, &failure)) state.SkipWithError("cannot open");
    trelmox::RowsRead read;
    trelmox::ReadCsvRows(
        *in,
        [](const trelmox::CsvRow& row, const trelmox::RowOrigin&) {
          benchmark::DoNotOptimize(row.speed);
          return true;
        },
        &read);
    // A count other than kRows means the reader stopped early, which would make the timing
    // meaningless.
    if (read.rows != kRows) state.SkipWithError("rows went missing");
  }
  // Removed only after every iteration has read it.
  std::remove(path.c_str());
  state.SetItemsProcessed(state.iterations() * kRows);
  state.SetBytesProcessed(state.iterations() * kRows * static_cast<std::int64_t>(line.size()));
}
// Four runs: quoted and plain rows, each with names of 20 and 120 bytes.
BENCHMARK(BM_ReadCsvRow)->ArgsProduct({{1, 0}, {20, 120}})->ArgNames({"quoted", "name"});

void BM_FormatSpeed(benchmark::State& state) {
  // Includes a negative speed, 2^24 (where float stops holding every integer) and a very large
  // value, so formatting is timed beyond the common cases.
  const float speeds[] = {1.0f, 0.125f, 2.675f, 0.33f, 1234.5f, -0.75f, 16777216.0f, 3e20f};
  char text[trelmox::kMaxSpeedText];
  for (auto _ : state) {
    for (float speed : speeds) benchmark::DoNotOptimize(trelmox::FormatSpeed(speed, text));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(speeds)));
}
BENCHMARK(BM_FormatSpeed);

void BM_ParseSpeed(benchmark::State& state) {
  // Includes an exponent, many digits, 1e39 (above the largest float) and a value near the
  // smallest positive float.
  const std::string texts[] = {"1.00", "0.13", "2.67", "16777219", "1.5e2", "0.333333333333",
                               "1e39", "0.000000000000000000000000000000000000000000001"};
  float value = 0;
  // Receives where each parse ended; the benchmark never checks it.
  const char* stop = nullptr;
  for (auto _ : state) {
    for (const std::string& t : texts) {
      benchmark::DoNotOptimize(trelmox::ParseSpeed(t.data(), t.data() + t.size(), &value, &stop));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(texts)));
}
BENCHMARK(BM_ParseSpeed);

}  // namespace

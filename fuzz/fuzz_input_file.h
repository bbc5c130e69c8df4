#pragma once
// The fuzzers hand their input to code that reads files: each input is
// written to one scratch file per process, replaced on every run.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace trelmox::fuzzing {

// A path in a RAM-backed folder when there is one, unique to this process.
inline std::string ScratchPath(const char* suffix) {
  const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(folder) + "/trelmox-fuzz-" + std::to_string(getpid()) + suffix;
}

// Writes `data` as the whole content of `path`; aborts when it cannot, since
// a fuzzer that silently reads nothing proves nothing.
inline void WriteScratch(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
    std::abort();
  }
}

}  // namespace trelmox::fuzzing

#pragma once
// A fresh folder for one test, removed with everything in it afterwards
// (links removed as links, what they lead to untouched), and small helpers
// for whole-file bytes.

#include <string>
#include <vector>

namespace trelmox::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // `name` inside the folder.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The whole content of a file; fails the calling test when it cannot be read.
std::string ReadBytes(const std::string& path);
// Writes `bytes` as the whole content of a file, replacing it.
void WriteBytes(const std::string& path, const std::string& bytes);
// True when `path` names an existing file or folder.
bool Exists(const std::string& path);
// The names in a folder, sorted: shows files left behind or created.
std::vector<std::string> Listing(const std::string& folder);

}  // namespace trelmox::testing

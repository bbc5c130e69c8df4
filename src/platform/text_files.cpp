// Files and replacements as the byte sources and sinks of text streams.

#include "platform/text_files.h"

#include <utility>

#include "platform/console.h"
#include "platform/file.h"
#include "platform/replace_file.h"

namespace trelmox::platform {
namespace {

class FileSource final : public ByteSource {
 public:
  explicit FileSource(File file) : file_(std::move(file)) {}
  bool Read(void* buffer, std::size_t size, std::size_t* got, Failure* failure) override {
    return file_.Read(buffer, size, got, failure);
  }
 private:
  File file_;
};

class FileSink final : public ByteSink {
 public:
  explicit FileSink(File file) : file_(std::move(file)) {}
  bool Write(const void* data, std::size_t size, Failure* failure) override {
    return file_.Write(data, size, failure);
  }
  bool Close(Failure* failure) override { return file_.Close(failure); }

 private:
  File file_;
};

// The new content of a file being replaced: Close puts it in place.
class ReplacementSink final : public ByteSink {
 public:
  bool Begin(const std::string& path, const std::optional<os::FileIdentity>& source,
             Failure* failure) {
    return replacement_.Begin(path, source, failure);
  }
  bool Write(const void* data, std::size_t size, Failure* failure) override {
    return replacement_.Write(data, size, failure);
  }
  bool Close(Failure* failure) override { return replacement_.Commit(failure); }

 private:
  FileReplacement replacement_;
};

void ReadFrom(File file, std::unique_ptr<TextReader>* reader,
              std::optional<os::FileIdentity>* identity) {
  if (identity != nullptr) *identity = file.identity();
  *reader = std::make_unique<TextReader>(std::make_unique<FileSource>(std::move(file)));
}

// A console window is shown the text's characters; anything else takes its
// bytes.
void WriteTo(File file, std::unique_ptr<TextWriter>* writer) {
  std::unique_ptr<ByteSink> sink;
  if (!ConsoleSinkFor(&file, &sink)) sink = std::make_unique<FileSink>(std::move(file));
  *writer = std::make_unique<TextWriter>(std::move(sink));
}

}  // namespace

bool OpenTextReader(const std::string& path, std::unique_ptr<TextReader>* reader,
                    std::optional<os::FileIdentity>* identity, Failure* failure) {
  reader->reset();
  File file;
  if (!File::OpenForReading(path, File::Accept::kAnyKind, &file, failure)) return false;
  ReadFrom(std::move(file), reader, identity);
  return true;
}

bool OpenTextOnStandardInput(std::unique_ptr<TextReader>* reader,
                             std::optional<os::FileIdentity>* identity, Failure* failure) {
  reader->reset();
  File file;
  if (!File::OpenStandardInput(&file, failure)) return false;
  ReadFrom(std::move(file), reader, identity);
  return true;
}

bool OpenTextReplacing(const std::string& path, const std::optional<os::FileIdentity>& source,
                       std::unique_ptr<TextWriter>* writer, Failure* failure) {
  writer->reset();
  auto sink = std::make_unique<ReplacementSink>();
  if (!sink->Begin(path, source, failure)) return false;
  *writer = std::make_unique<TextWriter>(std::move(sink));
  return true;
}

bool OpenTextInPlace(const std::string& path, const std::optional<os::FileIdentity>& source,
                     std::unique_ptr<TextWriter>* writer, Failure* failure) {
  writer->reset();
  File file;
  if (!File::OpenForWriting(path, source, &file, failure)) return false;
  WriteTo(std::move(file), writer);
  return true;
}

bool OpenTextOnStandardOutput(std::unique_ptr<TextWriter>* writer, Failure* failure) {
  writer->reset();
  File file;
  if (!File::OpenStandardOutput(&file, failure)) return false;
  WriteTo(std::move(file), writer);
  return true;
}

}  // namespace trelmox::platform

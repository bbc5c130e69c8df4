// Text streams on files and replacements, which are their byte sources and sinks.

#include "platform/text_files.h"

#include <utility>

#include "platform/console.h"
#include "platform/file.h"
#include "platform/replace_file.h"

namespace trelmox::platform {
namespace {

// A reader on `*file` once it is open.
bool ReadFrom(bool opened, File* file, std::unique_ptr<TextReader>* reader,
              std::optional<os::FileIdentity>* identity) {
  reader->reset();
  if (!opened) return false;
  if (identity != nullptr) *identity = file->identity();
  *reader = std::make_unique<TextReader>(std::make_unique<File>(std::move(*file)));
  return true;
}

// A writer on `*file` once it is open. A console window is shown the text's
// characters; anything else takes its bytes.
bool WriteTo(bool opened, File* file, std::unique_ptr<TextWriter>* writer) {
  writer->reset();
  if (!opened) return false;
  std::unique_ptr<ByteSink> sink;
  if (!ConsoleSinkFor(file, &sink)) sink = std::make_unique<File>(std::move(*file));
  *writer = std::make_unique<TextWriter>(std::move(sink));
  return true;
}

}  // namespace

bool OpenTextReader(const std::string& path, std::unique_ptr<TextReader>* reader,
                    std::optional<os::FileIdentity>* identity, Failure* failure) {
  File file;
  const bool opened = File::OpenForReading(path, File::Accept::kAnyKind, &file, failure);
  return ReadFrom(opened, &file, reader, identity);
}

bool OpenTextOnStandardInput(std::unique_ptr<TextReader>* reader,
                             std::optional<os::FileIdentity>* identity, Failure* failure) {
  File file;
  return ReadFrom(File::OpenStandardInput(&file, failure), &file, reader, identity);
}

bool OpenTextReplacing(const std::string& path, const std::optional<os::FileIdentity>& source,
                       std::unique_ptr<TextWriter>* writer, Failure* failure) {
  writer->reset();
  auto replacement = std::make_unique<FileReplacement>();
  if (!replacement->Begin(path, source, failure)) return false;
  *writer = std::make_unique<TextWriter>(std::move(replacement));
  return true;
}

bool OpenTextInPlace(const std::string& path, const std::optional<os::FileIdentity>& source,
                     std::unique_ptr<TextWriter>* writer, Failure* failure) {
  File file;
  return WriteTo(File::OpenForWriting(path, source, &file, failure), &file, writer);
}

bool OpenTextOnStandardOutput(std::unique_ptr<TextWriter>* writer, Failure* failure) {
  os::Handle handle = os::kNoHandle;
  const bool opened = os::DuplicateStandard(os::Standard::kOutput, &handle, failure);
  File file(handle);
  return WriteTo(opened, &file, writer);
}

}  // namespace trelmox::platform

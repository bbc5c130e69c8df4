// Text streams on files and replacements, which are their byte sources and sinks.

#include "platform/text_files.h"

#include <utility>

#include "platform/console.h"
#include "platform/file.h"
#include "platform/replace_file.h"

namespace trelmox::platform {
namespace {

void ReadFrom(File file, std::unique_ptr<TextReader>* reader,
              std::optional<os::FileIdentity>* identity) {
  if (identity != nullptr) *identity = file.identity();
  *reader = std::make_unique<TextReader>(std::make_unique<File>(std::move(file)));
}

// A console window is shown the text's characters; anything else takes its
// bytes.
void WriteTo(File file, std::unique_ptr<TextWriter>* writer) {
  std::unique_ptr<ByteSink> sink;
  if (!ConsoleSinkFor(&file, &sink)) sink = std::make_unique<File>(std::move(file));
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
  auto replacement = std::make_unique<FileReplacement>();
  if (!replacement->Begin(path, source, failure)) return false;
  *writer = std::make_unique<TextWriter>(std::move(replacement));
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

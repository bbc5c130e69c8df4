#include "cli/command_line.h"

#include <new>

#include "convert/export.h"
#include "convert/import.h"
#include "platform/strings.h"

namespace trelmox {

namespace {

constexpr std::string_view kUsageLines =
    "Usage: Trelmox <srcfile> <destfile>\n"
    "src and dest file need to be of different types. One needs to be .vorn, the other .csv\n";
constexpr std::string_view kSameTypeLine =
    "Invalid arguments: source and destination have the same type.\n";

}  // namespace

bool IsPlaylistPath(std::string_view path) {
  const std::size_t dot = platform::FindLastDot(path);
  return dot != std::string_view::npos &&
         platform::CompareNoCase(path.substr(dot), ".vorn") == 0;
}

int RunCommandLine(int argc, const char* const* argv, std::string* console, std::string* errors) {
  if (argc != 3) {
    console->append(kUsageLines);
    return 1;
  }
  const char* source = argv[1];
  const char* destination = argv[2];
  const bool sourceIsPlaylist = IsPlaylistPath(source);
  if (sourceIsPlaylist == IsPlaylistPath(destination)) {
    console->append(kSameTypeLine);
    return 1;
  }
  Diagnostic diagnostic;
  bool converted = false;
  try {
    converted = sourceIsPlaylist ? ExportPlaylistToCsv(source, destination, &diagnostic)
                                 : ImportCsvToPlaylist(source, destination, &diagnostic);
  } catch (const std::bad_alloc&) {
    // Memory ran out somewhere in the conversion; everything it held was
    // released on the way out (a replacement's new file removed with it).
    diagnostic.Report(sourceIsPlaylist ? destination : source, "out of memory");
    converted = false;
  }
  errors->append(diagnostic.Line());
  return converted ? 0 : 1;
}

}  // namespace trelmox

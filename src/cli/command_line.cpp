/*
 * Turns the tool's argument list into an exit status plus text appended to the two strings the
 * caller passes; nothing is printed here. A lone help or version argument is answered on the
 * console. Anything other than exactly two paths gets the usage lines, and two paths of the same
 * kind are refused. Otherwise IsPlaylistPath decides the direction: export when the source is the
 * .vorn path, import when the destination is. The conversion reports into one Diagnostic, whose
 * lines go to the error text.
 */
#include "cli/command_line.h"

#include <new>

#include "convert/export.h"
#include "convert/import.h"
#include "platform/program_conventions.h"
#include "platform/strings.h"
#include "trelmox_version.h"

namespace trelmox {

namespace {

// Shown for any argument count other than a lone help or version switch or exactly two paths.
constexpr std::string_view kUsageLines =
    "Usage: Trelmox <srcfile> <destfile>\n"
    "src and dest file need to be of different types. One needs to be .vorn, the other .csv\n";
constexpr std::string_view kSameTypeLine =
    "Invalid arguments: source and destination have the same type.\n";

// Only the start of the help: RunCommandLine follows it with the platform's switch lines and where
// the manual is.
constexpr std::string_view kHelpStart =
    "Usage: trelmox <srcfile> <destfile>\n"
    "Converts a playlist between a .vorn playlist file and CSV text. The path whose\n"
    "extension is .vorn (in any letter case) is the playlist side, the other path\n"
    "the text side, whatever its extension: exactly one of the two is a .vorn path.\n"
    "On the text side \"-\" is standard input (import) or standard output (export).\n"
    "An import saves every entry or nothing: at a bad line the playlist is kept.\n"
    "\n"
    "Exit status: 0 when the conversion succeeded, 1 when the arguments were wrong\n"
    "or the conversion failed; a failure says why on standard error.\n"
    "\n";

// "/?" counts only where the platform constant allows it, so elsewhere it is an ordinary path
// argument.
bool AsksForHelp(std::string_view argument) {
  return argument == "--help" || argument == "-h" ||
         (platform::kSlashQuestionAsksForHelp && argument == "/?");
}

}  // namespace

// The suffix taken includes the dot itself, so a path without any dot is never a playlist path.
bool IsPlaylistPath(std::string_view path) {
  const std::size_t dot = platform::FindLastDot(path);
  return dot != std::string_view::npos &&
         platform::EqualPathNoCase(path.substr(dot), ".vorn");
}

int RunCommandLine(int argc, const char* const* argv, std::string* console, std::string* errors) {
  // A single argument may ask about the tool; two arguments are always two
  // paths, whatever they look like.
  if (argc == 2 && AsksForHelp(argv[1])) {
    console->append(kHelpStart).append(platform::kHelpSwitches).append("\n");
    console->append(platform::kWhereTheManualIs);
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    console->append("trelmox " TRELMOX_VERSION_TEXT "\n");
    return 0;
  }
  // argc includes argv[0], so 3 means exactly two paths.
  if (argc != 3) {
    console->append(kUsageLines);
    return 1;
  }
  const char* source = argv[1];
  const char* destination = argv[2];
  const bool sourceIsPlaylist = IsPlaylistPath(source);
  // One equality test covers both wrong cases: two .vorn paths, and two paths that are not .vorn.
  if (sourceIsPlaylist == IsPlaylistPath(destination)) {
    console->append(kSameTypeLine);
    return 1;
  }
  Diagnostic diagnostic;
  bool converted = false;
  try {
    // The paths are passed in the order given; only the direction chosen above runs.
    converted = sourceIsPlaylist ? ExportPlaylistToCsv(source, destination, &diagnostic)
                                 : ImportCsvToPlaylist(source, destination, &diagnostic);
  } catch (const std::bad_alloc&) {
    // Memory ran out somewhere in the conversion; everything it held was
    // released on the way out (a replacement's new file removed with it).
    diagnostic.Report(sourceIsPlaylist ? destination : source, "out of memory");
  }
  // Appended whether or not the conversion succeeded, so warnings from a successful run still
  // reach the error text; after an out-of-memory catch, converted stays false and the status is 1.
  errors->append(diagnostic.Lines());
  return converted ? 0 : 1;
}

}  // namespace trelmox

#pragma once
// What users of this system expect of a command-line program, and how the
// program finds its components: the one place the layers above learn which
// system they run on.

#include <string_view>

namespace trelmox::platform {

#ifdef _WIN32
// Windows programs answer "/?" with their usage, as the system's own do.
inline constexpr bool kSlashQuestionAsksForHelp = true;
inline constexpr std::string_view kHelpSwitches =
    "Alone, instead of the two paths:\n"
    "  --help, -h, /?  this text\n"
    "  --version       the version\n";
inline constexpr std::string_view kWhereTheManualIs = "The manual: README.txt beside trelmox.exe\n";
// The program's manifest names the DLL of each component it creates, which
// the system then loads from the program's own folder only.
inline constexpr bool kComponentsBesideProgram = true;
#else
// Elsewhere "/?" is a path like any other.
inline constexpr bool kSlashQuestionAsksForHelp = false;
inline constexpr std::string_view kHelpSwitches =
    "Alone, instead of the two paths:\n"
    "  --help, -h   this text\n"
    "  --version    the version\n";
inline constexpr std::string_view kWhereTheManualIs = "The manual: man trelmox\n";
// Components are classes registered inside the process.
inline constexpr bool kComponentsBesideProgram = false;
#endif

}  // namespace trelmox::platform

#pragma once
// What users of this system expect of a command-line program, and how the
// program finds its components: the one place the layers above learn which
// system they run on.

#include <string_view>

namespace trelmox::platform {

#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

// Windows programs answer "/?" with their usage, as the system's own do;
// elsewhere "/?" is a path like any other.
inline constexpr bool kSlashQuestionAsksForHelp = kWindows;

inline constexpr std::string_view kHelpSwitches = kWindows
                                                      ? "Alone, instead of the two paths:\n"
                                                        "  --help, -h, /?  this text\n"
                                                        "  --version       the version\n"
                                                      : "Alone, instead of the two paths:\n"
                                                        "  --help, -h   this text\n"
                                                        "  --version    the version\n";

inline constexpr std::string_view kWhereTheManualIs =
    kWindows ? "The manual: README.txt beside trelmox.exe\n" : "The manual: man trelmox\n";

// Windows: the program's manifest names the DLL of each component it
// creates, which the system then loads from the program's own folder only.
// Elsewhere components are classes registered inside the process.
inline constexpr bool kComponentsBesideProgram = kWindows;

}  // namespace trelmox::platform

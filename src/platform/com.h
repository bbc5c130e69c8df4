#pragma once
// The COM surface the conversions use. On Windows this is the system's own;
// elsewhere com_posix.h provides the same names with an in-process class table.

#ifdef _WIN32
#include <objbase.h>
#else
#include "platform/com_posix.h"
#endif

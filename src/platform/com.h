#pragma once
// The COM surface the conversions use. On Windows this is the system's own;
// elsewhere com_posix.h provides the same names with an in-process class table.

#ifdef _WIN32
#include <objbase.h>
// Not every SDK's headers define this one (MinGW's do not).
#ifndef E_BOUNDS
#define E_BOUNDS static_cast<HRESULT>(0x8000000Bu)
#endif
#else
#include "platform/com_posix.h"
#endif

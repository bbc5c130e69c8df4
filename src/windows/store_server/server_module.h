#pragma once
// The state of the in-process server module: who keeps it loaded.

#include <windows.h>

namespace trelmox::server {

// A reference that keeps the module loaded: the class factory's references
// and IClassFactory::LockServer take them.
void LockModule();
void UnlockModule();

// True while no lock is held and no store object is alive.
bool ModuleIdle();

// This module's own handle (the DLL, not the program that loaded it).
HMODULE ThisModule();

}  // namespace trelmox::server

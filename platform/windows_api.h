// The Win32 and registry calls the class library and the program are written
// against: the system's own header on Windows, this personality's elsewhere.
// Code above it names only what both offer.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/win32/win32.h"
#include "platform/win32/winreg.h"
#endif

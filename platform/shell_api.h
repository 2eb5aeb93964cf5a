// COM and the shell's link object, as the program uses them: the system's own
// headers on Windows, this personality's elsewhere.
#pragma once

#include "platform/windows_api.h"

#ifdef _WIN32
#include <objbase.h>
#include <shlobj.h>
#else
#include "platform/com/objbase.h"
#include "platform/com/shlobj.h"
#endif

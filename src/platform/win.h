#pragma once
// The one include of the Windows headers. Only src/platform (and the program
// entries and the wizard's window code) include this.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

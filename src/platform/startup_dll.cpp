/*
 * startup_dll.cpp - start-up from the DLL's attach notification.  Only
 * process attach does anything; the notification always reports success.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/startup.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) tesmo::InitialiseLibrary();
    return TRUE;
}

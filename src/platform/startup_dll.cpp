/*
 * startup_dll.cpp - start-up and unload from the DLL's notifications.
 *
 * Process attach initialises the library.  Process detach with a NULL
 * reserved argument is a FreeLibrary: the host goes on running, so every
 * block still held is released.  With a non-NULL one the process is
 * exiting and nothing is done.  Releasing calls only GlobalFree, which
 * takes the heap's lock, never the loader's.  Thread notifications do
 * nothing; the notification always reports success.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/startup.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) tesmo::InitialiseLibrary();
    else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) tesmo::ReleaseLibrary();
    return TRUE;
}

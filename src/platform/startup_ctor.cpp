/*
 * startup_ctor.cpp - start-up from a load-time constructor, for shared
 * objects and for executables that link the library statically, and the
 * release of storage when a shared object is unloaded.
 *
 * A destructor runs both at dlclose and at process exit, and only the
 * first should release.  The difference is seen through the C++ runtime's
 * exit list: WatchForExit registers NoteExit there under a key of this
 * library's own (exitKey, not the library's handle), so exit runs it but
 * dlclose does not, since dlclose runs only the entries under the
 * library's handle.  It is registered at the first block, when the host
 * program is running: exit then runs it before the destructors, whether
 * the library was loaded with the program or later.  A destructor that
 * finds it has not run is a dlclose: it releases every block and takes
 * NoteExit off the list, which must not call into unmapped code later.
 * (On Windows DllMain tells the two apart; a static build never unloads.)
 */
#include "platform/startup.h"

__attribute__((constructor)) static void TesmoAttach() { tesmo::InitialiseLibrary(); }

#if !defined(_WIN32)

extern "C" int __cxa_atexit(void (*function)(void *), void *argument, void *key);
extern "C" void __cxa_finalize(void *key);

namespace {
char exitKey;
bool watching; /* NoteExit is on the exit list */
bool exiting;  /* exit has begun */
void NoteExit(void *) { exiting = true; }
} // namespace

void tesmo::platform::WatchForExit() {
    if (!watching) watching = __cxa_atexit(NoteExit, nullptr, &exitKey) == 0;
}

__attribute__((destructor)) static void TesmoDetach() {
    if (exiting || !watching) return; /* exit, or nothing was ever held */
    tesmo::ReleaseLibrary();
    __cxa_finalize(&exitKey);
    watching = false;
}

#endif

/*
 * startup.h - load-time start-up and unload.
 *
 * Each platform calls InitialiseLibrary once when the library is attached
 * to a process: DllMain on Windows (startup_dll.cpp), a load-time
 * constructor elsewhere and in static test builds (startup_ctor.cpp).  The
 * frame guards it with its flag, so a second attach changes nothing.
 *
 * This is the one call that goes up the layers: the platform is told of
 * the load and the unload, and the work (free every slot, seed the random
 * source, release every block) belongs to the layers above.  The two
 * routines are declared here, for the platform's start-up files that call
 * them, and defined in frame/frame.cpp; nothing else calls them.
 *
 * When a host unloads the library and goes on running (FreeLibrary,
 * dlclose), the platform calls ReleaseLibrary, which releases every
 * storage block still held; otherwise the populations the host did not
 * kill would stay allocated, unreachable, for the life of the process, and
 * a host that loads and unloads the library in a loop would run out of
 * memory.  At process exit nothing is done: the system reclaims the memory,
 * and other threads may still be running.
 */
#ifndef TESMO_PLATFORM_STARTUP_H
#define TESMO_PLATFORM_STARTUP_H

namespace tesmo {
/* Frees every slot and seeds the random source from the tick count, once;
 * later calls do nothing. */
void InitialiseLibrary();
/* True once InitialiseLibrary has run (for the tests of the start-up). */
bool LibraryInitialised();
/* Releases every storage block still held (an unload). */
void ReleaseLibrary();
}

#if !defined(_WIN32)
namespace tesmo::platform {
/* Called by the first CreateBlock: from then on an exit of the process is
 * noticed, so that the unload destructor can tell it from a dlclose. */
void WatchForExit();
}
#endif

#endif

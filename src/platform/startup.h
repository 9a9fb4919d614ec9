/*
 * startup.h - load-time start-up.  Each platform calls InitialiseLibrary
 * once when the library is attached to a process: DllMain on Windows
 * (startup_dll.cpp), a load-time constructor elsewhere and in static test
 * builds (startup_ctor.cpp).  The frame guards it with its flag, so a second
 * attach changes nothing.
 */
#ifndef TESMO_PLATFORM_STARTUP_H
#define TESMO_PLATFORM_STARTUP_H

namespace tesmo {
void InitialiseLibrary();
}

#endif

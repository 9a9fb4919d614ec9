/*
 * startup_ctor.cpp - start-up from a load-time constructor, for shared
 * objects and for executables that link the library statically.
 */
#include "platform/startup.h"

__attribute__((constructor)) static void TesmoAttach() { tesmo::InitialiseLibrary(); }

/*
 * call_guard.h - one thread inside the library at a time.
 *
 * The tables, the storage blocks and the random generator are shared by the
 * whole process and guarded by nothing else, so every exported operation
 * opens with TESMO_ENTER().  The outermost call records its thread in one
 * word with a single compare-and-exchange and clears it when it returns;
 * a call made by that thread while the word holds it (from a message
 * handler) is nested and served as before; a call from any other thread in
 * the meantime returns StatusOtherThread before it reads an argument.
 * The acquire on entry and the release on exit order every piece of
 * library state between calls of different threads, so calls that follow
 * one another from several threads are served as if from one.
 *
 * The cost is one uncontended atomic operation on entry and one store on
 * exit: a few nanoseconds a call (bench/breeding.cpp measures it).
 */
#ifndef TESMO_PLATFORM_CALL_GUARD_H
#define TESMO_PLATFORM_CALL_GUARD_H

#include <cstdint>

namespace tesmo::platform {

enum class Entry : uint8_t { Outermost, Nested, Refused };

/* Claims the library for the calling thread, or finds it already holds it,
 * or finds another thread inside.  Only an Outermost entry is left with
 * LeaveCall. */
Entry EnterCall();
void LeaveCall();

/* The guard of one exported call. */
class CallScope {
public:
    CallScope() : entry_(EnterCall()) {}
    ~CallScope() {
        if (entry_ == Entry::Outermost) LeaveCall();
    }
    CallScope(const CallScope &) = delete;
    CallScope &operator=(const CallScope &) = delete;
    bool Refused() const { return entry_ == Entry::Refused; }
private:
    Entry entry_;
};

} // namespace tesmo::platform

/* First statement of every exported operation. */
#define TESMO_ENTER()                                                          \
    ::tesmo::platform::CallScope tesmoCall_;                                   \
    if (tesmoCall_.Refused()) return StatusOtherThread

#endif

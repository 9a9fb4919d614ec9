/*
 * pump_probe.h - what the host's message handler sees of a population
 * while a declaration fills a new gene: shared by api/chromosome.cpp and
 * api/enum.cpp.  Outside Windows only, where SetMessageHook stands in for
 * the thread's message queue (win/pump.cpp has the queue's own tests).
 *
 * The probe runs at every pump point of the fill: population 0 must still
 * count one gene of the family, gene 0 of individual 0 is served, gene 1
 * (the one being filled) is refused as undeclared, and a Put on gene 0 is
 * refused with StatusPopulationBusy.
 */
#ifndef TESMO_TEST_PUMP_PROBE_H
#define TESMO_TEST_PUMP_PROBE_H

#if !defined(_WIN32)

#include <cstdint>

#include "calls.h"
#include "check.h"
#include "tesmo32.h"

namespace pump_probe {

/* One gene family of population 0, as the probe uses it. */
struct Family {
    uint16_t (*count)();           /* genes of the family declared */
    int16_t (*read)(int16_t gene); /* read that gene of individual 0 */
    int16_t (*put)();              /* put into gene 0 of individual 0 */
    int16_t undeclared;            /* the status of reading an undeclared gene */
};

struct Probe {
    const Family *family;
    int calls = 0, countsWrong = 0, readsServed = 0, newRefused = 0, putsBusy = 0;
};

inline void Hook(void *context) {
    Probe &probe = *(Probe *)context;
    const Family &f = *probe.family;
    ++probe.calls;
    probe.countsWrong += f.count() != 1;
    probe.readsServed += f.read(0) == StatusOk;
    probe.newRefused += f.read(1) == f.undeclared;
    probe.putsBusy += f.put() == StatusPopulationBusy;
}

/* Runs declare (gene 1 of population 0, which has n individuals and gene
 * 0 declared) with the probe as the hook: the fill pumps once per
 * individual and the handler sees the population as it was. */
inline void CheckFillPumps(const Family &f, int n, int16_t (*declare)()) {
    Probe probe{&f};
    SetMessageHook(Hook, &probe);
    CHECK_EQ(declare(), StatusOk);
    SetMessageHook(nullptr, nullptr);
    CHECK_EQ(probe.calls, n);
    CHECK_EQ(probe.countsWrong, 0);
    CHECK_EQ(probe.readsServed, n);
    CHECK_EQ(probe.newRefused, n);
    CHECK_EQ(probe.putsBusy, n);
    CHECK_EQ(f.count(), 2);
}

} // namespace pump_probe

#endif
#endif

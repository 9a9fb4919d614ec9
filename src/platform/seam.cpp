/*
 * seam.cpp - failure injection for the storage paths.
 *
 * Every growth of a population goes through CreateBlock or ResizeBlock, so
 * counting those calls lets a test refuse any one of them and check that the
 * library leaves every block as it was.  The counters cost one compare per
 * growth, which is nothing beside the allocation itself.
 */
#include "platform/platform.h"
#include "platform/seam.h"

namespace tesmo::platform {

static uint32_t growthCalls;  /* creates and resizes since arming */
static uint32_t growthFailAt; /* 0: disarmed */
static uint32_t freeCalls;
static uint32_t freeFailAt;

void FailGrowthAt(uint32_t k) { growthCalls = 0; growthFailAt = k; }
uint32_t GrowthCount() { return growthCalls; }
void FailFreeAt(uint32_t k) { freeCalls = 0; freeFailAt = k; }

bool SeamRefusesGrowth() {
    ++growthCalls;
    if (growthFailAt != 0 && growthCalls == growthFailAt) {
        growthFailAt = 0; /* one failure per arming */
        return true;
    }
    return false;
}

bool SeamRefusesFree() {
    ++freeCalls;
    if (freeFailAt != 0 && freeCalls == freeFailAt) {
        freeFailAt = 0;
        return true;
    }
    return false;
}

} // namespace tesmo::platform

/*
 * seam.h - counters behind the failure-injection seam of platform.h.
 * Both platform implementations ask these before they touch the system,
 * so an injected failure looks exactly like a refusal by the platform.
 */
#ifndef TESMO_PLATFORM_SEAM_H
#define TESMO_PLATFORM_SEAM_H

namespace tesmo::platform {

/* True when this create or resize is the one chosen to fail. */
bool SeamRefusesGrowth();
/* True when this release is the one chosen to fail. */
bool SeamRefusesFree();

} // namespace tesmo::platform

#endif

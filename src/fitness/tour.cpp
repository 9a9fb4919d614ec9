/*
 * tour.cpp - the length of a closed tour through the host's points.
 *
 * A service for ordering problems: the visiting order is typically a kind-1
 * enum chromosome, which has the same 16-bit form.  Legs and their sum are
 * computed in double precision and rounded once at the end.  Nothing is
 * validated: the caller guarantees count entries of order and that each
 * indexes x and y.
 */
#include <cmath>

#include "tesmo32.h"
#include "platform/call_guard.h"

extern "C" TESMO_API int16_t TESMO_CALL CalcOrderArrayPath(int16_t *count, uint16_t *order,
                                                          float *x, float *y, float *length) {
    TESMO_ENTER();
    int n = *count;
    if (n <= 0) {
        *length = 0.0f;
        return StatusOk;
    }
    double sum = 0.0;
    double px = x[order[0]], py = y[order[0]];
    for (int i = 0; i < n; ++i) {
        uint16_t next = i < n - 1 ? order[i + 1] : order[0];
        double qx = x[next], qy = y[next];
        double dx = qx - px, dy = qy - py;
        sum += std::sqrt(dx * dx + dy * dy);
        px = qx;
        py = qy;
    }
    *length = (float)sum;
    return StatusOk;
}

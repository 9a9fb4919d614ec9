/*
 * scaling.cpp - linear fitness scaling and the roulette wheel.
 *
 * The scaling maps fitness linearly so that the mean stays the mean and the
 * best gets scalingMultiple times the mean; when that would leave the
 * weakest with no share, the mapping instead gives the weakest a tenth of
 * the mean.  Negative fitness is shifted above zero first.  All
 * intermediates are doubles and the formulas are evaluated exactly as
 * written (division by the mean inside the parenthesis), because the
 * rounded results are behaviour.  A population whose values are too close
 * together, or not finite, or whose scaled values add up past the float
 * range, cannot be scaled and is refused before anything is written.
 *
 * Selection spins the wheel once per parent: a linear scan comparing the
 * unrounded running sum with the rounded target, strictly, from
 * individual 0 every time.  Its fast twin, SelectParentFast (inline, in
 * breeding.h), makes the same draw and finds the same parent by binary
 * search over keys built once per generation (fast::PrepareSelection): at
 * N = 2000 the scan is about 3.5 us a pick, the search well under 0.1 us.
 */
#include <cmath>

#include "evolution/breeding.h"
#include "evolution/fast_breeding.h"
#include "random/random.h"

namespace tesmo {

StatusCode ScaleFitness(const BreedContext &ctx) {
    float *f = ctx.view.curFitness;
    const uint32_t n = ctx.n;
    double lo = f[0], hi = f[0], sum = 0.0;
    for (uint32_t i = 0; i < n; ++i) {
        sum = sum + f[i];
        if (hi < f[i]) hi = f[i];
        if (lo > f[i]) lo = f[i];
    }
    double m = sum / n;
    /* Written as acceptance tests so that a NaN difference (from an
     * infinite or NaN fitness) refuses too. */
    if (!(hi - lo >= 1e-20) || !(hi - m >= 1e-20) || !(m - lo >= 1e-20)) return StatusCannotScale;

    double d = 0.0;
    if (lo < 0.0) {
        d = -1.01 * lo;
        lo += d;
        hi += d;
        m += d;
    }
    const double c = ctx.settings.scalingMultiple;
    double a = (c - 1.0) / (hi / m - 1.0);
    double b = (1.0 - a) * m;
    if (a * lo + b <= 0.0) {
        a = 0.9 / (1.0 - lo / m);
        b = 0.1 * m - a * lo;
    }
    /* The wheel's circumference is the scaled values added up as
     * WheelTotal will add them, rounded to single precision.  Values near
     * the top of the float range, or a shift by a huge negative minimum,
     * make it infinite, and every spin would then fall past the end onto
     * individual N-1.  Such a population is refused like any other that
     * cannot be scaled, before anything is written.  For every other input
     * this pass only reads. */
    double total = 0.0;
    for (uint32_t i = 0; i < n; ++i) total = total + (double)(float)(((double)f[i] + d) * a + b);
    if (!std::isfinite((float)total)) return StatusCannotScale;

    float *next = ctx.view.nextFitness;
    for (uint32_t i = 0; i < n; ++i) {
        float scaled = (float)(((double)f[i] + d) * a + b);
        f[i] = scaled;
        next[i] = scaled;
    }
    return StatusOk;
}

/* The negative test below never fires after ScaleFitness.  Write lo, m, hi
 * for the shifted minimum, mean and maximum.  The acceptance tests make
 * every value finite and put lo < m < hi, with lo >= 0 (the shift leaves
 * 0.01 |minimum| > 0); m > 0; and hi / m - 1 at least about 2^-24 / N
 * relatively, far from rounding to 0, since the values are floats and m
 * is their mean.  So the slope a is finite and positive in both mappings.
 * The weakest scaled value is computed by the very expression the mapping
 * was chosen by: (f + d) * a + b with f + d == lo, and a * lo == lo * a.
 * The standard mapping is kept only when that is > 0.  The fallback gives
 * it 0.1 m up to the rounding of b = 0.1 m - a lo and of the sum, each at
 * most half an ulp of a lo, where a lo / (0.1 m) = 9 (lo / m) / (1 - lo / m)
 * stays below about 1e12: far too little to reach below 0.  Every other
 * value is at least the weakest, because rounding is monotone and a > 0;
 * and a positive double rounds to a float >= +0.  A test feeds the scaling
 * extreme values to show it (tests/unit/scaling.cpp). */
StatusCode WheelTotal(const BreedContext &ctx, float *total) {
    const float *f = ctx.view.curFitness;
    double t = 0.0;
    for (uint32_t i = 0; i < ctx.n; ++i) {
        if (f[i] < 0.0f) return StatusNegativeFitness;
        t = t + f[i];
    }
    *total = (float)t;
    return StatusOk;
}

uint32_t SelectParent(const BreedContext &ctx, float total) {
    const float *f = ctx.view.curFitness;
    const float target = (float)(UniformDraw() * (double)total);
    float running = 0.0f;
    for (uint32_t i = 0; i < ctx.n; ++i) {
        double s = (double)f[i] + (double)running;
        running = (float)s;
        if (s > (double)target) return i;
    }
    return ctx.n - 1;
}


} // namespace tesmo

/*
 * diversity.cpp - the creep mutation of the diversity clone.
 *
 * The clone of the fittest individual moves each scalar chromosome, with
 * the diversity probability, by a random step of at most amplitude x range
 * (at most its own magnitude for a real value smaller than the amplitude,
 * so a real 0 never moves), working on decoded values and clamping to the
 * range.  An integer gene always moves by at least one unit.  Pools and
 * enum chromosomes of the clone are left as copied.
 *
 * Draws, per chromosome in order: one firing draw, and one step draw when
 * it fires.
 */
#include <cmath>

#include "limits.h"
#include "evolution/breeding.h"
#include "genes/encoding.h"
#include "random/random.h"

namespace tesmo {

float DecodeNextValue(const BreedContext &ctx, uint32_t i, uint32_t c) {
    const ChromosomeDescriptor &d = ctx.view.curChromosomes[c];
    const uint32_t w = CodeBytes(d.resolution);
    return DecodeChromosome(d, LoadCode(ctx.view.nextBase + d.dataOffset + i * w, w));
}

void EncodeNextValue(const BreedContext &ctx, uint32_t i, uint32_t c, float v) {
    const ChromosomeDescriptor &d = ctx.view.curChromosomes[c];
    const float hi = d.isInteger ? (float)d.intMax : d.maxValue;
    const float lo = d.isInteger ? (float)d.intMin : d.minValue;
    if (v > hi) v = hi;
    if (v < lo) v = lo;
    const uint32_t w = CodeBytes(d.resolution);
    StoreCode(ctx.view.nextBase + d.dataOffset + i * w, w, EncodeChromosome(d, v));
}

void DiversifyChromosomes(const BreedContext &ctx, uint32_t k) {
    const double p = ctx.settings.diversityProbability;
    const float amplitude = ctx.settings.diversityAmplitude;
    for (uint32_t c = 0; c < ctx.record->chromosomeCount; ++c) {
        if (UniformDraw() > p) continue;
        const ChromosomeDescriptor &d = ctx.view.curChromosomes[c];
        const float v = DecodeNextValue(ctx, k, c);
        float lo, hi, term;
        double step;
        if (d.isInteger) {
            lo = (float)d.intMin;
            hi = (float)d.intMax;
            term = (float)((double)amplitude * std::fabs((double)hi - (double)lo));
            step = (1.0 - 2.0 * UniformDraw()) * (double)term;
            if (step > 0.0 && step < 1.0) step = 1.0;
            if (step < 0.0 && step > -1.0) step = -1.0;
        } else {
            lo = d.minValue;
            hi = d.maxValue;
            term = amplitude > std::fabs(v)
                       ? std::fabs(v)
                       : (float)((double)amplitude * std::fabs((double)hi - (double)lo));
            step = (1.0 - 2.0 * UniformDraw()) * (double)term;
        }
        const double moved = (double)v + step;
        float nv = (float)moved;
        if (moved < (double)lo) nv = lo;
        if (hi < nv) nv = hi;
        EncodeNextValue(ctx, k, c, nv);
    }
}

} // namespace tesmo

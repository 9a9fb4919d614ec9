/*
 * checkpoint.h - tesmo-demo's checkpoints: a run file (docs/format.md)
 * holding the population being solved, the random generator's state, and
 * in its host data where the demo stood.
 */
#ifndef TESMO_DEMO_CHECKPOINT_H
#define TESMO_DEMO_CHECKPOINT_H

#include <stdint.h>

/* Where the demo stood: its options, and the loop of the problem it was
 * solving, just before that problem's generation `generation` was
 * evaluated. */
typedef struct {
    int32_t seed, problem, generations, population; /* options; problem -1 = all */
    int32_t current, solved, count;                 /* problem index, results so far */
    int32_t generation, restarts, stagnant;         /* run()'s loop */
    float last_best;
} DemoState;

/* Write population p, the generator's state and *s to path, replacing it
 * whole: a temporary file, complete before it takes path's place (renamed
 * over it; on Windows the old file steps aside to path.old until then).
 * Returns 0, or -1 with errno telling why. */
int checkpoint_write(const char *path, int16_t p, const DemoState *s);

/* Read a checkpoint: load its population under its number (*p) and
 * restore the generator.  When path is missing, path.old (what an
 * interrupted replacement leaves) is read instead, with a note on stderr.
 * Returns 0, or -1 with a reason in *why. */
int checkpoint_read(const char *path, int16_t *p, DemoState *s, const char **why);

#endif

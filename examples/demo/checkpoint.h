/*
 * checkpoint.h - tesmo-demo's checkpoints: a run file (docs/format.md)
 * holding the population being solved, the random generator's state, and
 * in its host data where the demo stood.
 */
#ifndef TESMO_DEMO_CHECKPOINT_H
#define TESMO_DEMO_CHECKPOINT_H

#include <stddef.h>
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
 * whole and durably: a new file made exclusively beside it, flushed to the
 * disk, then renamed over it (and on POSIX the folder flushed; on Windows
 * the old file steps aside to path.old until then, each move written
 * through).  Returns 0, or -1 with the reason in why[0..size-1]; the old
 * checkpoint is then as it was. */
int checkpoint_write(const char *path, int16_t p, const DemoState *s, char *why, size_t size);

/* Read a checkpoint: load its population under its number (*p) and
 * restore the generator.  On Windows, when path is missing, path.old
 * (what an interrupted replacement leaves) is read instead, with a note
 * on stderr.  Returns 0, or -1 with a reason in *why.  The file's own
 * checks (layout, CRC, the library's of the image) only: whether its
 * state is one the demo can run is resume_fits()'s question (problems.h). */
int checkpoint_read(const char *path, int16_t *p, DemoState *s, const char **why);

/* checkpoint_read's work on the file's bytes b[0..length-1]. */
int checkpoint_parse(const unsigned char *b, size_t length, int16_t *p, DemoState *s,
                     const char **why);

#endif

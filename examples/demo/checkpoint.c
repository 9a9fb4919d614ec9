/*
 * checkpoint.c - tesmo-demo's checkpoints, as run files of one population.
 *
 * The library hands over the population's image and the generator's state
 * and writes no file itself; the run file around them is laid out in
 * docs/format.md.  The demo's own state goes in the host data: the tag
 * "TDM1", then the eleven fields of DemoState as little-endian 32-bit
 * numbers (the float as its bit pattern).
 */
#include "checkpoint.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tesmo32.h"

#define HOST_BYTES (4 + 11 * 4)

static uint32_t crc32(const unsigned char *p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    size_t i;
    int k;
    for (i = 0; i < n; ++i) {
        c ^= p[i];
        for (k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

static unsigned char *put(unsigned char *b, uint32_t v, int width) {
    int k;
    for (k = 0; k < width; ++k) b[k] = (unsigned char)(v >> (8 * k));
    return b + width;
}

static uint32_t get(const unsigned char *b, int width) {
    uint32_t v = 0;
    int k;
    for (k = width - 1; k >= 0; --k) v = v << 8 | b[k];
    return v;
}

static uint32_t float_bits(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

/* path with a suffix of at most four characters, in a new string. */
static char *beside(const char *path, const char *suffix) {
    size_t length = strlen(path) + 5;
    char *name = malloc(length);
    if (name) snprintf(name, length, "%s%s", path, suffix);
    return name;
}

#ifdef _WIN32
static int exists(const char *path) {
    FILE *f = fopen(path, "rb");
    if (!f) return 0;
    fclose(f);
    return 1;
}
#endif

/* Puts the complete file tmp in the place of path.  POSIX renames over
 * the old file in one step.  Windows renames only onto a free name, so
 * there the old file first steps aside to path.old and is removed once the
 * new one is in place: at every moment either path or, when path is
 * missing, path.old is a whole checkpoint (checkpoint_read falls back to
 * it).  A path.old that is the only checkpoint left (path missing) stays
 * until the new file has taken the place of path; after that it is
 * removed on every system. */
static int replace(const char *tmp, const char *path) {
    char *old = beside(path, ".old");
    int ok = old != NULL;
#ifdef _WIN32
    if (ok && exists(path)) {
        remove(old); /* older than path */
        ok = rename(path, old) == 0;
    }
#endif
    if (ok) ok = rename(tmp, path) == 0;
    if (ok) remove(old); /* stale now, on any system */
    free(old);
    return ok;
}

int checkpoint_write(const char *path, int16_t p, const DemoState *s) {
    int32_t size, state;
    size_t total;
    unsigned char *b, *at;
    char *tmp;
    FILE *f;
    int ok;
    if (GetPopulationImageSize(&p, &size) != StatusOk || GetGenState(&state) != StatusOk) {
        errno = EINVAL;
        return -1;
    }
    total = 16 + 8 + (size_t)size + 4 + HOST_BYTES + 4;
    b = malloc(total);
    tmp = beside(path, ".tmp");
    if (!b || !tmp) {
        free(b);
        free(tmp);
        errno = ENOMEM;
        return -1;
    }
    memcpy(b, "TESMORUN", 8);
    at = put(b + 8, 1, 2);            /* version */
    at = put(at, 1, 2);               /* one population */
    at = put(at, (uint32_t)state, 4);
    at = put(at, (uint16_t)p, 2);
    at = put(at, 0, 2);
    at = put(at, (uint32_t)size, 4);
    if (SavePopulation(&p, at, &size) != StatusOk) {
        free(b);
        free(tmp);
        errno = EINVAL;
        return -1;
    }
    at += size;
    at = put(at, HOST_BYTES, 4);
    memcpy(at, "TDM1", 4);
    at += 4;
    at = put(at, (uint32_t)s->seed, 4);
    at = put(at, (uint32_t)s->problem, 4);
    at = put(at, (uint32_t)s->generations, 4);
    at = put(at, (uint32_t)s->population, 4);
    at = put(at, (uint32_t)s->current, 4);
    at = put(at, (uint32_t)s->solved, 4);
    at = put(at, (uint32_t)s->count, 4);
    at = put(at, (uint32_t)s->generation, 4);
    at = put(at, (uint32_t)s->restarts, 4);
    at = put(at, (uint32_t)s->stagnant, 4);
    at = put(at, float_bits(s->last_best), 4);
    put(at, crc32(b, total - 4), 4);

    /* A temporary file beside the target, complete before it replaces the
     * old one: the checkpoint is the old one or the new one, never a part. */
    f = fopen(tmp, "wb");
    ok = f && fwrite(b, 1, total, f) == total;
    if (f && fclose(f) != 0) ok = 0;
    if (ok) ok = replace(tmp, path);
    if (!ok) remove(tmp);
    free(b);
    free(tmp);
    return ok ? 0 : -1;
}

int checkpoint_read(const char *path, int16_t *p, DemoState *s, const char **why) {
    unsigned char *b = NULL, *h;
    long length = -1;
    int32_t size, state;
    FILE *f = fopen(path, "rb");
    int16_t status;
    *why = "cannot be read";
    if (!f && errno == ENOENT) {
        /* Missing: a replacement on Windows was cut short after the old
         * file stepped aside (see replace), which left it as path.old. */
        char *old = beside(path, ".old");
        if (old && (f = fopen(old, "rb")) != NULL)
            fprintf(stderr, "tesmo-demo: %s is missing; resuming from %s\n", path, old);
        free(old);
    }
    if (f && fseek(f, 0, SEEK_END) == 0) length = ftell(f);
    if (length >= 0 && fseek(f, 0, SEEK_SET) == 0 && (b = malloc((size_t)length + 1)) &&
        fread(b, 1, (size_t)length, f) != (size_t)length)
        length = -1;
    if (f) fclose(f);
    if (length < 0 || !b) {
        free(b);
        return -1;
    }
    *why = "is not a tesmo-demo checkpoint";
    if (length < 28 || memcmp(b, "TESMORUN", 8) != 0 || get(b + 8, 2) != 1 || get(b + 10, 2) != 1 ||
        get(b + length - 4, 4) != crc32(b, (size_t)length - 4)) {
        free(b);
        return -1;
    }
    state = (int32_t)get(b + 12, 4);
    *p = (int16_t)get(b + 16, 2);
    size = (int32_t)get(b + 20, 4);
    if (size < 0 || size > length - 28 - 4 - HOST_BYTES || get(b + 24 + size, 4) != HOST_BYTES ||
        24 + size + 4 + HOST_BYTES + 4 != length || memcmp(b + 28 + size, "TDM1", 4) != 0) {
        free(b);
        return -1;
    }
    h = b + 32 + size;
    s->seed = (int32_t)get(h, 4);
    s->problem = (int32_t)get(h + 4, 4);
    s->generations = (int32_t)get(h + 8, 4);
    s->population = (int32_t)get(h + 12, 4);
    s->current = (int32_t)get(h + 16, 4);
    s->solved = (int32_t)get(h + 20, 4);
    s->count = (int32_t)get(h + 24, 4);
    s->generation = (int32_t)get(h + 28, 4);
    s->restarts = (int32_t)get(h + 32, 4);
    s->stagnant = (int32_t)get(h + 36, 4);
    {
        uint32_t u = get(h + 40, 4);
        memcpy(&s->last_best, &u, 4);
    }
    status = LoadPopulation(p, b + 24, &size);
    free(b);
    if (status != StatusOk) {
        *why = status == StatusBadImage ? "holds a damaged population" : "cannot be loaded";
        return -1;
    }
    SetGenState(&state);
    return 0;
}

/*
 * checkpoint.c - tesmo-demo's checkpoints, as run files of one population.
 *
 * The library hands over the population's image and the generator's state
 * and writes no file itself; the run file around them is laid out in
 * docs/format.md.  The demo's own state goes in the host data: the tag
 * "TDM1", then the eleven fields of DemoState as little-endian 32-bit
 * numbers (the float as its bit pattern).
 */
#if !defined(_WIN32) && !defined(_POSIX_C_SOURCE)
#  define _POSIX_C_SOURCE 200809L /* mkstemp, fchmod, fsync, strndup */
#endif
#include "checkpoint.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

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

/* path with a suffix of at most twenty characters, in a new string. */
static char *beside(const char *path, const char *suffix) {
    size_t length = strlen(path) + 21;
    char *name = malloc(length);
    if (name) snprintf(name, length, "%s%s", path, suffix);
    return name;
}

/* Why the last call failed, in words, into why[0..size-1]. */
static void say_why(char *why, size_t size, const char *what) {
#ifdef _WIN32
    char text[200];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL,
                             GetLastError(), 0, text, sizeof text, NULL);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.')) --n;
    text[n] = '\0';
    snprintf(why, size, "%s: %s", what, n ? text : "unknown error");
#else
    snprintf(why, size, "%s: %s", what, strerror(errno));
#endif
}

/* Writes the bytes b[0..total-1] to a new file beside path, made
 * exclusively (a name planted there, a symbolic link say, makes the call
 * fail rather than be followed), and flushed to the disk before it is
 * closed.  Returns the file's name in a new string, or NULL with the
 * reason in why. */
#ifdef _WIN32
static char *write_aside(const char *path, const unsigned char *b, size_t total, char *why,
                         size_t size) {
    DWORD tries, written = 0;
    HANDLE h = INVALID_HANDLE_VALUE;
    char *tmp = NULL;
    for (tries = 0; tries < 100 && h == INVALID_HANDLE_VALUE; ++tries) {
        char suffix[24];
        free(tmp);
        snprintf(suffix, sizeof suffix, ".%lu.tmp", (unsigned long)(GetCurrentProcessId() + tries));
        if (!(tmp = beside(path, suffix))) break;
        h = CreateFileA(tmp, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (h == INVALID_HANDLE_VALUE) {
        say_why(why, size, "cannot create a file beside it");
        free(tmp);
        return NULL;
    }
    if (!WriteFile(h, b, (DWORD)total, &written, NULL) || written != total ||
        !FlushFileBuffers(h)) {
        say_why(why, size, "cannot write a file beside it");
        CloseHandle(h);
        DeleteFileA(tmp);
        free(tmp);
        return NULL;
    }
    CloseHandle(h);
    return tmp;
}
#else
static char *write_aside(const char *path, const unsigned char *b, size_t total, char *why,
                         size_t size) {
    char *tmp = beside(path, ".XXXXXX");
    mode_t mask;
    FILE *f;
    int fd, ok;
    if (!tmp) {
        errno = ENOMEM;
        say_why(why, size, "cannot write");
        return NULL;
    }
    /* mkstemp makes the file with O_EXCL and mode 0600; the checkpoint
     * then gets the mode an ordinary new file would, as the umask says. */
    if ((fd = mkstemp(tmp)) < 0) {
        say_why(why, size, "cannot create a file beside it");
        free(tmp);
        return NULL;
    }
    mask = umask(0);
    umask(mask);
    ok = fchmod(fd, 0666 & ~mask) == 0 && (f = fdopen(fd, "wb")) != NULL;
    if (!ok) {
        say_why(why, size, "cannot write a file beside it");
        close(fd);
    } else {
        ok = fwrite(b, 1, total, f) == total && fflush(f) == 0 && fsync(fd) == 0;
        if (!ok) say_why(why, size, "cannot write a file beside it");
        if (fclose(f) != 0 && ok) {
            say_why(why, size, "cannot write a file beside it");
            ok = 0;
        }
    }
    if (!ok) {
        remove(tmp);
        free(tmp);
        return NULL;
    }
    return tmp;
}
#endif

/* Puts the complete file tmp in the place of path, durably.  POSIX renames
 * over the old file in one step, then flushes the folder so the rename
 * itself survives a power loss; path.old is never touched there.  On
 * Windows the old file first steps aside to path.old and is removed once
 * the new one is in place, each move written through to the disk: at every
 * moment either path or, when path is missing, path.old is a whole
 * checkpoint (checkpoint_read falls back to it). */
static int replace(const char *tmp, const char *path, char *why, size_t size) {
#ifdef _WIN32
    char *old = beside(path, ".old");
    int ok = old != NULL;
    if (ok && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
        ok = MoveFileExA(path, old, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        if (!ok) say_why(why, size, "cannot move the old checkpoint aside");
    }
    if (ok) {
        ok = MoveFileExA(tmp, path, MOVEFILE_WRITE_THROUGH) != 0;
        if (!ok) say_why(why, size, "cannot put the new checkpoint in place");
    }
    if (ok) DeleteFileA(old); /* stale now */
    free(old);
    return ok;
#else
    const char *slash = strrchr(path, '/');
    char *folder;
    int fd;
    if (rename(tmp, path) != 0) {
        say_why(why, size, "cannot put the new checkpoint in place");
        return 0;
    }
    folder = slash ? strndup(path, (size_t)(slash - path) + (slash == path)) : strdup(".");
    if (!folder || (fd = open(folder, O_RDONLY)) < 0) {
        free(folder);
        say_why(why, size, "cannot flush its folder");
        return 0;
    }
    free(folder);
    if (fsync(fd) != 0) {
        say_why(why, size, "cannot flush its folder");
        close(fd);
        return 0;
    }
    close(fd);
    return 1;
#endif
}

int checkpoint_write(const char *path, int16_t p, const DemoState *s, char *why, size_t size) {
    int32_t image, state;
    size_t total;
    unsigned char *b, *at;
    char *tmp;
    int ok;
    if (GetPopulationImageSize(&p, &image) != StatusOk || GetGenState(&state) != StatusOk) {
        snprintf(why, size, "population %d cannot be saved", p);
        return -1;
    }
    total = 16 + 8 + (size_t)image + 4 + HOST_BYTES + 4;
    if (!(b = malloc(total))) {
        snprintf(why, size, "out of memory");
        return -1;
    }
    memcpy(b, "TESMORUN", 8);
    at = put(b + 8, 1, 2);            /* version */
    at = put(at, 1, 2);               /* one population */
    at = put(at, (uint32_t)state, 4);
    at = put(at, (uint16_t)p, 2);
    at = put(at, 0, 2);
    at = put(at, (uint32_t)image, 4);
    if (SavePopulation(&p, at, &image) != StatusOk) {
        free(b);
        snprintf(why, size, "population %d cannot be saved", p);
        return -1;
    }
    at += image;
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

    /* A new file beside the target, complete and on the disk before it
     * replaces the old one: the checkpoint is the old one or the new one,
     * never a part, and a failed write leaves the old one as it was. */
    tmp = write_aside(path, b, total, why, size);
    free(b);
    if (!tmp) return -1;
    ok = replace(tmp, path, why, size);
    if (!ok) remove(tmp);
    free(tmp);
    return ok ? 0 : -1;
}

int checkpoint_parse(const unsigned char *b, size_t length, int16_t *p, DemoState *s,
                     const char **why) {
    const unsigned char *h;
    int32_t size, state;
    int16_t status;
    *why = "is not a tesmo-demo checkpoint";
    if (length < 28 || memcmp(b, "TESMORUN", 8) != 0 || get(b + 8, 2) != 1 || get(b + 10, 2) != 1 ||
        get(b + length - 4, 4) != crc32(b, length - 4))
        return -1;
    state = (int32_t)get(b + 12, 4);
    *p = (int16_t)get(b + 16, 2);
    size = (int32_t)get(b + 20, 4);
    if (size < 0 || (size_t)size > length - 28 - 4 - HOST_BYTES ||
        get(b + 24 + size, 4) != HOST_BYTES || 24 + (size_t)size + 4 + HOST_BYTES + 4 != length ||
        memcmp(b + 28 + size, "TDM1", 4) != 0)
        return -1;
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
    if (status != StatusOk) {
        *why = status == StatusBadImage ? "holds a damaged population" : "cannot be loaded";
        return -1;
    }
    SetGenState(&state);
    return 0;
}

int checkpoint_read(const char *path, int16_t *p, DemoState *s, const char **why) {
    unsigned char *b = NULL;
    long length = -1;
    FILE *f = fopen(path, "rb");
    int result;
    *why = "cannot be read";
#ifdef _WIN32
    if (!f && errno == ENOENT) {
        /* Missing: a replacement was cut short after the old file stepped
         * aside (see replace), which left it as path.old.  POSIX replaces
         * in one step, so there path.old is never the demo's. */
        char *old = beside(path, ".old");
        if (old && (f = fopen(old, "rb")) != NULL)
            fprintf(stderr, "tesmo-demo: %s is missing; resuming from %s\n", path, old);
        free(old);
    }
#endif
    if (f && fseek(f, 0, SEEK_END) == 0) length = ftell(f);
    if (length >= 0 && fseek(f, 0, SEEK_SET) == 0 && (b = malloc((size_t)length + 1)) &&
        fread(b, 1, (size_t)length, f) != (size_t)length)
        length = -1;
    if (f) fclose(f);
    if (length < 0 || !b) {
        free(b);
        return -1;
    }
    result = checkpoint_parse(b, (size_t)length, p, s, why);
    free(b);
    return result;
}

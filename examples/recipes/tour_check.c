/*
 * tour_check.c - the checks of tour.h, the tour recipes' shared code.
 *
 *   recipe_tour_check INSTANCE.tsp INSTANCE.opt.tour OPTIMUM [...]
 *
 * The standard form on a table of cases (rotated, reversed, a missing
 * first city, the shortest tours), then on every one of the 2n spellings
 * of one tour, which must all give the same result; then, for each triple
 * of arguments, TSPLIB's length of the published optimal tour read from
 * its file, which must be the published optimum; and 2-opt on that tour,
 * which is a local optimum and must stay as long.  Prints one line per
 * failure and exits with 1 after any.
 */
#include "tour.h"

static int failures;

static void fail(const char *what, int index) {
    printf("FAIL %s (case %d)\n", what, index);
    ++failures;
}

static void check_standard_forms(void) {
    static const struct {
        int n, first, found;
        uint16_t tour[8], standard[8];
    } cases[] = {
        {4, 0, 1, {0, 1, 2, 3}, {0, 1, 2, 3}},       /* already standard */
        {4, 0, 1, {2, 3, 0, 1}, {0, 1, 2, 3}},       /* rotated */
        {4, 0, 1, {0, 3, 2, 1}, {0, 1, 2, 3}},       /* reversed */
        {5, 0, 1, {3, 2, 1, 0, 4}, {0, 1, 2, 3, 4}}, /* rotated and reversed */
        {6, 5, 1, {3, 5, 1, 4, 2, 0}, {5, 1, 4, 2, 0, 3}}, /* another first city */
        {6, 5, 1, {3, 5, 4, 1, 2, 0}, {5, 3, 0, 2, 1, 4}}, /* ... heading backwards */
        {3, 0, 0, {1, 2, 3}, {1, 2, 3}},             /* no city 0: left alone */
        {1, 0, 1, {0}, {0}},
        {2, 0, 1, {1, 0}, {0, 1}},
        {3, 0, 1, {2, 0, 1}, {0, 1, 2}},
    };
    size_t c;
    for (c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
        uint16_t tour[8];
        int n = cases[c].n;
        memcpy(tour, cases[c].tour, sizeof tour);
        if (tour_standard_form(tour, n, (uint16_t)cases[c].first) != cases[c].found)
            fail("standard form: found the first city", (int)c);
        if (memcmp(tour, cases[c].standard, sizeof tour[0] * (size_t)n) != 0)
            fail("standard form: the tour", (int)c);
    }
}

/* Every spelling of one tour (each start, both directions) has the same
 * standard form, which starts at the first city. */
static void check_every_spelling(void) {
    enum { N = 9 };
    static const uint16_t tour[N] = {4, 7, 0, 8, 2, 5, 1, 6, 3};
    uint16_t expected[N], spelling[N];
    int start, direction, k;
    memcpy(expected, tour, sizeof expected);
    tour_standard_form(expected, N, 0);
    if (expected[0] != 0 || expected[1] > expected[N - 1]) fail("every spelling: the form", 0);
    for (start = 0; start < N; ++start)
        for (direction = 0; direction < 2; ++direction) {
            for (k = 0; k < N; ++k)
                spelling[k] = tour[direction ? (start + N - k) % N : (start + k) % N];
            tour_standard_form(spelling, N, 0);
            if (memcmp(spelling, expected, sizeof expected) != 0)
                fail("every spelling: the same form", start * 2 + direction);
        }
}

/* Reads the TOUR_SECTION of a TSPLIB tour file (cities from 1, ended by
 * -1) as cities from 0; returns how many were read. */
static int read_tour(const char *path, uint16_t *tour, int most) {
    FILE *f = fopen(path, "r");
    char line[256];
    int n = 0, city, in_section = 0;
    if (!f) return 0;
    while (fgets(line, sizeof line, f)) {
        if (strncmp(line, "TOUR_SECTION", 12) == 0) in_section = 1;
        else if (in_section && sscanf(line, "%d", &city) == 1) {
            if (city == -1 || n == most) break;
            tour[n++] = (uint16_t)(city - 1);
        }
    }
    fclose(f);
    return n;
}

static void check_optimal_tour(const char *instance, const char *tour_file, long optimum,
                               int index) {
    Tour t = {"", 0, NULL};
    uint16_t *tour;
    long length;
    if (!tour_read_tsplib(&t, instance)) {
        fail("read the instance", index);
        return;
    }
    tour = malloc(sizeof *tour * (size_t)t.cities);
    if (!tour || read_tour(tour_file, tour, t.cities) != t.cities) {
        fail("read the optimal tour", index);
    } else {
        length = tour_length(&t, tour);
        printf("%s: %d cities, optimal tour %ld long (published: %ld)\n", t.name, t.cities, length,
               optimum);
        if (length != optimum) fail("TSPLIB length of the optimal tour", index);
        tour_standard_form(tour, t.cities, 0);
        if (tour_length(&t, tour) != optimum) fail("standard form keeps the length", index);
        tour_two_opt(&t, tour);
        if (tour_length(&t, tour) != optimum || tour[0] != 0) fail("2-opt of an optimum", index);
    }
    free(tour);
    free(t.distance);
}

int main(int argc, char **argv) {
    int k;
    check_standard_forms();
    check_every_spelling();
    if (argc < 4 || (argc - 1) % 3 != 0) {
        fprintf(stderr, "usage: %s INSTANCE.tsp INSTANCE.opt.tour OPTIMUM [...]\n", argv[0]);
        return 2;
    }
    for (k = 1; k + 2 < argc; k += 3)
        check_optimal_tour(argv[k], argv[k + 1], atol(argv[k + 2]), k / 3);
    printf(failures ? "%d failures\n" : "all passed\n", failures);
    return failures != 0;
}

/*
 * tour.h - what a tour recipe needs beside recipe.h: an instance (its
 * cities built in, or read from a TSPLIB file of EDGE_WEIGHT_TYPE EUC_2D),
 * TSPLIB's length, the standard form of a tour and a 2-opt local search.
 *
 * TSPLIB defines an EUC_2D instance's optimum with every edge rounded to
 * the nearest integer, (int)(sqrt(dx * dx + dy * dy) + 0.5) in double
 * precision.  The library's CalcOrderArrayPath sums the unrounded edges
 * instead, so its lengths cannot be compared with published optima; the
 * recipe measures with this table of rounded edges, which is exact
 * integer arithmetic and so prints the same digits everywhere.
 *
 * The standard form: a closed tour of n cities has 2n spellings (any
 * start, either direction), and the mapped crossover works position by
 * position, so parents that hold one tour in different spellings breed
 * nonsense.  Rotated to start at a fixed city and turned towards the
 * lower-numbered of that city's two neighbours, every tour has one
 * spelling; the host stores it back (PutEnumChromosome).
 */
#ifndef TESMO_TOUR_H
#define TESMO_TOUR_H

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
    char name[64];
    int cities;
    int *distance; /* cities x cities, TSPLIB's rounded edge lengths */
} Tour;

/* Reverses tour[lo..hi] in place. */
static inline void tour_reverse(uint16_t *tour, int lo, int hi) {
    for (; lo < hi; ++lo, --hi) {
        uint16_t t = tour[lo];
        tour[lo] = tour[hi];
        tour[hi] = t;
    }
}

/* Puts the n-city tour in standard form, in place: rotated so that city
 * first is at position 0, then turned so that position 1 holds the lower
 * numbered of first's two neighbours (as it is when they are the same
 * city).  Returns 0, leaving the tour as it was, when first is not in it
 * (a crossover that does not keep permutations can lose a city). */
static inline int tour_standard_form(uint16_t *tour, int n, uint16_t first) {
    int at = 0;
    while (at < n && tour[at] != first) ++at;
    if (at == n) return 0;
    if (at > 0) { /* rotate left by at: three reversals */
        tour_reverse(tour, 0, at - 1);
        tour_reverse(tour, at, n - 1);
        tour_reverse(tour, 0, n - 1);
    }
    if (n > 2 && tour[n - 1] < tour[1]) tour_reverse(tour, 1, n - 1);
    return 1;
}

/* TSPLIB's length of the closed tour. */
static inline long tour_length(const Tour *t, const uint16_t *tour) {
    long length = 0;
    int k, n = t->cities;
    for (k = 0; k < n; ++k) length += t->distance[tour[k] * n + tour[(k + 1) % n]];
    return length;
}

/* 2-opt moves, each reversing the stretch between two edges when that
 * shortens the tour, until none does; position 0 keeps its city. */
static inline void tour_two_opt(const Tour *t, uint16_t *tour) {
    int i, j, improved = 1, n = t->cities;
    const int *d = t->distance;
    while (improved) {
        improved = 0;
        for (i = 0; i < n - 2; ++i)
            for (j = i + 2; j < n - (i == 0); ++j) {
                int a = tour[i], b = tour[i + 1], c = tour[j], e = tour[(j + 1) % n];
                if (d[a * n + c] + d[b * n + e] < d[a * n + b] + d[c * n + e]) {
                    tour_reverse(tour, i + 1, j);
                    improved = 1;
                }
            }
    }
}

/* Fills the table of rounded edges from n coordinate pairs; 0 when out of
 * memory. */
static inline int tour_set_cities(Tour *t, int n, const double *x, const double *y) {
    int a, b;
    free(t->distance);
    t->cities = n;
    t->distance = (int *)malloc(sizeof *t->distance * (size_t)n * (size_t)n);
    if (!t->distance) return 0;
    for (a = 0; a < n; ++a)
        for (b = 0; b < n; ++b) {
            double dx = x[a] - x[b], dy = y[a] - y[b];
            t->distance[a * n + b] = (int)(sqrt(dx * dx + dy * dy) + 0.5);
        }
    return 1;
}

/* Reads a TSPLIB file of EDGE_WEIGHT_TYPE EUC_2D: its NAME, DIMENSION and
 * NODE_COORD_SECTION (city k + 1 of the file is city k here).  Returns 0
 * with a message on stderr when the file cannot be read or is of another
 * kind; the recipes then stop. */
static inline int tour_read_tsplib(Tour *t, const char *path) {
    FILE *f = fopen(path, "r");
    char line[256], key[64];
    double *x = NULL, *y = NULL;
    int n = 0, read = 0, ok = 0, euc = 0;
    if (!f) {
        fprintf(stderr, "cannot open %s\n", path);
        return 0;
    }
    t->name[0] = '\0';
    while (fgets(line, sizeof line, f)) {
        char *colon = strchr(line, ':'), *value;
        if (strncmp(line, "NODE_COORD_SECTION", 18) == 0) break;
        if (!colon) continue;
        *colon = '\0';
        value = colon + 1;
        if (sscanf(line, "%63s", key) != 1) continue;
        if (strcmp(key, "NAME") == 0) sscanf(value, "%63s", t->name);
        else if (strcmp(key, "DIMENSION") == 0) n = atoi(value);
        else if (strcmp(key, "EDGE_WEIGHT_TYPE") == 0) euc = strstr(value, "EUC_2D") != NULL;
    }
    if (!euc || n < 3 || n > 32767) {
        fprintf(stderr, "%s: not a TSPLIB EUC_2D instance of 3 to 32767 cities\n", path);
        goto done;
    }
    x = (double *)malloc(sizeof *x * (size_t)n);
    y = (double *)malloc(sizeof *y * (size_t)n);
    if (!x || !y) goto done;
    while (read < n && fgets(line, sizeof line, f)) {
        int city;
        double cx, cy;
        if (sscanf(line, "%d %lf %lf", &city, &cx, &cy) != 3) break;
        if (city != read + 1) break;
        x[read] = cx;
        y[read] = cy;
        ++read;
    }
    if (read != n) {
        fprintf(stderr, "%s: NODE_COORD_SECTION holds %d of its %d cities in order\n", path, read,
                n);
        goto done;
    }
    ok = tour_set_cities(t, n, x, y);
done:
    free(x);
    free(y);
    fclose(f);
    return ok;
}

#endif

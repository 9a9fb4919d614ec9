/*
 * tesmo-demo - TESMO32 solving three problems whose optimum is known.
 *
 *   tour       48 cities on a circle; the shortest tour is the polygon.
 *   rastrigin  the 10-dimensional Rastrigin function; its minimum is 0.
 *   knapsack   30 items, each taken or not; the optimum comes from a small
 *              dynamic program.
 *
 * The host side of a genetic algorithm is all here: declare the genes,
 * then generation after generation read every individual's values,
 * evaluate them, store one fitness per individual (larger is better) and
 * call Reproduce.  Only the public header is used.
 *
 * With --checkpoint FILE the demo puts its run aside every 100 generations
 * (the population, the generator's state and its own loop, see
 * checkpoint.c); --resume FILE takes it up again and prints what the run
 * would have printed from there on.
 *
 * The same --seed prints the same output on every platform.  The library
 * promises the same populations for the same calls; the host keeps its own
 * side exact as well: its arithmetic is plain IEEE (see problems.c) and
 * every number is printed with an explicit precision.  What differs from
 * run to run, the time each problem took, goes to stderr.
 */
#if defined(__MINGW32__) && !defined(__USE_MINGW_ANSI_STDIO)
#  define __USE_MINGW_ANSI_STDIO 1 /* printf rounds as the C standard says */
#endif
#if !defined(_WIN32) && !defined(_POSIX_C_SOURCE)
#  define _POSIX_C_SOURCE 200809L  /* fileno, isatty */
#endif

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#ifdef _WIN32
#  include <io.h>
#  define stdout_is_terminal() _isatty(_fileno(stdout))
#else
#  include <unistd.h>
#  define stdout_is_terminal() isatty(fileno(stdout))
#endif

#include "checkpoint.h"
#include "problems.h"
#include "tesmo32.h"

/* ------------------------------------------------------------------------
 * Running one problem
 * ---------------------------------------------------------------------- */

typedef struct {
    int generations; /* 0: the problem's default */
    int population;  /* 0: the problem's default */
    int tty;         /* stdout is a terminal: draw a progress bar */
    FILE *svg;
    const char *checkpoint; /* put the run aside here every 100 generations */
    DemoState state;        /* where the run stands, for the checkpoints */
    int resumed;            /* the first run() takes up the loaded population */
    int16_t resumed_population;
} Options;

#define CHECKPOINT_EVERY 100

static void draw_bar(const char *name, int generation, int limit) {
    const int width = 30;
    int k, filled = (int)((long)width * generation / limit);
    printf("\r  %-9s [", name);
    for (k = 0; k < width; ++k) putchar(k < filled ? '#' : '.');
    printf("] %d/%d", generation, limit);
    fflush(stdout);
}

static void clear_bar(void) {
    printf("\r\033[K");
}

static void svg_tour(FILE *svg, uint16_t *order, double length, double optimum);
static void svg_curve(FILE *svg, int slot, const char *name, const double *distance, int count);

/* Runs one problem; returns 1 when its optimum was reached.  A resumed
 * run starts from the loaded population and the loop state of the
 * checkpoint instead of a new population. */
static int run(const Problem *problem, int slot, Options *options) {
    int16_t p, size, best;
    int limit = options->generations ? options->generations : problem->generations;
    /* About eight progress lines at least, for short runs. */
    int every = limit >= 8 * problem->every ? problem->every : limit >= 8 ? limit / 8 : 1;
    int g = 0, reached, restarts = 0, stagnant = 0;
    double sign = problem->minimise ? -1.0 : 1.0, best_objective, distance;
    double *curve = malloc(sizeof *curve * (size_t)(limit + 1));
    float last_best = 0.0f;
    char line[200];
    clock_t started = clock();

    if (!curve) {
        fprintf(stderr, "%s: out of memory\n", program);
        exit(1);
    }
    size = (int16_t)(options->population ? options->population : problem->population);
    if (options->resumed) {
        options->resumed = 0;
        p = options->resumed_population;
        g = options->state.generation;
        restarts = options->state.restarts;
        stagnant = options->state.stagnant;
        last_best = options->state.last_best;
    } else {
        must(GetNextPopulation(&p), "GetNextPopulation");
        must(MakePopulation(&p, &size), "MakePopulation");
        problem->declare(p);
    }

    printf("%s: %s, population %d, up to %d generations, optimum ", problem->name,
           problem->title, size, limit);
    printf(problem->format, problem->optimum);
    printf("\n");
    snprintf(line, sizeof line, "  generation %%5d  best %s  mean %s  distance %s\n",
             problem->format, problem->format, problem->format);

    for (;; ++g) {
        float fitness, mean;
        int16_t i;
        if (options->checkpoint && g > 0 && g % CHECKPOINT_EVERY == 0 &&
            g != options->state.generation) {
            options->state.generation = g;
            options->state.restarts = restarts;
            options->state.stagnant = stagnant;
            options->state.last_best = last_best;
            char why[256];
            if (checkpoint_write(options->checkpoint, p, &options->state, why, sizeof why) != 0) {
                fprintf(stderr, "%s: cannot write the checkpoint %s: %s\n", program,
                        options->checkpoint, why);
                exit(1);
            }
        }
        /* Evaluate the generation: one fitness per individual. */
        for (i = 0; i < size; ++i) {
            fitness = (float)(sign * problem->evaluate(p, i));
            must(PutFitness(&p, &i, &fitness), "PutFitness");
        }
        must(FindBest(&p, &best, &fitness), "FindBest");
        must(CalcMeanFitness(&p, &mean), "CalcMeanFitness");
        best_objective = sign * fitness;
        distance = fabs(best_objective - problem->optimum);
        reached = distance <= problem->tolerance;
        curve[g] = distance;

        if (g % every == 0 || reached || g == limit) {
            if (options->tty) clear_bar();
            printf(line, g, best_objective, sign * mean, distance);
        }
        if (reached || g == limit) break;
        if (options->tty) draw_bar(problem->name, g, limit);

        /* Reproduce restarts the population once the best fitness has stood
         * still for the extinction threshold; the host can tell when. */
        if (g > 0 && fitness == last_best) {
            if (++stagnant >= problem->restart_after) {
                ++restarts;
                stagnant = 0;
            }
        } else {
            stagnant = 0;
        }
        last_best = fitness;
        must(Reproduce(&p), "Reproduce");
    }
    if (options->tty) clear_bar();

    if (reached)
        snprintf(line, sizeof line, "%%s: optimum %s reached at generation %%d", problem->format);
    else
        snprintf(line, sizeof line, "%%s: best %s after %%d generations, distance %s",
                 problem->format, problem->format);
    printf(line, problem->name, reached ? problem->optimum : best_objective, g, distance);
    printf(", %d restart%s\n", restarts, restarts == 1 ? "" : "s");
    fflush(stdout);
    /* The time on stderr: stdout stays the same text for the same seed
     * everywhere, which the tests compare. */
    fprintf(stderr, "  (%s took %.2f s)\n", problem->name,
            (double)(clock() - started) / CLOCKS_PER_SEC);

    if (options->svg) {
        if (problem == &problems[TOUR]) {
            uint16_t order[CITIES];
            int16_t number = 0;
            must(GetEnumChromosome(&p, &best, &number, order), "GetEnumChromosome");
            svg_tour(options->svg, order, best_objective, problem->optimum);
        }
        svg_curve(options->svg, slot, problem->name, curve, g + 1);
    }
    must(KillPopulation(&p), "KillPopulation");
    free(curve);
    return reached;
}

/* ------------------------------------------------------------------------
 * The picture: the best tour on the left, then one convergence curve per
 * problem (distance to the optimum per generation, logarithmic).
 * ---------------------------------------------------------------------- */

static void svg_tour(FILE *svg, uint16_t *order, double length, double optimum) {
    int k;
    fprintf(svg, "<g transform=\"translate(170 160)\">\n"
                 "<circle r=\"100\" fill=\"none\" stroke=\"#ddd\"/>\n<polygon points=\"");
    for (k = 0; k < CITIES; ++k)
        fprintf(svg, "%s%.2f,%.2f", k ? " " : "", city_x[order[k]], -city_y[order[k]]);
    fprintf(svg, "\" fill=\"none\" stroke=\"#1565c0\" stroke-width=\"1.5\"/>\n");
    for (k = 0; k < CITIES; ++k)
        fprintf(svg, "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"2.5\" fill=\"#c62828\"/>\n",
                city_x[k], -city_y[k]);
    fprintf(svg, "<text y=\"-130\" text-anchor=\"middle\">best tour %.4f, optimum %.4f</text>\n"
                 "</g>\n", length, optimum);
}

static void svg_curve(FILE *svg, int slot, const char *name, const double *distance, int count) {
    const double left = 360.0 + 300.0 * slot, top = 40.0, width = 260.0, height = 240.0;
    int k;
    fprintf(svg, "<g>\n<text x=\"%.0f\" y=\"%.0f\">%s: distance to the optimum</text>\n"
                 "<rect x=\"%.0f\" y=\"%.0f\" width=\"%.0f\" height=\"%.0f\" fill=\"none\" stroke=\"#999\"/>\n",
            left, top - 10, name, left, top, width, height);
    for (k = 4; k >= -6; k -= 2) { /* grid lines at 1e4, 1e2, 1, ... 1e-6 */
        double y = top + height * (4 - k) / 10.0;
        fprintf(svg, "<line x1=\"%.0f\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\" stroke=\"#eee\"/>\n"
                     "<text x=\"%.0f\" y=\"%.1f\" font-size=\"10\" text-anchor=\"end\">1e%d</text>\n",
                left, y, left + width, y, left - 3, y + 3, k);
    }
    fprintf(svg, "<polyline fill=\"none\" stroke=\"#2e7d32\" stroke-width=\"1.5\" points=\"");
    for (k = 0; k < count; ++k) {
        /* 1e4 at the top, 1e-6 (and 0) at the bottom. */
        double d = distance[k] > 1e-6 ? distance[k] : 1e-6;
        fprintf(svg, "%s%.2f,%.2f", k ? " " : "", left + width * k / (count > 1 ? count - 1 : 1),
                top + height * (4.0 - log10(d)) / 10.0);
    }
    fprintf(svg, "\"/>\n<text x=\"%.0f\" y=\"%.0f\" font-size=\"11\">"
                 "generations 0..%d</text>\n</g>\n",
            left, top + height + 18, count - 1);
}

/* ------------------------------------------------------------------------
 * Command line
 * ---------------------------------------------------------------------- */

static void usage(void) {
    printf("usage: %s [options]\n"
           "  --problem NAME    tour, rastrigin, knapsack or all (default all)\n"
           "  --seed N          random seed, -32768..32767 (default 1)\n"
           "  --generations N   generation limit, 1..100000 (default per problem)\n"
           "  --population N    individuals per population, 4..2000 (default per problem)\n"
           "  --svg FILE        draw the best tour and the convergence curves into FILE\n"
           "  --checkpoint FILE put the run aside in FILE every %d generations\n"
           "  --resume FILE     take up the run put aside in FILE (its options with it)\n"
           "  --help            show this help\n"
           "Each problem prints, every few generations, the best and the mean of its\n"
           "objective and the distance: how far the best is from the known optimum\n"
           "(the problem is solved when it is within the problem's tolerance).  A\n"
           "restart: when the best has not improved for some generations (the\n"
           "extinction threshold), the library keeps the best individual and replaces\n"
           "the rest with its mutated copies; each problem's last line counts them.\n"
           "How long each problem took goes to stderr.\n"
           "The same seed prints the same output on every platform.\n",
           program, CHECKPOINT_EVERY);
}

static void bad_usage(const char *message, const char *value) {
    fprintf(stderr, "%s: %s%s%s\ntry '%s --help'\n", program, message, value ? ": " : "",
            value ? value : "", program);
    exit(2);
}

static long number_argument(const char *flag, const char *text, long lo, long hi) {
    char message[100], *end;
    long v;
    if (!text) bad_usage("missing value after", flag);
    v = strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || v < lo || v > hi) {
        snprintf(message, sizeof message, "%s takes a whole number from %ld to %ld", flag, lo, hi);
        bad_usage(message, text);
    }
    return v;
}

int main(int argc, char **argv) {
    Options options;
    const char *which = "all", *svg_path = NULL, *resume_path = NULL;
    int16_t seed = 1;
    int k, solved = 0, count = 0, first = 0, chosen = 0;

    memset(&options, 0, sizeof options);

    for (k = 1; k < argc; ++k) {
        const char *flag = argv[k], *value = k + 1 < argc ? argv[k + 1] : NULL;
        if (strcmp(flag, "--help") == 0 || strcmp(flag, "-h") == 0) {
            usage();
            return 0;
        } else if (strcmp(flag, "--problem") == 0) {
            if (!value) bad_usage("missing value after", flag);
            which = value;
        } else if (strcmp(flag, "--seed") == 0) {
            seed = (int16_t)number_argument(flag, value, -32768, 32767);
        } else if (strcmp(flag, "--generations") == 0) {
            options.generations = (int)number_argument(flag, value, 1, GENERATIONS_MAX);
        } else if (strcmp(flag, "--population") == 0) {
            options.population = (int)number_argument(flag, value, POPULATION_MIN, POPULATION_MAX);
        } else if (strcmp(flag, "--svg") == 0) {
            if (!value) bad_usage("missing value after", flag);
            svg_path = value;
        } else if (strcmp(flag, "--checkpoint") == 0) {
            if (!value) bad_usage("missing value after", flag);
            options.checkpoint = value;
        } else if (strcmp(flag, "--resume") == 0) {
            if (!value) bad_usage("missing value after", flag);
            resume_path = value;
        } else {
            bad_usage("unknown option", flag);
        }
        if (strcmp(flag, "--checkpoint") != 0 && strcmp(flag, "--resume") != 0) chosen = 1;
        ++k; /* every option but --help takes a value */
    }
    if (resume_path && chosen)
        bad_usage("--resume takes the options of the run it resumes; give only --checkpoint with it",
                  NULL);
    for (k = 0; k < PROBLEM_COUNT && strcmp(which, problems[k].name) != 0; ++k) {}
    if (k == PROBLEM_COUNT && strcmp(which, "all") != 0)
        bad_usage("--problem takes tour, rastrigin, knapsack or all", which);

    if (svg_path) {
        options.svg = fopen(svg_path, "w");
        if (!options.svg) {
            fprintf(stderr, "%s: cannot write %s\n", program, svg_path);
            return 1;
        }
        fprintf(options.svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1260\" height=\"320\""
                             " font-family=\"sans-serif\" font-size=\"13\">\n"
                             "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
    }
    options.tty = stdout_is_terminal();

    problems_setup();
    if (resume_path) {
        const char *why = "is not a tesmo-demo checkpoint";
        if (checkpoint_read(resume_path, &options.resumed_population, &options.state, &why) != 0) {
            fprintf(stderr, "%s: %s %s\n", program, resume_path, why);
            return 1;
        }
        /* A file with the right CRC can still hold numbers the demo never
         * writes: a generation past the limit would index past the curve. */
        if (!resume_fits(&options.state, options.resumed_population, &why)) {
            KillPopulation(&options.resumed_population);
            fprintf(stderr, "%s: %s %s\n", program, resume_path, why);
            return 1;
        }
        options.resumed = 1;
        seed = (int16_t)options.state.seed;
        which = options.state.problem < 0 ? "all" : problems[options.state.problem].name;
        options.generations = options.state.generations;
        options.population = options.state.population;
        first = options.state.current;
        solved = options.state.solved;
        count = options.state.count;
        printf("TESMO32 demo, seed %d, resumed at %s generation %d\n", seed,
               problems[first].name, (int)options.state.generation);
    } else {
        must(SetGenSeed(&seed), "SetGenSeed");
        printf("TESMO32 demo, seed %d\n", seed);
        options.state.seed = seed;
        options.state.problem = -1;
        for (k = 0; k < PROBLEM_COUNT; ++k)
            if (strcmp(which, problems[k].name) == 0) options.state.problem = k;
        options.state.generations = options.generations;
        options.state.population = options.population;
    }
    for (k = first; k < PROBLEM_COUNT; ++k) {
        if (strcmp(which, "all") != 0 && strcmp(which, problems[k].name) != 0) continue;
        printf("\n");
        options.state.current = k;
        options.state.solved = solved;
        options.state.count = count;
        if (!options.resumed) options.state.generation = 0;
        solved += run(&problems[k], k, &options);
        ++count;
    }
    printf("\n%d of %d problem%s solved to the optimum\n", solved, count, count == 1 ? "" : "s");

    if (options.svg) {
        fprintf(options.svg, "</svg>\n");
        if (fclose(options.svg) != 0) {
            fprintf(stderr, "%s: cannot write %s\n", program, svg_path);
            return 1;
        }
        printf("picture written to %s\n", svg_path);
    }
    return 0;
}

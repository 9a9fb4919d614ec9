"""subset.py - the subset recipe in Python, the twin of ../subset.c: a 0/1
knapsack of 250 strongly correlated items, with the same settings, flags
and output lines as recipe_subset.

    python3 examples/recipes/python/subset.py [--seeds 3] [--option 0] ...

One integer scalar chromosome over {0, 1} per item holds the choice.  Each
generation the host reads every choice at once (chromosome_vector, one
call per item), repairs the overweight ones (dropping the items of lowest
value per weight until it fits, then adding the best remaining items that
still fit) and stores them back (put_chromosome_vector).  --option: 1 the
recipe; 0 no repair, an overweight choice scoring its value less 4 per unit
of excess weight; 3 and 2 the same with one enum chromosome of kind 0 over
{0, 1} instead.
"""

import sys

import numpy

import recipe

ITEMS = 250
RANGE = 1000  # weights 10..RANGE, values weight + RANGE / 10


def instance():
    """The items of subset.c's fixed linear congruential sequence: weights,
    values, the capacity, the items by value per weight (best first) and
    the optimum from a dynamic program over the capacity."""
    state, weight = 20260101, []
    for _ in range(ITEMS):
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        weight.append(10 + (state >> 16) % (RANGE - 9))
    weight = numpy.array(weight, dtype=numpy.int64)
    value = weight + RANGE // 10
    capacity = int(weight.sum()) // 2
    # value / weight = 1 + (RANGE / 10) / weight: the lighter item first
    # (a stable sort, as subset.c's insertion sort).
    by_ratio = numpy.argsort(weight, kind="stable")
    best = numpy.zeros(capacity + 1, dtype=numpy.int64)  # best[w]: most value within w
    for w, v in zip(weight, value):
        best[w:] = numpy.maximum(best[w:], best[:capacity + 1 - w] + v)
    return weight, value, capacity, by_ratio, int(best[capacity])


class Subset(recipe.Problem):
    name = "subset"
    title = "0/1 knapsack, 250 strongly correlated items"
    option_help = ("1: scalar genes, repaired and stored back; 0: penalty instead; "
                   "3, 2: the same, enum genes")
    minimise = False
    format = "%.0f"

    def __init__(self):
        self.weight, self.value, self.capacity, self.by_ratio, self.optimum = instance()

    @staticmethod
    def scalar(s):
        return s.option < 2

    def declare(self, pop, s):
        if self.scalar(s):
            for _ in range(ITEMS):
                pop.make_chromosome(lower=0.0, upper=1.0, resolution=2, integer=True)
        else:
            pop.make_enum(2, ITEMS, kind=0)  # kind 0: free values

    def evaluate(self, pop, s):
        if self.scalar(s):
            taken = numpy.column_stack([pop.chromosome_vector(c) != 0 for c in range(ITEMS)])
        else:
            taken = pop.enum_matrix(0) != 0
        total_weight = taken.astype(numpy.int64) @ self.weight
        total_value = taken.astype(numpy.int64) @ self.value
        if s.option not in (1, 3):
            return numpy.where(total_weight <= self.capacity, total_value,
                               total_value - 4 * (total_weight - self.capacity))
        # Drop the worst items until each choice fits, then fill with the
        # best that still fit: every choice at once, item by item.
        for item in self.by_ratio[::-1]:
            drop = taken[:, item] & (total_weight > self.capacity)
            taken[drop, item] = False
            total_weight -= drop * self.weight[item]
            total_value -= drop * self.value[item]
        for item in self.by_ratio:
            add = ~taken[:, item] & (total_weight + self.weight[item] <= self.capacity)
            taken[add, item] = True
            total_weight += add * self.weight[item]
            total_value += add * self.value[item]
        if self.scalar(s):
            for c in range(ITEMS):
                pop.put_chromosome_vector(c, taken[:, c].astype(numpy.float32))
        else:
            pop.put_enum_matrix(0, taken.astype(numpy.uint16))
        return total_value


def main():
    s = recipe.Settings(
        evaluations=50000, seeds=10, first_seed=1, population=100,
        strategy=1, gap=0.8, scaling=2.0, crossover=0.8, mutation=0.004,
        enum_kind=0, enum_crossover=1.0,   # enum genes: one-point crossover
        enum_mutation=0.004,               # enum genes: about one swap per offspring
        restart_after=50, restart_rate=0.01, option=1)
    return recipe.recipe_main(Subset(), s)


if __name__ == "__main__":
    sys.exit(main())

"""tesmo32.statuses: the library's status codes, their names and reasons,
and TesmoError, the exception a status other than StatusOk becomes.

The numbers are the header's (include/tesmo32.h) and the reasons the
Meaning column of docs/api.md's status table, word for word: the binding's
tests compare the names and numbers with the header, and
tests/docs/check_status_texts.py the reasons with the docs, so that none of
the three can drift from the others.
"""

# Status codes, as in tesmo32.h.
StatusOk = 0
StatusUnavailable = 1
StatusOutOfMemory = 2
StatusBadPopulation = 3
StatusBadPopulationSize = 4
StatusBadChromosome = 5
StatusBadResolution = 6
StatusBadIndividual = 7
StatusBadRange = 8
StatusValueOutOfRange = 9
StatusFreeFailed = 10
StatusBadScaling = 11
StatusCannotScale = 12
StatusBadCrossoverKind = 13
StatusBadStrategy = 14
StatusBadCrossoverProbability = 15
StatusBadMutationProbability = 16
StatusBadGenerationGap = 17
StatusNegativeFitness = 18
StatusBadEnumChromosome = 19
StatusBadEnumRange = 20
StatusBadEnumLength = 21
StatusBadEnumKind = 22
StatusBadEnumOperatorKind = 23
StatusBadEnumCrossoverProbability = 24
StatusBadEnumMutationProbability = 25
StatusNoChromosomes = 26
StatusNoPopulation = 27
StatusPopulationBusy = 28
StatusBadPool = 29
StatusBadPoolResolution = 30
StatusBadPoolRange = 31
StatusPoolValueOutOfRange = 32
StatusBadPoolLength = 33
StatusBadDiversityProbability = 34
StatusBadDiversityAmplitude = 35
StatusBadExtinctionThreshold = 36
StatusBadExtinctionRate = 37
StatusOtherThread = 38  # another thread is inside the library; nothing was done
StatusBadImage = 39
StatusBufferTooSmall = 40
StatusBadPumpInterval = 41

#: Status number -> name, e.g. STATUS_NAMES[3] == "StatusBadPopulation".
STATUS_NAMES = {value: name for name, value in globals().items()
                if name.startswith("Status") and isinstance(value, int)}

__all__ = ["TesmoError", "STATUS_NAMES", "STATUS_REASONS"] + [
    STATUS_NAMES[number] for number in sorted(STATUS_NAMES)]


#: Status number -> why it is returned, in one line: the Meaning column of
#: the status table in docs/api.md, word for word (a test compares them).
STATUS_REASONS = {
    0: "success",
    1: "no free population slot; GetSize selector not 1..4",
    2: "a storage block could not be created or grown",
    3: "population number outside 0..127 or its slot free; for MakePopulation, the slot already in use",
    4: "population size outside 4..2000",
    5: "scalar chromosome number out of sequence (declaration) or out of range",
    6: "real chromosome resolution not 1, 2 or 3",
    7: "individual outside 0..N-1",
    8: "chromosome bounds out of order, not finite, or unfit for an integer chromosome",
    9: "value outside the chromosome's closed range, or NaN",
    10: "the platform refused to release a storage block",
    11: "scaling multiple not in (1, 100]",
    12: "the fitness values are all (nearly) equal, not finite, or too large to scale: the population may have converged, or no fitness was put",
    13: "crossover kind not 1",
    14: "strategy not 0 or 1",
    15: "crossover probability not in [0, 1]",
    16: "mutation probability not in [0, 1]",
    17: "generation gap not in (0, 1]",
    18: "a scaled fitness fell below 0",
    19: "enum chromosome number out of sequence (declaration) or out of range",
    20: "enum value count below 2",
    21: "enum length outside 2..500",
    22: "enum kind not 0 or 1",
    23: "enum operator kind not 0 or 1",
    24: "enum crossover probability not in (0, 1]",
    25: "enum mutation probability not in [0, 1]",
    26: "the population has no gene at all",
    27: "no slot is in use",
    28: "the population is being worked on by an interrupted call",
    29: "pool number out of sequence (declaration) or out of range",
    30: "pool resolution not 1, 2 or 3",
    31: "pool bounds out of order or not finite",
    32: "a pool value outside the pool's closed range, or NaN",
    33: "pool element count outside 1..10000",
    34: "diversity probability not in [0, 1]",
    35: "diversity amplitude not in [0, 1]",
    36: "extinction threshold negative",
    37: "extinction rate not in [0, 1]",
    38: "another thread is inside the library; nothing was done",
    39: "the image is damaged (length, magic, version, checksum) or holds a count, setting, "
        "gene or code that no population can have",
    40: "the buffer is smaller than the image; the size needed is written back",
    41: "pump interval below 1",
}


class TesmoError(Exception):
    """A TESMO32 operation returned a status other than StatusOk.

    status is the number, name the status name ("StatusBadPopulation"),
    operation the C operation that returned it and reason why, in one line
    (STATUS_REASONS); detail, when the raiser knows more (the runner says
    which of StatusCannotScale's causes it met), follows it.  The message
    holds them all:

        MakePopulation: StatusBadPopulationSize (4): population size outside 4..2000
    """

    def __init__(self, status, operation, detail=None):
        self.status = status
        self.name = STATUS_NAMES.get(status, "status %d" % status)
        self.operation = operation
        self.reason = STATUS_REASONS.get(status, "")
        self.detail = detail
        message = "%s: %s (%d)" % (operation, self.name, status)
        message += (": " + self.reason if self.reason else "") + (": " + detail if detail else "")
        super().__init__(message)

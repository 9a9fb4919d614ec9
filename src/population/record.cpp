/*
 * record.cpp - the two population tables.
 */
#include "limits.h"
#include "population/record.h"

namespace tesmo {

// Index p in both tables belongs to the same slot.
PopulationRecord populationTables[2][kPopulationSlots];

void ClearPopulationTables() {
    for (auto &table : populationTables)
        for (auto &r : table) {
            // The other fields keep their old values.
            r.inUse = 0;
            r.blockHandle = 0;
        }
}

// Swaps whole records, block handles included, so no block contents move; p must be below
// kPopulationSlots.
void ExchangeRecords(int p) {
    PopulationRecord t = populationTables[0][p];
    populationTables[0][p] = populationTables[1][p];
    populationTables[1][p] = t;
}

} // namespace tesmo

/*
 * eil76.h - the 76-city instance eil76 of TSPLIB (G. Reinelt, Universitaet
 * Heidelberg; from Christofides and Eilon), EDGE_WEIGHT_TYPE EUC_2D.  The
 * coordinates are those of its NODE_COORD_SECTION, city k + 1 of the file
 * being city k here.  The optimal tour is 538 long under TSPLIB's metric:
 * each edge the Euclidean distance rounded to the nearest integer.
 */
#define EIL76_CITIES 76
#define EIL76_OPTIMUM 538
static const int eil76[EIL76_CITIES][2] = {
    {22, 22}, {36, 26}, {21, 45}, {45, 35}, {55, 20}, {33, 34}, {50, 50},
    {55, 45}, {26, 59}, {40, 66}, {55, 65}, {35, 51}, {62, 35}, {62, 57},
    {62, 24}, {21, 36}, {33, 44}, {9, 56}, {62, 48}, {66, 14}, {44, 13},
    {26, 13}, {11, 28}, {7, 43}, {17, 64}, {41, 46}, {55, 34}, {35, 16},
    {52, 26}, {43, 26}, {31, 76}, {22, 53}, {26, 29}, {50, 40}, {55, 50},
    {54, 10}, {60, 15}, {47, 66}, {30, 60}, {30, 50}, {12, 17}, {15, 14},
    {16, 19}, {21, 48}, {50, 30}, {51, 42}, {50, 15}, {48, 21}, {12, 38},
    {15, 56}, {29, 39}, {54, 38}, {55, 57}, {67, 41}, {10, 70}, {6, 25},
    {65, 27}, {40, 60}, {70, 64}, {64, 4}, {36, 6}, {30, 20}, {20, 30},
    {15, 5}, {50, 70}, {57, 72}, {45, 42}, {38, 33}, {50, 4}, {66, 8},
    {59, 5}, {35, 60}, {27, 24}, {40, 20}, {40, 37}, {40, 40},
};

Attribute VB_Name = "TESMO32"
' TESMO32.bas - the TESMO32 genetic-algorithm engine for VBA.
'
' Import this module (File > Import File in the VBA editor) and put
' TESMO32.dll where Office finds it: the 32-bit DLL for 32-bit Office, the
' 64-bit DLL for 64-bit Office (see docs/hosts.md).  Every operation takes
' all of its arguments by reference and returns a status, StatusOk (0) on
' success; the constants below name the others.
'
'   C type          VBA type   notes
'   int16_t *       Integer    numbers, counts, kinds, flags, the seed
'   uint16_t *      Integer    enum values, value counts, counters: 0..32767
'                              as they are, 32768..65535 as the value - 65536
'   float *         Single     every real value
'   int32_t *       Long       the generator's state, image sizes
'   uint8_t *       Byte       an image: pass buffer(0) of a Byte array
'   array           pass its first element, e.g. values(0), of an array
'                   holding as many elements as the gene or count says
'
' No argument is a pointer-sized value, so LongPtr is needed nowhere: the
' same declarations serve 32-bit and 64-bit Office.  VBA7 (Office 2010 and
' later) requires PtrSafe; older versions take the plain Declare.
'
' Example:
'   Dim population As Integer, size As Integer
'   size = 50
'   If GetNextPopulation(population) <> StatusOk Then Exit Sub
'   If MakePopulation(population, size) <> StatusOk Then Exit Sub
Option Explicit

#If VBA7 Then

' Populations
Public Declare PtrSafe Function MakePopulation Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef size As Integer) As Integer
Public Declare PtrSafe Function KillPopulation Lib "TESMO32.dll" ( _
    ByRef population As Integer) As Integer
Public Declare PtrSafe Function GetNextPopulation Lib "TESMO32.dll" ( _
    ByRef population As Integer) As Integer
Public Declare PtrSafe Function GetMaxPopulNum Lib "TESMO32.dll" ( _
    ByRef population As Integer) As Integer
Public Declare PtrSafe Function GetPopulParam Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef generation As Integer, _
    ByRef size As Integer, _
    ByRef chromosomeCount As Integer, _
    ByRef poolCount As Integer, _
    ByRef enumCount As Integer) As Integer
Public Declare PtrSafe Function GetSize Lib "TESMO32.dll" ( _
    ByRef selector As Integer, _
    ByRef size As Integer) As Integer
Public Declare PtrSafe Function SetGenSeed Lib "TESMO32.dll" (ByRef seed As Integer) As Integer

' Scalar chromosomes: one real or integer value per individual
Public Declare PtrSafe Function MakeChromosome Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef chromosome As Integer, _
    ByRef resolution As Integer, _
    ByRef upper As Single, _
    ByRef lower As Single, _
    ByRef isInteger As Integer) As Integer
Public Declare PtrSafe Function GetChromosome Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef individual As Integer, _
    ByRef chromosome As Integer, _
    ByRef value As Single) As Integer
Public Declare PtrSafe Function PutChromosome Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef individual As Integer, _
    ByRef chromosome As Integer, _
    ByRef value As Single) As Integer

' Chromosome pools: values(0) is the first element of an array of elementCount values
Public Declare PtrSafe Function MakeChromosomePool Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef pool As Integer, _
    ByRef elementCount As Integer, _
    ByRef resolution As Integer, _
    ByRef upper As Single, _
    ByRef lower As Single) As Integer
Public Declare PtrSafe Function GetChromosomePool Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef individual As Integer, _
    ByRef pool As Integer, _
    ByRef values As Single) As Integer
Public Declare PtrSafe Function PutChromosomePool Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef individual As Integer, _
    ByRef pool As Integer, _
    ByRef values As Single) As Integer

' Enum chromosomes: values(0) is the first element of an array of length symbols
Public Declare PtrSafe Function MakeEnumChromosome Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef number As Integer, _
    ByRef valueCount As Integer, _
    ByRef length As Integer, _
    ByRef kind As Integer) As Integer
Public Declare PtrSafe Function GetEnumChromosome Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef individual As Integer, _
    ByRef number As Integer, _
    ByRef values As Integer) As Integer
Public Declare PtrSafe Function PutEnumChromosome Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef individual As Integer, _
    ByRef number As Integer, _
    ByRef values As Integer) As Integer
Public Declare PtrSafe Function GetEnumChromosomeParm Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef number As Integer, _
    ByRef valueCount As Integer, _
    ByRef length As Integer) As Integer

' Fitness: larger is better
Public Declare PtrSafe Function PutFitness Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef individual As Integer, _
    ByRef fitness As Single) As Integer
Public Declare PtrSafe Function GetFitness Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef individual As Integer, _
    ByRef fitness As Single) As Integer
Public Declare PtrSafe Function FindBest Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef individual As Integer, _
    ByRef fitness As Single) As Integer
Public Declare PtrSafe Function CalcMeanFitness Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef mean As Single) As Integer
Public Declare PtrSafe Function CalcOrderArrayPath Lib "TESMO32.dll" ( _
    ByRef count As Integer, _
    ByRef order As Integer, _
    ByRef x As Single, _
    ByRef y As Single, _
    ByRef length As Single) As Integer

' Breeding
Public Declare PtrSafe Function SetStrategy Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef strategy As Integer, _
    ByRef generationGap As Single, _
    ByRef scaling As Single) As Integer
Public Declare PtrSafe Function SetOperators Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef kind As Integer, _
    ByRef crossover As Single, _
    ByRef mutation As Single) As Integer
Public Declare PtrSafe Function SetEnumOperators Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef kind As Integer, _
    ByRef crossover As Single, _
    ByRef mutation As Single) As Integer
Public Declare PtrSafe Function SetDiversity Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef probability As Single, _
    ByRef amplitude As Single) As Integer
Public Declare PtrSafe Function SetExtinction Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef threshold As Integer, _
    ByRef rate As Single) As Integer
Public Declare PtrSafe Function Reproduce Lib "TESMO32.dll" (ByRef population As Integer) As Integer

' Extensions
Public Declare PtrSafe Function SetPumpInterval Lib "TESMO32.dll" ( _
    ByRef positions As Integer) As Integer
' Checkpoint and resume: buffer(0) is the first element of a Byte array
Public Declare PtrSafe Function GetGenState Lib "TESMO32.dll" (ByRef state As Long) As Integer
Public Declare PtrSafe Function SetGenState Lib "TESMO32.dll" (ByRef state As Long) As Integer
Public Declare PtrSafe Function GetPopulationImageSize Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef bytes As Long) As Integer
Public Declare PtrSafe Function SavePopulation Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef buffer As Byte, _
    ByRef capacity As Long) As Integer
Public Declare PtrSafe Function LoadPopulation Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef buffer As Byte, _
    ByRef length As Long) As Integer

' Whole-population exchange: one gene, or the fitness, of every individual
' in one call.  Pass the first element of an array in individual order.  VBA
' stores arrays column by column, so declare a pool's or an enum's array with
' the element index first: values(0 To elementCount - 1, 0 To N - 1) and pass
' values(0, 0); fitness and scalar values are values(0 To N - 1).
Public Declare PtrSafe Function GetAllFitness Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef values As Single) As Integer
Public Declare PtrSafe Function PutAllFitness Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef values As Single) As Integer
Public Declare PtrSafe Function GetAllChromosome Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef chromosome As Integer, _
    ByRef values As Single) As Integer
Public Declare PtrSafe Function PutAllChromosome Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef chromosome As Integer, _
    ByRef values As Single) As Integer
Public Declare PtrSafe Function GetAllChromosomePool Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef pool As Integer, _
    ByRef values As Single) As Integer
Public Declare PtrSafe Function PutAllChromosomePool Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef pool As Integer, _
    ByRef values As Single) As Integer
Public Declare PtrSafe Function GetAllEnumChromosome Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef number As Integer, _
    ByRef symbols As Integer) As Integer
Public Declare PtrSafe Function PutAllEnumChromosome Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef number As Integer, _
    ByRef symbols As Integer) As Integer

#Else

' Populations
Public Declare Function MakePopulation Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef size As Integer) As Integer
Public Declare Function KillPopulation Lib "TESMO32.dll" (ByRef population As Integer) As Integer
Public Declare Function GetNextPopulation Lib "TESMO32.dll" (ByRef population As Integer) As Integer
Public Declare Function GetMaxPopulNum Lib "TESMO32.dll" (ByRef population As Integer) As Integer
Public Declare Function GetPopulParam Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef generation As Integer, _
    ByRef size As Integer, _
    ByRef chromosomeCount As Integer, _
    ByRef poolCount As Integer, _
    ByRef enumCount As Integer) As Integer
Public Declare Function GetSize Lib "TESMO32.dll" ( _
    ByRef selector As Integer, _
    ByRef size As Integer) As Integer
Public Declare Function SetGenSeed Lib "TESMO32.dll" (ByRef seed As Integer) As Integer

' Scalar chromosomes: one real or integer value per individual
Public Declare Function MakeChromosome Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef chromosome As Integer, _
    ByRef resolution As Integer, _
    ByRef upper As Single, _
    ByRef lower As Single, _
    ByRef isInteger As Integer) As Integer
Public Declare Function GetChromosome Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef individual As Integer, _
    ByRef chromosome As Integer, _
    ByRef value As Single) As Integer
Public Declare Function PutChromosome Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef individual As Integer, _
    ByRef chromosome As Integer, _
    ByRef value As Single) As Integer

' Chromosome pools: values(0) is the first element of an array of elementCount values
Public Declare Function MakeChromosomePool Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef pool As Integer, _
    ByRef elementCount As Integer, _
    ByRef resolution As Integer, _
    ByRef upper As Single, _
    ByRef lower As Single) As Integer
Public Declare Function GetChromosomePool Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef individual As Integer, _
    ByRef pool As Integer, _
    ByRef values As Single) As Integer
Public Declare Function PutChromosomePool Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef individual As Integer, _
    ByRef pool As Integer, _
    ByRef values As Single) As Integer

' Enum chromosomes: values(0) is the first element of an array of length symbols
Public Declare Function MakeEnumChromosome Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef number As Integer, _
    ByRef valueCount As Integer, _
    ByRef length As Integer, _
    ByRef kind As Integer) As Integer
Public Declare Function GetEnumChromosome Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef individual As Integer, _
    ByRef number As Integer, _
    ByRef values As Integer) As Integer
Public Declare Function PutEnumChromosome Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef individual As Integer, _
    ByRef number As Integer, _
    ByRef values As Integer) As Integer
Public Declare Function GetEnumChromosomeParm Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef number As Integer, _
    ByRef valueCount As Integer, _
    ByRef length As Integer) As Integer

' Fitness: larger is better
Public Declare Function PutFitness Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef individual As Integer, _
    ByRef fitness As Single) As Integer
Public Declare Function GetFitness Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef individual As Integer, _
    ByRef fitness As Single) As Integer
Public Declare Function FindBest Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef individual As Integer, _
    ByRef fitness As Single) As Integer
Public Declare Function CalcMeanFitness Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef mean As Single) As Integer
Public Declare Function CalcOrderArrayPath Lib "TESMO32.dll" ( _
    ByRef count As Integer, _
    ByRef order As Integer, _
    ByRef x As Single, _
    ByRef y As Single, _
    ByRef length As Single) As Integer

' Breeding
Public Declare Function SetStrategy Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef strategy As Integer, _
    ByRef generationGap As Single, _
    ByRef scaling As Single) As Integer
Public Declare Function SetOperators Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef kind As Integer, _
    ByRef crossover As Single, _
    ByRef mutation As Single) As Integer
Public Declare Function SetEnumOperators Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef kind As Integer, _
    ByRef crossover As Single, _
    ByRef mutation As Single) As Integer
Public Declare Function SetDiversity Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef probability As Single, _
    ByRef amplitude As Single) As Integer
Public Declare Function SetExtinction Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef threshold As Integer, _
    ByRef rate As Single) As Integer
Public Declare Function Reproduce Lib "TESMO32.dll" (ByRef population As Integer) As Integer

' Extensions
Public Declare Function SetPumpInterval Lib "TESMO32.dll" ( _
    ByRef positions As Integer) As Integer
' Checkpoint and resume: buffer(0) is the first element of a Byte array
Public Declare Function GetGenState Lib "TESMO32.dll" (ByRef state As Long) As Integer
Public Declare Function SetGenState Lib "TESMO32.dll" (ByRef state As Long) As Integer
Public Declare Function GetPopulationImageSize Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef bytes As Long) As Integer
Public Declare Function SavePopulation Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef buffer As Byte, _
    ByRef capacity As Long) As Integer
Public Declare Function LoadPopulation Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef buffer As Byte, _
    ByRef length As Long) As Integer

' Whole-population exchange: one gene, or the fitness, of every individual
' in one call.  Pass the first element of an array in individual order.  VBA
' stores arrays column by column, so declare a pool's or an enum's array with
' the element index first: values(0 To elementCount - 1, 0 To N - 1) and pass
' values(0, 0); fitness and scalar values are values(0 To N - 1).
Public Declare Function GetAllFitness Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef values As Single) As Integer
Public Declare Function PutAllFitness Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef values As Single) As Integer
Public Declare Function GetAllChromosome Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef chromosome As Integer, _
    ByRef values As Single) As Integer
Public Declare Function PutAllChromosome Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef chromosome As Integer, _
    ByRef values As Single) As Integer
Public Declare Function GetAllChromosomePool Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef pool As Integer, _
    ByRef values As Single) As Integer
Public Declare Function PutAllChromosomePool Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef pool As Integer, _
    ByRef values As Single) As Integer
Public Declare Function GetAllEnumChromosome Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef number As Integer, _
    ByRef symbols As Integer) As Integer
Public Declare Function PutAllEnumChromosome Lib "TESMO32.dll" ( _
    ByRef population As Integer, _
    ByRef number As Integer, _
    ByRef symbols As Integer) As Integer

#End If

' Status codes: every operation returns one of these.
Public Const StatusOk As Integer = 0
Public Const StatusUnavailable As Integer = 1
Public Const StatusOutOfMemory As Integer = 2
Public Const StatusBadPopulation As Integer = 3
Public Const StatusBadPopulationSize As Integer = 4
Public Const StatusBadChromosome As Integer = 5
Public Const StatusBadResolution As Integer = 6
Public Const StatusBadIndividual As Integer = 7
Public Const StatusBadRange As Integer = 8
Public Const StatusValueOutOfRange As Integer = 9
Public Const StatusFreeFailed As Integer = 10
Public Const StatusBadScaling As Integer = 11
Public Const StatusCannotScale As Integer = 12
Public Const StatusBadCrossoverKind As Integer = 13
Public Const StatusBadStrategy As Integer = 14
Public Const StatusBadCrossoverProbability As Integer = 15
Public Const StatusBadMutationProbability As Integer = 16
Public Const StatusBadGenerationGap As Integer = 17
Public Const StatusNegativeFitness As Integer = 18
Public Const StatusBadEnumChromosome As Integer = 19
Public Const StatusBadEnumRange As Integer = 20
Public Const StatusBadEnumLength As Integer = 21
Public Const StatusBadEnumKind As Integer = 22
Public Const StatusBadEnumOperatorKind As Integer = 23
Public Const StatusBadEnumCrossoverProbability As Integer = 24
Public Const StatusBadEnumMutationProbability As Integer = 25
Public Const StatusNoChromosomes As Integer = 26
Public Const StatusNoPopulation As Integer = 27
Public Const StatusPopulationBusy As Integer = 28
Public Const StatusBadPool As Integer = 29
Public Const StatusBadPoolResolution As Integer = 30
Public Const StatusBadPoolRange As Integer = 31
Public Const StatusPoolValueOutOfRange As Integer = 32
Public Const StatusBadPoolLength As Integer = 33
Public Const StatusBadDiversityProbability As Integer = 34
Public Const StatusBadDiversityAmplitude As Integer = 35
Public Const StatusBadExtinctionThreshold As Integer = 36
Public Const StatusBadExtinctionRate As Integer = 37
Public Const StatusOtherThread As Integer = 38
Public Const StatusBadImage As Integer = 39
Public Const StatusBufferTooSmall As Integer = 40
Public Const StatusBadPumpInterval As Integer = 41

Attribute VB_Name = "CircleTour"
' CircleTour.bas - the shortest tour through 16 cities on a circle, from VBA.
'
' Needs the TESMO32 module (bindings/vba/TESMO32.bas) in the same project and
' TESMO32.dll where Office finds it.  Run CircleTour from the macro dialog:
' the progress goes to the Immediate window (Ctrl+G).  Works in 32-bit and
' 64-bit Office alike.
'
' Each generation moves with three calls: every tour out (GetAllEnumChromosome),
' every tour and every fitness back (PutAllEnumChromosome, PutAllFitness).
' VBA stores arrays column by column, so the tours are declared city index
' first, tours(0 To Cities - 1, 0 To PopulationSize - 1): individual i's tour
' is the column tours(0 To Cities - 1, i), one run in memory, as the library
' lays it out.
Option Explicit

Private Const Cities As Integer = 16
Private Const PopulationSize As Integer = 100

Private Sub Check(ByVal status As Integer, ByVal operation As String)
    If status <> StatusOk Then
        Err.Raise vbObjectError + 1000 + status, "TESMO32", operation & " returned status " & status
    End If
End Sub

' The tour as stored back: starting at city 0 and heading for its lower
' neighbour.  The mapped crossover works position by position, so parents
' then agree on what a position means.
Private Sub Canonical(tour() As Integer)
    Dim turned(0 To Cities - 1) As Integer, at As Integer, k As Integer, stepBy As Integer
    at = 0
    Do While tour(at) <> 0
        at = at + 1
    Loop
    If tour((at + 1) Mod Cities) < tour((at + Cities - 1) Mod Cities) Then stepBy = 1 Else stepBy = Cities - 1
    For k = 0 To Cities - 1
        turned(k) = tour((at + k * stepBy) Mod Cities)
    Next k
    For k = 0 To Cities - 1
        tour(k) = turned(k)
    Next k
End Sub

Public Sub CircleTour()
    Const Pi As Double = 3.14159265358979
    Dim x(0 To Cities - 1) As Single, y(0 To Cities - 1) As Single
    Dim tour(0 To Cities - 1) As Integer, k As Integer
    Dim tours(0 To Cities - 1, 0 To PopulationSize - 1) As Integer
    Dim fitnesses(0 To PopulationSize - 1) As Single
    Dim population As Integer, size As Integer, number As Integer, individual As Integer
    Dim valueCount As Integer, length As Integer, kind As Integer, seed As Integer
    Dim strategy As Integer, gap As Single, scaling As Single
    Dim crossover As Single, mutation As Single, threshold As Integer, rate As Single
    Dim count As Integer, optimum As Single, tourLength As Single
    Dim best As Integer, fitness As Single, generation As Long

    ' Cities in angular order, so the identity tour is the optimum.
    For k = 0 To Cities - 1
        x(k) = 100 * Cos(2 * Pi * k / Cities)
        y(k) = 100 * Sin(2 * Pi * k / Cities)
        tour(k) = k
    Next k
    count = Cities
    Check CalcOrderArrayPath(count, tour(0), x(0), y(0), optimum), "CalcOrderArrayPath"

    seed = 7
    Check SetGenSeed(seed), "SetGenSeed"
    size = PopulationSize
    Check GetNextPopulation(population), "GetNextPopulation"
    Check MakePopulation(population, size), "MakePopulation"

    ' One permutation of the cities per individual.
    number = 0: valueCount = Cities: length = Cities: kind = 1
    Check MakeEnumChromosome(population, number, valueCount, length, kind), "MakeEnumChromosome"
    ' Mapped crossover, swap mutation; the best 20% survive; restart when stuck.
    kind = 1: crossover = 0.9: mutation = 0.02
    Check SetEnumOperators(population, kind, crossover, mutation), "SetEnumOperators"
    strategy = 1: gap = 0.8: scaling = 2
    Check SetStrategy(population, strategy, gap, scaling), "SetStrategy"
    threshold = 10: rate = 0.02
    Check SetExtinction(population, threshold, rate), "SetExtinction"

    For generation = 0 To 1000
        Check GetAllEnumChromosome(population, number, tours(0, 0)), "GetAllEnumChromosome"
        For individual = 0 To size - 1
            For k = 0 To Cities - 1
                tour(k) = tours(k, individual)
            Next k
            Canonical tour
            For k = 0 To Cities - 1
                tours(k, individual) = tour(k)
            Next k
            ' The column of one individual starts at tours(0, individual).
            Check CalcOrderArrayPath(count, tours(0, individual), x(0), y(0), tourLength), "CalcOrderArrayPath"
            fitnesses(individual) = -tourLength
        Next individual
        Check PutAllEnumChromosome(population, number, tours(0, 0)), "PutAllEnumChromosome"
        Check PutAllFitness(population, fitnesses(0)), "PutAllFitness"
        Check FindBest(population, best, fitness), "FindBest"
        If generation Mod 25 = 0 Then Debug.Print "generation"; generation; "best"; -fitness
        If -fitness - optimum < 0.001 Then Exit For
        Check Reproduce(population), "Reproduce"
        DoEvents
    Next generation

    Debug.Print "best tour"; -fitness; "optimum"; optimum; "after"; generation; "generations"
    Check KillPopulation(population), "KillPopulation"
End Sub

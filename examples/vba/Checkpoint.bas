Attribute VB_Name = "Checkpoint"
' Checkpoint.bas - put a run aside in a file and take it up again, from VBA.
'
' Needs the TESMO32 module (bindings/vba/TESMO32.bas) in the same project and
' TESMO32.dll where Office finds it.  SaveRun writes the population and the
' random generator's state to a file with Put #; ResumeRun reads them back
' with Get # and the run goes on exactly as if it had never stopped, on this
' machine or another, in 32-bit or 64-bit Office.  The library writes no
' file: the bytes are the host's.
'
' The file: the generator's state (a Long), the image's size (a Long), then
' the image itself (a Byte array).  Put # and Get # write Longs as four
' little-endian bytes and Byte arrays as they are.
Option Explicit

Private Sub Check(ByVal status As Integer, ByVal operation As String)
    If status <> StatusOk Then
        Err.Raise vbObjectError + 1000 + status, "TESMO32", operation & " returned status " & status
    End If
End Sub

' Save population to path (replacing the file).
Public Sub SaveRun(ByVal population As Integer, ByVal path As String)
    Dim state As Long, size As Long, image() As Byte, f As Integer
    Check GetGenState(state), "GetGenState"
    Check GetPopulationImageSize(population, size), "GetPopulationImageSize"
    ReDim image(0 To size - 1)
    Check SavePopulation(population, image(0), size), "SavePopulation"
    If Len(Dir(path)) > 0 Then Kill path
    f = FreeFile
    Open path For Binary Access Write As #f
    Put #f, , state
    Put #f, , size
    Put #f, , image
    Close #f
End Sub

' Load the run saved in path as population number population (a free one)
' and restore the generator.
Public Sub ResumeRun(ByVal population As Integer, ByVal path As String)
    Dim state As Long, size As Long, image() As Byte, f As Integer
    f = FreeFile
    Open path For Binary Access Read As #f
    Get #f, , state
    Get #f, , size
    ReDim image(0 To size - 1)
    Get #f, , image
    Close #f
    Check LoadPopulation(population, image(0), size), "LoadPopulation"
    Check SetGenState(state), "SetGenState"
End Sub

' Every individual's fitness: larger is better, the best value is 3.
Private Sub Evaluate(ByVal population As Integer, ByVal size As Integer)
    Dim individual As Integer, number As Integer, value As Single, fitness As Single
    number = 0
    For individual = 0 To size - 1
        Check GetChromosome(population, individual, number, value), "GetChromosome"
        fitness = -(value - 3) * (value - 3)
        Check PutFitness(population, individual, fitness), "PutFitness"
    Next individual
End Sub

' A small run, put aside after 20 generations and resumed for 20 more.
Public Sub CheckpointDemo()
    Dim population As Integer, size As Integer, number As Integer, resolution As Integer
    Dim upper As Single, lower As Single, isInteger As Integer, seed As Integer
    Dim generation As Integer, value As Single, fitness As Single
    Dim best As Integer, path As String
    path = Environ("TEMP") & "\tesmo32-checkpoint.bin"
    seed = 42: size = 30: number = 0: resolution = 2: upper = 10: lower = 0: isInteger = 0
    Check SetGenSeed(seed), "SetGenSeed"
    Check GetNextPopulation(population), "GetNextPopulation"
    Check MakePopulation(population, size), "MakePopulation"
    Check MakeChromosome(population, number, resolution, upper, lower, isInteger), "MakeChromosome"
    For generation = 1 To 40
        Evaluate population, size
        Check Reproduce(population), "Reproduce"
        If generation = 20 Then
            SaveRun population, path
            Check KillPopulation(population), "KillPopulation"
            ResumeRun population, path   ' as if Office had been closed in between
        End If
    Next generation
    Evaluate population, size
    Check FindBest(population, best, fitness), "FindBest"
    Check GetChromosome(population, best, number, value), "GetChromosome"
    Debug.Print "best value " & value & " (the optimum is 3)"
    Check KillPopulation(population), "KillPopulation"
End Sub

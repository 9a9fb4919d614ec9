{ tesmo32.pas - the TESMO32 operations for Free Pascal and Delphi programs.

  Every operation of the library's C interface (docs/api.md) as an external
  function, and every status code as a constant.  Every argument is a var
  parameter, which passes its address, as the library takes them; an array
  is passed as its first element (values[0]), whose address is the array's.
  The types: SmallInt for int16_t, Word for uint16_t, Single for float,
  Int32 for int32_t (LongInt is 64-bit on some 64-bit targets), Byte for
  the bytes of an image; every result is a SmallInt status.

  On Windows the library is TESMO32.dll and, on 32-bit Windows, __stdcall
  (stdcall is ignored on 64-bit Windows); elsewhere it is libtesmo32.so,
  named 'tesmo32' as the linker's -l takes it, with the C convention.

    fpc -Fl<lib> -k-rpath=<lib> circle_tour.pas

  SetMessageHook, which takes a procedure and exists off Windows only, is
  not declared. }
unit tesmo32;

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}

interface

const
{$IFDEF MSWINDOWS}
  TesmoLibrary = 'TESMO32.dll';
{$ELSE}
  TesmoLibrary = 'tesmo32';
{$ENDIF}

  StatusOk = 0;
  StatusUnavailable = 1;
  StatusOutOfMemory = 2;
  StatusBadPopulation = 3;
  StatusBadPopulationSize = 4;
  StatusBadChromosome = 5;
  StatusBadResolution = 6;
  StatusBadIndividual = 7;
  StatusBadRange = 8;
  StatusValueOutOfRange = 9;
  StatusFreeFailed = 10;
  StatusBadScaling = 11;
  StatusCannotScale = 12;
  StatusBadCrossoverKind = 13;
  StatusBadStrategy = 14;
  StatusBadCrossoverProbability = 15;
  StatusBadMutationProbability = 16;
  StatusBadGenerationGap = 17;
  StatusNegativeFitness = 18;
  StatusBadEnumChromosome = 19;
  StatusBadEnumRange = 20;
  StatusBadEnumLength = 21;
  StatusBadEnumKind = 22;
  StatusBadEnumOperatorKind = 23;
  StatusBadEnumCrossoverProbability = 24;
  StatusBadEnumMutationProbability = 25;
  StatusNoChromosomes = 26;
  StatusNoPopulation = 27;
  StatusPopulationBusy = 28;
  StatusBadPool = 29;
  StatusBadPoolResolution = 30;
  StatusBadPoolRange = 31;
  StatusPoolValueOutOfRange = 32;
  StatusBadPoolLength = 33;
  StatusBadDiversityProbability = 34;
  StatusBadDiversityAmplitude = 35;
  StatusBadExtinctionThreshold = 36;
  StatusBadExtinctionRate = 37;
  StatusOtherThread = 38;
  StatusBadImage = 39;
  StatusBufferTooSmall = 40;
  StatusBadPumpInterval = 41;

function MakePopulation(var population, size: SmallInt): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function KillPopulation(var population: SmallInt): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function GetNextPopulation(var population: SmallInt): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function GetMaxPopulNum(var population: SmallInt): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function GetPopulParam(var population: SmallInt;
    var generation, size, chromosomeCount, poolCount, enumCount: Word): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function GetSize(var selector, size: SmallInt): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function SetGenSeed(var seed: SmallInt): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function MakeChromosome(var population, chromosome, resolution: SmallInt; var upper, lower: Single;
    var isInteger: SmallInt): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function GetChromosome(var population, individual, chromosome: SmallInt; var value: Single): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function PutChromosome(var population, individual, chromosome: SmallInt; var value: Single): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function MakeChromosomePool(var population, pool, elementCount, resolution: SmallInt;
    var upper, lower: Single): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function GetChromosomePool(var population, individual, pool: SmallInt; var values: Single): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function PutChromosomePool(var population, individual, pool: SmallInt; var values: Single): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function MakeEnumChromosome(var population, number: SmallInt; var valueCount: Word;
    var length, kind: SmallInt): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function GetEnumChromosome(var population, individual, number: SmallInt; var values: Word): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function PutEnumChromosome(var population, individual, number: SmallInt; var values: Word): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function GetEnumChromosomeParm(var population, number: SmallInt; var valueCount, length: Word): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function PutFitness(var population, individual: SmallInt; var fitness: Single): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function GetFitness(var population, individual: SmallInt; var fitness: Single): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function FindBest(var population, individual: SmallInt; var fitness: Single): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function CalcMeanFitness(var population: SmallInt; var mean: Single): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function CalcOrderArrayPath(var count: SmallInt; var order: Word; var x, y, length: Single): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function SetStrategy(var population, strategy: SmallInt; var generationGap, scaling: Single): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function SetOperators(var population, kind: SmallInt; var crossover, mutation: Single): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function SetEnumOperators(var population, kind: SmallInt; var crossover, mutation: Single): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function SetDiversity(var population: SmallInt; var probability, amplitude: Single): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function SetExtinction(var population, threshold: SmallInt; var rate: Single): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function Reproduce(var population: SmallInt): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function SetPumpInterval(var positions: SmallInt): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function GetAllFitness(var population: SmallInt; var values: Single): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function PutAllFitness(var population: SmallInt; var values: Single): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function GetAllChromosome(var population, chromosome: SmallInt; var values: Single): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function PutAllChromosome(var population, chromosome: SmallInt; var values: Single): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function GetAllChromosomePool(var population, pool: SmallInt; var values: Single): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function PutAllChromosomePool(var population, pool: SmallInt; var values: Single): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function GetAllEnumChromosome(var population, number: SmallInt; var symbols: Word): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function PutAllEnumChromosome(var population, number: SmallInt; var symbols: Word): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function GetGenState(var state: Int32): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function SetGenState(var state: Int32): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function GetPopulationImageSize(var population: SmallInt; var bytes: Int32): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function SavePopulation(var population: SmallInt; var buffer: Byte; var capacity: Int32): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;
function LoadPopulation(var population: SmallInt; var buffer: Byte; var length: Int32): SmallInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF} external TesmoLibrary;

implementation

end.

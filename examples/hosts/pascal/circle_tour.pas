{ circle_tour.pas - the hosts' circle tour (examples/hosts/circle_tour.c)
  in Free Pascal, through the declarations of tesmo32.pas.

  48 cities on a circle, a population of 300, solved to the optimum with
  every generation read and stored whole; two refused calls and a buffer
  too short for an image on the way; a digest of the final population at
  the end.  It prints what the C host prints for the same seed.

    circle_tour [seed]        (seed 6 by default)

  Every argument is a variable: a var parameter takes no constant. }
program circle_tour;

{$MODE DELPHI}

uses SysUtils, Math, tesmo32;

const
  Cities = 48;
  Size = 300;
  Generations = 6000;

var
  tours: array[0..Size * Cities - 1] of Word;
  fitness: array[0..Size - 1] of Single;
  order, turned: array[0..Cities - 1] of Word;
  x, y: array[0..Cities - 1] of Single;
  small: array[0..15] of Byte;
  image: array of Byte;
  optimum, bestFitness, crossover, swap, gap, scaling, rate: Single;
  seed, count, population, n, bad, number, other, length, kind, mapped, elitist, threshold, best,
    status: SmallInt;
  values: Word;
  distance: Double;
  capacity, bytes: Int32;
  bits: LongWord;
  digest: Int64;
  g, i, k, at, step: Integer;

{ A status other than the expected one ends the program. }
procedure Expect(status, wanted: SmallInt; const operation: string);
begin
  if status <> wanted then
  begin
    WriteLn(operation, ': status ', status, ', expected ', wanted);
    Halt(1);
  end;
end;

{ cos(2 pi t) from additions, multiplications and divisions only (the
  demo's), so that every language places the cities on the same floats. }
function CosTurns(t: Double): Double;
const
  TwoPi: Double = 6.283185307179586476925286766559;
var
  x, x2, sum, term: Double;
  k: Integer;
begin
  x := TwoPi * (t - Floor(t + 0.5));
  x2 := x * x;
  sum := 1.0;
  term := 1.0;
  k := 2;
  while k <= 32 do
  begin
    term := -term * x2 / (k * (k - 1));
    sum := sum + term;
    Inc(k, 2);
  end;
  Result := sum;
end;

{ h = (h * 31 + v) mod (2^31 - 1), over 0 <= v < 2^32. }
function Mix(h, v: Int64): Int64;
begin
  Result := (h * 31 + v) mod 2147483647;
end;

begin
  seed := 6;
  if ParamCount > 0 then seed := StrToInt(ParamStr(1));
  Expect(SetGenSeed(seed), StatusOk, 'SetGenSeed');
  { The city at angle k is city k * 29 mod 48, so the numbering is no hint. }
  for k := 0 to Cities - 1 do
  begin
    order[k] := k * 29 mod Cities;
    x[order[k]] := 100.0 * CosTurns(k / Cities);
    y[order[k]] := 100.0 * CosTurns(k / Cities - 0.25);
  end;
  count := Cities;
  Expect(CalcOrderArrayPath(count, order[0], x[0], y[0], optimum), StatusOk, 'CalcOrderArrayPath');
  WriteLn('circle tour: ', Cities, ' cities, population ', Size, ', seed ', seed,
          ', optimum ', optimum:0:4);

  n := Size;
  number := 0;
  values := Cities;
  length := Cities;
  kind := 1;
  Expect(GetNextPopulation(population), StatusOk, 'GetNextPopulation');
  Expect(MakePopulation(population, n), StatusOk, 'MakePopulation');
  { One permutation of the cities per individual (kind 1: distinct values). }
  Expect(MakeEnumChromosome(population, number, values, length, kind), StatusOk, 'MakeEnumChromosome');
  { Mapped crossover, mutation by swaps; the best 20% survive; 10
    generations without progress restart the population from the best. }
  mapped := 1; crossover := 0.9; swap := 0.01;
  Expect(SetEnumOperators(population, mapped, crossover, swap), StatusOk, 'SetEnumOperators');
  elitist := 1; gap := 0.8; scaling := 2.0;
  Expect(SetStrategy(population, elitist, gap, scaling), StatusOk, 'SetStrategy');
  threshold := 10; rate := 0.01;
  Expect(SetExtinction(population, threshold, rate), StatusOk, 'SetExtinction');

  { Refused: a population number outside 0..127, an enum chromosome the
    population does not have, an image buffer too short (the size comes
    back in capacity). }
  bad := 128;
  status := Reproduce(bad);
  WriteLn('Reproduce of population 128: status ', status);
  Expect(status, StatusBadPopulation, 'Reproduce');
  other := 1;
  status := GetAllEnumChromosome(population, other, tours[0]);
  WriteLn('GetAllEnumChromosome of enum chromosome 1: status ', status);
  Expect(status, StatusBadEnumChromosome, 'GetAllEnumChromosome');
  capacity := SizeOf(small);
  status := SavePopulation(population, small[0], capacity);
  WriteLn('SavePopulation into ', SizeOf(small), ' bytes: status ', status, ', the image needs ', capacity);
  Expect(status, StatusBufferTooSmall, 'SavePopulation');
  Expect(GetPopulationImageSize(population, bytes), StatusOk, 'GetPopulationImageSize');
  if capacity <> bytes then
  begin
    WriteLn('SavePopulation wrote back ', capacity, ', the image has ', bytes, ' bytes');
    Halt(1);
  end;
  SetLength(image, capacity);
  Expect(SavePopulation(population, image[0], capacity), StatusOk, 'SavePopulation');

  g := 0;
  while True do
  begin
    Expect(GetAllEnumChromosome(population, number, tours[0]), StatusOk, 'GetAllEnumChromosome');
    for i := 0 to Size - 1 do
    begin
      { The same tour starting at city 0 and heading for its lower-numbered
        neighbour, so that the mapped crossover compares like with like. }
      at := 0;
      while tours[i * Cities + at] <> 0 do Inc(at);
      if tours[i * Cities + (at + 1) mod Cities] < tours[i * Cities + (at + Cities - 1) mod Cities] then
        step := 1
      else
        step := Cities - 1;
      for k := 0 to Cities - 1 do turned[k] := tours[i * Cities + (at + k * step) mod Cities];
      Move(turned[0], tours[i * Cities], SizeOf(turned));
      Expect(CalcOrderArrayPath(count, turned[0], x[0], y[0], fitness[i]), StatusOk, 'CalcOrderArrayPath');
      fitness[i] := -fitness[i];
    end;
    Expect(PutAllEnumChromosome(population, number, tours[0]), StatusOk, 'PutAllEnumChromosome');
    Expect(PutAllFitness(population, fitness[0]), StatusOk, 'PutAllFitness');
    Expect(FindBest(population, best, bestFitness), StatusOk, 'FindBest');
    distance := -bestFitness;
    distance := Abs(distance - optimum);
    if distance <= 1e-3 then Break;
    if g = Generations then
    begin
      WriteLn('optimum not reached in ', Generations, ' generations');
      Halt(1);
    end;
    Expect(Reproduce(population), StatusOk, 'Reproduce');
    Inc(g);
  end;
  WriteLn('optimum ', -bestFitness:0:4, ' reached at generation ', g, ' by individual ', best);

  { The digest: every symbol of the final population, then the bits of
    every fitness, read back through the whole-population operations. }
  Expect(GetAllEnumChromosome(population, number, tours[0]), StatusOk, 'GetAllEnumChromosome');
  Expect(GetAllFitness(population, fitness[0]), StatusOk, 'GetAllFitness');
  digest := 0;
  for i := 0 to Size * Cities - 1 do digest := Mix(digest, tours[i]);
  for i := 0 to Size - 1 do
  begin
    Move(fitness[i], bits, SizeOf(bits));
    digest := Mix(digest, bits);
  end;
  WriteLn('digest ', digest);
  Expect(KillPopulation(population), StatusOk, 'KillPopulation');
end.

! tesmo32.F90 - the TESMO32 operations for Fortran programs (iso_c_binding).
!
! Every operation of the library's C interface (docs/api.md) as an
! interface body, and every status code as a named constant.  Fortran
! passes arguments by reference, which is what the library takes: no
! argument has the value attribute, and an array is the first element's
! address.  Fortran has no unsigned integers, so the uint16_t arguments
! (enum symbols, value counts, visiting orders, the counters of
! GetPopulParam) are integer(c_int16_t) too, and hold 32768..65535 as the
! value minus 65536.  Outputs are intent(inout), not intent(out): a refused
! call leaves them as they were, which intent(out) would not promise.
!
! The file is preprocessed (capital .F90).  On 32-bit Windows every
! operation is __stdcall: compiled with -DTESMO32_STDCALL, gfortran calls
! them so and references the decorated _Name@bytes that the import library
! libTESMO32.dll.a resolves.  The macro must come from the command line:
! gfortran's preprocessor defines no target macro (no _WIN32, no __i386__).
!
!   gfortran tesmo32.F90 circle_tour.f90 -L<lib> -ltesmo32 -Wl,-rpath,<lib>
!   i686-w64-mingw32-gfortran -DTESMO32_STDCALL -static tesmo32.F90 circle_tour.f90 \
!       -L<win32/lib> -lTESMO32
!   x86_64-w64-mingw32-gfortran -static tesmo32.F90 circle_tour.f90 -L<win64/lib> -lTESMO32
!
! SetMessageHook, which takes a procedure and exists off Windows only, is
! not declared.
module tesmo32
  use, intrinsic :: iso_c_binding, only: c_int8_t, c_int16_t, c_int32_t, c_float
  implicit none

  integer(c_int16_t), parameter :: StatusOk = 0
  integer(c_int16_t), parameter :: StatusUnavailable = 1
  integer(c_int16_t), parameter :: StatusOutOfMemory = 2
  integer(c_int16_t), parameter :: StatusBadPopulation = 3
  integer(c_int16_t), parameter :: StatusBadPopulationSize = 4
  integer(c_int16_t), parameter :: StatusBadChromosome = 5
  integer(c_int16_t), parameter :: StatusBadResolution = 6
  integer(c_int16_t), parameter :: StatusBadIndividual = 7
  integer(c_int16_t), parameter :: StatusBadRange = 8
  integer(c_int16_t), parameter :: StatusValueOutOfRange = 9
  integer(c_int16_t), parameter :: StatusFreeFailed = 10
  integer(c_int16_t), parameter :: StatusBadScaling = 11
  integer(c_int16_t), parameter :: StatusCannotScale = 12
  integer(c_int16_t), parameter :: StatusBadCrossoverKind = 13
  integer(c_int16_t), parameter :: StatusBadStrategy = 14
  integer(c_int16_t), parameter :: StatusBadCrossoverProbability = 15
  integer(c_int16_t), parameter :: StatusBadMutationProbability = 16
  integer(c_int16_t), parameter :: StatusBadGenerationGap = 17
  integer(c_int16_t), parameter :: StatusNegativeFitness = 18
  integer(c_int16_t), parameter :: StatusBadEnumChromosome = 19
  integer(c_int16_t), parameter :: StatusBadEnumRange = 20
  integer(c_int16_t), parameter :: StatusBadEnumLength = 21
  integer(c_int16_t), parameter :: StatusBadEnumKind = 22
  integer(c_int16_t), parameter :: StatusBadEnumOperatorKind = 23
  integer(c_int16_t), parameter :: StatusBadEnumCrossoverProbability = 24
  integer(c_int16_t), parameter :: StatusBadEnumMutationProbability = 25
  integer(c_int16_t), parameter :: StatusNoChromosomes = 26
  integer(c_int16_t), parameter :: StatusNoPopulation = 27
  integer(c_int16_t), parameter :: StatusPopulationBusy = 28
  integer(c_int16_t), parameter :: StatusBadPool = 29
  integer(c_int16_t), parameter :: StatusBadPoolResolution = 30
  integer(c_int16_t), parameter :: StatusBadPoolRange = 31
  integer(c_int16_t), parameter :: StatusPoolValueOutOfRange = 32
  integer(c_int16_t), parameter :: StatusBadPoolLength = 33
  integer(c_int16_t), parameter :: StatusBadDiversityProbability = 34
  integer(c_int16_t), parameter :: StatusBadDiversityAmplitude = 35
  integer(c_int16_t), parameter :: StatusBadExtinctionThreshold = 36
  integer(c_int16_t), parameter :: StatusBadExtinctionRate = 37
  integer(c_int16_t), parameter :: StatusOtherThread = 38
  integer(c_int16_t), parameter :: StatusBadImage = 39
  integer(c_int16_t), parameter :: StatusBufferTooSmall = 40
  integer(c_int16_t), parameter :: StatusBadPumpInterval = 41

  interface
    integer(c_int16_t) function MakePopulation(population, size) bind(C, name="MakePopulation")
      import :: c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: MakePopulation
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int16_t), intent(in) :: size
    end function MakePopulation
    integer(c_int16_t) function KillPopulation(population) bind(C, name="KillPopulation")
      import :: c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: KillPopulation
#endif
      integer(c_int16_t), intent(in) :: population
    end function KillPopulation
    integer(c_int16_t) function GetNextPopulation(population) bind(C, name="GetNextPopulation")
      import :: c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: GetNextPopulation
#endif
      integer(c_int16_t), intent(inout) :: population
    end function GetNextPopulation
    integer(c_int16_t) function GetMaxPopulNum(population) bind(C, name="GetMaxPopulNum")
      import :: c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: GetMaxPopulNum
#endif
      integer(c_int16_t), intent(inout) :: population
    end function GetMaxPopulNum
    integer(c_int16_t) function GetPopulParam(population, generation, size, chromosomeCount, &
        poolCount, enumCount) &
        bind(C, name="GetPopulParam")
      import :: c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: GetPopulParam
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int16_t), intent(inout) :: generation
      integer(c_int16_t), intent(inout) :: size
      integer(c_int16_t), intent(inout) :: chromosomeCount
      integer(c_int16_t), intent(inout) :: poolCount
      integer(c_int16_t), intent(inout) :: enumCount
    end function GetPopulParam
    integer(c_int16_t) function GetSize(selector, size) bind(C, name="GetSize")
      import :: c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: GetSize
#endif
      integer(c_int16_t), intent(in) :: selector
      integer(c_int16_t), intent(inout) :: size
    end function GetSize
    integer(c_int16_t) function SetGenSeed(seed) bind(C, name="SetGenSeed")
      import :: c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: SetGenSeed
#endif
      integer(c_int16_t), intent(in) :: seed
    end function SetGenSeed
    integer(c_int16_t) function MakeChromosome(population, chromosome, resolution, upper, lower, &
        integer) &
        bind(C, name="MakeChromosome")
      import :: c_float, c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: MakeChromosome
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int16_t), intent(in) :: chromosome
      integer(c_int16_t), intent(in) :: resolution
      real(c_float), intent(in) :: upper
      real(c_float), intent(in) :: lower
      integer(c_int16_t), intent(in) :: integer
    end function MakeChromosome
    integer(c_int16_t) function GetChromosome(population, individual, chromosome, value) &
        bind(C, name="GetChromosome")
      import :: c_float, c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: GetChromosome
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int16_t), intent(in) :: individual
      integer(c_int16_t), intent(in) :: chromosome
      real(c_float), intent(inout) :: value
    end function GetChromosome
    integer(c_int16_t) function PutChromosome(population, individual, chromosome, value) &
        bind(C, name="PutChromosome")
      import :: c_float, c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: PutChromosome
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int16_t), intent(in) :: individual
      integer(c_int16_t), intent(in) :: chromosome
      real(c_float), intent(in) :: value
    end function PutChromosome
    integer(c_int16_t) function MakeChromosomePool(population, pool, elementCount, resolution, &
        upper, lower) &
        bind(C, name="MakeChromosomePool")
      import :: c_float, c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: MakeChromosomePool
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int16_t), intent(in) :: pool
      integer(c_int16_t), intent(in) :: elementCount
      integer(c_int16_t), intent(in) :: resolution
      real(c_float), intent(in) :: upper
      real(c_float), intent(in) :: lower
    end function MakeChromosomePool
    integer(c_int16_t) function GetChromosomePool(population, individual, pool, values) &
        bind(C, name="GetChromosomePool")
      import :: c_float, c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: GetChromosomePool
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int16_t), intent(in) :: individual
      integer(c_int16_t), intent(in) :: pool
      real(c_float), intent(inout) :: values(*)
    end function GetChromosomePool
    integer(c_int16_t) function PutChromosomePool(population, individual, pool, values) &
        bind(C, name="PutChromosomePool")
      import :: c_float, c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: PutChromosomePool
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int16_t), intent(in) :: individual
      integer(c_int16_t), intent(in) :: pool
      real(c_float), intent(in) :: values(*)
    end function PutChromosomePool
    integer(c_int16_t) function MakeEnumChromosome(population, number, valueCount, length, kind) &
        bind(C, name="MakeEnumChromosome")
      import :: c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: MakeEnumChromosome
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int16_t), intent(in) :: number
      integer(c_int16_t), intent(in) :: valueCount
      integer(c_int16_t), intent(in) :: length
      integer(c_int16_t), intent(in) :: kind
    end function MakeEnumChromosome
    integer(c_int16_t) function GetEnumChromosome(population, individual, number, values) &
        bind(C, name="GetEnumChromosome")
      import :: c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: GetEnumChromosome
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int16_t), intent(in) :: individual
      integer(c_int16_t), intent(in) :: number
      integer(c_int16_t), intent(inout) :: values(*)
    end function GetEnumChromosome
    integer(c_int16_t) function PutEnumChromosome(population, individual, number, values) &
        bind(C, name="PutEnumChromosome")
      import :: c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: PutEnumChromosome
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int16_t), intent(in) :: individual
      integer(c_int16_t), intent(in) :: number
      integer(c_int16_t), intent(in) :: values(*)
    end function PutEnumChromosome
    integer(c_int16_t) function GetEnumChromosomeParm(population, number, valueCount, length) &
        bind(C, name="GetEnumChromosomeParm")
      import :: c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: GetEnumChromosomeParm
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int16_t), intent(in) :: number
      integer(c_int16_t), intent(inout) :: valueCount
      integer(c_int16_t), intent(inout) :: length
    end function GetEnumChromosomeParm
    integer(c_int16_t) function PutFitness(population, individual, fitness) &
        bind(C, name="PutFitness")
      import :: c_float, c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: PutFitness
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int16_t), intent(in) :: individual
      real(c_float), intent(in) :: fitness
    end function PutFitness
    integer(c_int16_t) function GetFitness(population, individual, fitness) &
        bind(C, name="GetFitness")
      import :: c_float, c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: GetFitness
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int16_t), intent(in) :: individual
      real(c_float), intent(inout) :: fitness
    end function GetFitness
    integer(c_int16_t) function FindBest(population, individual, fitness) bind(C, name="FindBest")
      import :: c_float, c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: FindBest
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int16_t), intent(inout) :: individual
      real(c_float), intent(inout) :: fitness
    end function FindBest
    integer(c_int16_t) function CalcMeanFitness(population, mean) bind(C, name="CalcMeanFitness")
      import :: c_float, c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: CalcMeanFitness
#endif
      integer(c_int16_t), intent(in) :: population
      real(c_float), intent(inout) :: mean
    end function CalcMeanFitness
    integer(c_int16_t) function CalcOrderArrayPath(count, order, x, y, length) &
        bind(C, name="CalcOrderArrayPath")
      import :: c_float, c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: CalcOrderArrayPath
#endif
      integer(c_int16_t), intent(in) :: count
      integer(c_int16_t), intent(in) :: order(*)
      real(c_float), intent(in) :: x(*)
      real(c_float), intent(in) :: y(*)
      real(c_float), intent(inout) :: length
    end function CalcOrderArrayPath
    integer(c_int16_t) function SetStrategy(population, strategy, generationGap, scaling) &
        bind(C, name="SetStrategy")
      import :: c_float, c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: SetStrategy
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int16_t), intent(in) :: strategy
      real(c_float), intent(in) :: generationGap
      real(c_float), intent(in) :: scaling
    end function SetStrategy
    integer(c_int16_t) function SetOperators(population, kind, crossover, mutation) &
        bind(C, name="SetOperators")
      import :: c_float, c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: SetOperators
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int16_t), intent(in) :: kind
      real(c_float), intent(in) :: crossover
      real(c_float), intent(in) :: mutation
    end function SetOperators
    integer(c_int16_t) function SetEnumOperators(population, kind, crossover, mutation) &
        bind(C, name="SetEnumOperators")
      import :: c_float, c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: SetEnumOperators
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int16_t), intent(in) :: kind
      real(c_float), intent(in) :: crossover
      real(c_float), intent(in) :: mutation
    end function SetEnumOperators
    integer(c_int16_t) function SetDiversity(population, probability, amplitude) &
        bind(C, name="SetDiversity")
      import :: c_float, c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: SetDiversity
#endif
      integer(c_int16_t), intent(in) :: population
      real(c_float), intent(in) :: probability
      real(c_float), intent(in) :: amplitude
    end function SetDiversity
    integer(c_int16_t) function SetExtinction(population, threshold, rate) &
        bind(C, name="SetExtinction")
      import :: c_float, c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: SetExtinction
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int16_t), intent(in) :: threshold
      real(c_float), intent(in) :: rate
    end function SetExtinction
    integer(c_int16_t) function Reproduce(population) bind(C, name="Reproduce")
      import :: c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: Reproduce
#endif
      integer(c_int16_t), intent(in) :: population
    end function Reproduce
    integer(c_int16_t) function SetPumpInterval(positions) bind(C, name="SetPumpInterval")
      import :: c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: SetPumpInterval
#endif
      integer(c_int16_t), intent(in) :: positions
    end function SetPumpInterval
    integer(c_int16_t) function GetAllFitness(population, values) bind(C, name="GetAllFitness")
      import :: c_float, c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: GetAllFitness
#endif
      integer(c_int16_t), intent(in) :: population
      real(c_float), intent(inout) :: values(*)
    end function GetAllFitness
    integer(c_int16_t) function PutAllFitness(population, values) bind(C, name="PutAllFitness")
      import :: c_float, c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: PutAllFitness
#endif
      integer(c_int16_t), intent(in) :: population
      real(c_float), intent(in) :: values(*)
    end function PutAllFitness
    integer(c_int16_t) function GetAllChromosome(population, chromosome, values) &
        bind(C, name="GetAllChromosome")
      import :: c_float, c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: GetAllChromosome
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int16_t), intent(in) :: chromosome
      real(c_float), intent(inout) :: values(*)
    end function GetAllChromosome
    integer(c_int16_t) function PutAllChromosome(population, chromosome, values) &
        bind(C, name="PutAllChromosome")
      import :: c_float, c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: PutAllChromosome
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int16_t), intent(in) :: chromosome
      real(c_float), intent(in) :: values(*)
    end function PutAllChromosome
    integer(c_int16_t) function GetAllChromosomePool(population, pool, values) &
        bind(C, name="GetAllChromosomePool")
      import :: c_float, c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: GetAllChromosomePool
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int16_t), intent(in) :: pool
      real(c_float), intent(inout) :: values(*)
    end function GetAllChromosomePool
    integer(c_int16_t) function PutAllChromosomePool(population, pool, values) &
        bind(C, name="PutAllChromosomePool")
      import :: c_float, c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: PutAllChromosomePool
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int16_t), intent(in) :: pool
      real(c_float), intent(in) :: values(*)
    end function PutAllChromosomePool
    integer(c_int16_t) function GetAllEnumChromosome(population, number, symbols) &
        bind(C, name="GetAllEnumChromosome")
      import :: c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: GetAllEnumChromosome
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int16_t), intent(in) :: number
      integer(c_int16_t), intent(inout) :: symbols(*)
    end function GetAllEnumChromosome
    integer(c_int16_t) function PutAllEnumChromosome(population, number, symbols) &
        bind(C, name="PutAllEnumChromosome")
      import :: c_int16_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: PutAllEnumChromosome
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int16_t), intent(in) :: number
      integer(c_int16_t), intent(in) :: symbols(*)
    end function PutAllEnumChromosome
    integer(c_int16_t) function GetGenState(state) bind(C, name="GetGenState")
      import :: c_int16_t, c_int32_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: GetGenState
#endif
      integer(c_int32_t), intent(inout) :: state
    end function GetGenState
    integer(c_int16_t) function SetGenState(state) bind(C, name="SetGenState")
      import :: c_int16_t, c_int32_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: SetGenState
#endif
      integer(c_int32_t), intent(in) :: state
    end function SetGenState
    integer(c_int16_t) function GetPopulationImageSize(population, bytes) &
        bind(C, name="GetPopulationImageSize")
      import :: c_int16_t, c_int32_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: GetPopulationImageSize
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int32_t), intent(inout) :: bytes
    end function GetPopulationImageSize
    integer(c_int16_t) function SavePopulation(population, buffer, capacity) &
        bind(C, name="SavePopulation")
      import :: c_int16_t, c_int32_t, c_int8_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: SavePopulation
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int8_t), intent(inout) :: buffer(*)
      integer(c_int32_t), intent(inout) :: capacity
    end function SavePopulation
    integer(c_int16_t) function LoadPopulation(population, buffer, length) &
        bind(C, name="LoadPopulation")
      import :: c_int16_t, c_int32_t, c_int8_t
#ifdef TESMO32_STDCALL
      !GCC$ ATTRIBUTES STDCALL :: LoadPopulation
#endif
      integer(c_int16_t), intent(in) :: population
      integer(c_int8_t), intent(in) :: buffer(*)
      integer(c_int32_t), intent(in) :: length
    end function LoadPopulation
  end interface
end module tesmo32

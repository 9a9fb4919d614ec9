! circle_tour.f90 - the hosts' circle tour (examples/hosts/circle_tour.c)
! in Fortran, through the interfaces of tesmo32.F90.
!
! 48 cities on a circle, a population of 300, solved to the optimum with
! every generation read and stored whole; two refused calls and a buffer
! too short for an image on the way; a digest of the final population at
! the end.  It prints what the C host prints for the same seed.
!
!   circle_tour [seed]        (seed 6 by default)
!
! A tour is a column of tours(:, :), so that tours(:, i) is individual i's
! tour and the whole array is the library's individual order.
program circle_tour
  use, intrinsic :: iso_c_binding, only: c_int8_t, c_int16_t, c_int32_t, c_float, c_double
  use, intrinsic :: iso_fortran_env, only: int64
  use tesmo32
  implicit none

  integer, parameter :: cities = 48, n = 300, generations = 6000
  integer(c_int16_t) :: tours(cities, n), order(cities), turned(cities)
  real(c_float) :: x(cities), y(cities), fitness(n), length, best_fitness
  integer(c_int16_t) :: seed, population, best, status
  integer(c_int32_t) :: capacity, bytes
  integer(c_int8_t) :: small(16)
  integer(c_int8_t), allocatable :: image(:)
  integer(int64) :: digest
  integer :: g, i, k, at, step
  character(len=16) :: argument

  seed = 6
  if (command_argument_count() > 0) then
    call get_command_argument(1, argument)
    read (argument, *) seed
  end if
  call expect(SetGenSeed(seed), StatusOk, "SetGenSeed")
  ! The city at angle k is city k * 29 mod 48, so the numbering is no hint.
  do k = 0, cities - 1
    order(k + 1) = int(mod(k * 29, cities), c_int16_t)
    x(order(k + 1) + 1) = real(100.0_c_double * cos_turns(real(k, c_double) / cities), c_float)
    y(order(k + 1) + 1) = real(100.0_c_double * cos_turns(real(k, c_double) / cities - 0.25_c_double), &
                               c_float)
  end do
  call expect(CalcOrderArrayPath(int(cities, c_int16_t), order, x, y, length), StatusOk, &
              "CalcOrderArrayPath")
  write (*, '(a, i0, a, i0, a, i0, a, f0.4)') "circle tour: ", cities, " cities, population ", n, &
    ", seed ", seed, ", optimum ", length

  call expect(GetNextPopulation(population), StatusOk, "GetNextPopulation")
  call expect(MakePopulation(population, int(n, c_int16_t)), StatusOk, "MakePopulation")
  ! One permutation of the cities per individual (kind 1: distinct values).
  call expect(MakeEnumChromosome(population, 0_c_int16_t, int(cities, c_int16_t), int(cities, c_int16_t), &
                                 1_c_int16_t), StatusOk, "MakeEnumChromosome")
  ! Mapped crossover, mutation by swaps; the best 20% survive; 10
  ! generations without progress restart the population from the best.
  call expect(SetEnumOperators(population, 1_c_int16_t, 0.9_c_float, 0.01_c_float), StatusOk, &
              "SetEnumOperators")
  call expect(SetStrategy(population, 1_c_int16_t, 0.8_c_float, 2.0_c_float), StatusOk, "SetStrategy")
  call expect(SetExtinction(population, 10_c_int16_t, 0.01_c_float), StatusOk, "SetExtinction")

  ! Refused: a population number outside 0..127, an enum chromosome the
  ! population does not have, an image buffer too short (the size comes
  ! back in capacity).
  status = Reproduce(128_c_int16_t)
  write (*, '(a, i0)') "Reproduce of population 128: status ", status
  call expect(status, StatusBadPopulation, "Reproduce")
  status = GetAllEnumChromosome(population, 1_c_int16_t, tours)
  write (*, '(a, i0)') "GetAllEnumChromosome of enum chromosome 1: status ", status
  call expect(status, StatusBadEnumChromosome, "GetAllEnumChromosome")
  capacity = size(small)
  status = SavePopulation(population, small, capacity)
  write (*, '(a, i0, a, i0, a, i0)') "SavePopulation into ", size(small), " bytes: status ", status, &
    ", the image needs ", capacity
  call expect(status, StatusBufferTooSmall, "SavePopulation")
  call expect(GetPopulationImageSize(population, bytes), StatusOk, "GetPopulationImageSize")
  if (capacity /= bytes) error stop "SavePopulation wrote back another size than the image's"
  allocate (image(capacity))
  call expect(SavePopulation(population, image, capacity), StatusOk, "SavePopulation")
  deallocate (image)

  do g = 0, generations
    call expect(GetAllEnumChromosome(population, 0_c_int16_t, tours), StatusOk, "GetAllEnumChromosome")
    do i = 1, n
      ! The same tour starting at city 0 and heading for its lower-numbered
      ! neighbour, so that the mapped crossover compares like with like.
      at = findloc(tours(:, i), 0_c_int16_t, dim=1) - 1
      if (tours(1 + mod(at + 1, cities), i) < tours(1 + mod(at + cities - 1, cities), i)) then
        step = 1
      else
        step = cities - 1
      end if
      do k = 0, cities - 1
        turned(k + 1) = tours(1 + mod(at + k * step, cities), i)
      end do
      tours(:, i) = turned
      call expect(CalcOrderArrayPath(int(cities, c_int16_t), turned, x, y, fitness(i)), StatusOk, &
                  "CalcOrderArrayPath")
      fitness(i) = -fitness(i)
    end do
    call expect(PutAllEnumChromosome(population, 0_c_int16_t, tours), StatusOk, "PutAllEnumChromosome")
    call expect(PutAllFitness(population, fitness), StatusOk, "PutAllFitness")
    call expect(FindBest(population, best, best_fitness), StatusOk, "FindBest")
    if (abs(-real(best_fitness, c_double) - real(length, c_double)) <= 1.0e-3_c_double) exit
    call expect(Reproduce(population), StatusOk, "Reproduce")
  end do
  if (g > generations) error stop "optimum not reached"
  write (*, '(a, f0.4, a, i0, a, i0)') "optimum ", -best_fitness, " reached at generation ", g, &
    " by individual ", best

  ! The digest: every symbol of the final population, then the bits of
  ! every fitness, read back through the whole-population operations.
  call expect(GetAllEnumChromosome(population, 0_c_int16_t, tours), StatusOk, "GetAllEnumChromosome")
  call expect(GetAllFitness(population, fitness), StatusOk, "GetAllFitness")
  digest = 0
  do i = 1, n
    do k = 1, cities
      digest = mix(digest, iand(int(tours(k, i), int64), 65535_int64))
    end do
  end do
  do i = 1, n
    digest = mix(digest, iand(int(transfer(fitness(i), 0_c_int32_t), int64), 4294967295_int64))
  end do
  write (*, '(a, i0)') "digest ", digest
  call expect(KillPopulation(population), StatusOk, "KillPopulation")

contains

  ! A status other than the expected one ends the program.
  subroutine expect(status, wanted, operation)
    integer(c_int16_t), intent(in) :: status, wanted
    character(len=*), intent(in) :: operation
    if (status /= wanted) then
      write (*, '(a, a, i0, a, i0)') operation, ": status ", status, ", expected ", wanted
      error stop 1
    end if
  end subroutine expect

  ! cos(2 pi t) from additions, multiplications and divisions only (the
  ! demo's), so that every language places the cities on the same floats.
  real(c_double) function cos_turns(t)
    real(c_double), intent(in) :: t
    real(c_double), parameter :: two_pi = 6.283185307179586476925286766559_c_double
    real(c_double) :: x, x2, sum, term
    integer :: k
    x = two_pi * (t - real(floor(t + 0.5_c_double), c_double))
    x2 = x * x
    sum = 1.0_c_double
    term = 1.0_c_double
    do k = 2, 32, 2
      term = -term * x2 / real(k * (k - 1), c_double)
      sum = sum + term
    end do
    cos_turns = sum
  end function cos_turns

  ! h = (h * 31 + v) mod (2^31 - 1), over 0 <= v < 2^32.
  integer(int64) function mix(h, v)
    integer(int64), intent(in) :: h, v
    mix = mod(h * 31 + v, 2147483647_int64)
  end function mix

end program circle_tour

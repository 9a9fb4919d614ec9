#!/usr/bin/env bash
# test-all.sh - build TESMO32 and run every test leg this machine can run.
#
#   bash scripts/test-all.sh [leg...]
#       legs: linux linux-sanitize win32 win64 win32-portable win64-portable
#             fuzz coverage
#
# With no argument every leg runs.  It first runs scripts/install-deps.sh for
# the legs, which, as root on Debian, installs what is missing (compilers,
# CMake, MinGW-w64, Wine with its 32-bit half) non-interactively.  Each leg is configured, built and tested with its
# CMake preset, in build/<leg>.  A leg that cannot run here is skipped with
# the reason; with CI=true a skipped leg counts as a failure.  The script
# ends with a summary and exits non-zero when any leg failed.
#
# The two portable legs build the Windows DLLs so that they never choose the
# AVX2 kernels (TESMO_PORTABLE_ONLY), as on a CPU without AVX2, and run the
# same suite: every result must be the same on that path.
#
# Two legs do more than build and test: fuzz runs the libFuzzer call
# harness and then the loader's fuzzer, for a bounded time in all
# (TESMO_FUZZ_SECONDS, 120 by default: three quarters and a quarter), and
# fails on any finding; coverage runs the whole suite with gcc --coverage and then
# cmake/TesmoCoverage.cmake, which fails below 95% of the lines or 90% of
# the branches of src/.

set -u -o pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

all_legs=(linux linux-sanitize win32 win64 win32-portable win64-portable fuzz coverage)
if [ $# -gt 0 ]; then
    legs=("$@")
    for leg in "${legs[@]}"; do
        case " ${all_legs[*]} " in
            *" $leg "*) ;;
            *) echo "unknown leg '$leg' (legs: ${all_legs[*]})" >&2; exit 2 ;;
        esac
    done
else
    legs=("${all_legs[@]}")
fi

ci=false
[ "${CI:-}" = "true" ] && ci=true
jobs=$(nproc 2>/dev/null || echo 2)

say() { printf '\n=== %s\n' "$*"; }
# A program on PATH that really is an executable file.
has() {
    local p
    p=$(command -v "$1" 2>/dev/null) || return 1
    p=$(readlink -f "$p") && [ -f "$p" ] && [ -x "$p" ]
}

# --- Packages ---------------------------------------------------------------

# scripts/install-deps.sh holds the list of Debian packages for each leg.
install_note=""
# A portable leg needs what its Windows leg needs.
if ! bash scripts/install-deps.sh "${legs[@]%-portable}"; then
    install_note="some packages are missing (see scripts/install-deps.sh above)"
    echo "note: $install_note"
fi

# --- What each leg can run on -----------------------------------------------

# Sets skip_reason when LEG cannot be built here, and test_skip_reason when
# it can be built but its tests cannot run; both empty when all is there.
leg_check() {
    local leg=$1
    skip_reason=""
    test_skip_reason=""
    if ! has cmake; then skip_reason="cmake missing"; return; fi
    if ! has make; then skip_reason="make missing"; return; fi
    case $leg in
        linux)
            has g++ || skip_reason="g++ missing" ;;
        linux-sanitize)
            if ! has g++; then
                skip_reason="g++ missing"
            elif ! echo 'int main() { return 0; }' \
                | g++ -x c++ -fsanitize=address,undefined - -o /dev/null >/dev/null 2>&1; then
                skip_reason="g++ cannot link AddressSanitizer/UndefinedBehaviorSanitizer programs"
            fi ;;
        fuzz)
            if ! has clang++; then
                skip_reason="clang++ missing"
            elif ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }' \
                | clang++ -x c++ -fsanitize=fuzzer,address,undefined - -o /dev/null >/dev/null 2>&1; then
                skip_reason="clang++ cannot link libFuzzer programs with the sanitizers"
            fi ;;
        coverage)
            if ! has g++; then
                skip_reason="g++ missing"
            elif ! has gcovr; then
                skip_reason="gcovr missing"
            fi ;;
        win32|win64|win32-portable|win64-portable)
            local triplet=i686-w64-mingw32 loader=/usr/lib/wine/wine
            if [ "${leg%-portable}" = win64 ]; then
                triplet=x86_64-w64-mingw32 loader=/usr/lib/wine/wine64
            fi
            if ! has $triplet-g++-win32 && ! has $triplet-g++ && ! has $triplet-g++-posix; then
                skip_reason="$triplet-g++ missing"
            elif ! has wine; then
                test_skip_reason="wine missing"
            elif has dpkg-query && [ ! -x $loader ]; then
                # Debian's wine runs 32-bit programs through wine32's
                # loader and 64-bit ones through wine64's.
                test_skip_reason="the Wine loader $loader is missing"
            fi ;;
    esac
}

# --- Legs ---------------------------------------------------------------------

declare -A status detail
failed=0
tests_passed=0
tests_failed=0

seconds() { date +%s; }

for leg in "${legs[@]}"; do
    leg_check "$leg"
    if [ -n "$skip_reason" ]; then
        say "$leg: skipped: $skip_reason${install_note:+ ($install_note)}"
        status[$leg]=skipped
        detail[$leg]="not built: $skip_reason"
        continue
    fi

    say "$leg: configure"
    t0=$(seconds)
    if ! cmake --preset "$leg"; then
        status[$leg]=failed; detail[$leg]="configure failed after $(($(seconds) - t0))s"; failed=1; continue
    fi
    say "$leg: build"
    if ! cmake --build --preset "$leg" -j "$jobs"; then
        status[$leg]=failed; detail[$leg]="build failed after $(($(seconds) - t0))s"; failed=1; continue
    fi
    t1=$(seconds)

    if [ -n "$test_skip_reason" ]; then
        say "$leg: built; tests skipped: $test_skip_reason${install_note:+ ($install_note)}"
        status[$leg]=skipped
        detail[$leg]="built in $((t1 - t0))s; tests not run: $test_skip_reason"
        continue
    fi

    say "$leg: test"
    # Counts of an earlier coverage run would add up with this one's.
    [ "$leg" = coverage ] && cmake -DRESET=ON -DBUILD="build/$leg" -P cmake/TesmoCoverage.cmake
    log="build/$leg/ctest-output.log"
    ctest --preset "$leg" -j "$jobs" --output-on-failure 2>&1 | tee "$log"
    if [ "${PIPESTATUS[0]}" -eq 0 ]; then
        status[$leg]=passed
    else
        status[$leg]=failed; failed=1
    fi
    extra=""
    case $leg in
        fuzz)
            # libFuzzer's closing lines: executions and the corpus each
            # fuzzer ended with (the call harness, then the loader).
            for name in "" loader-; do
                runlog="build/$leg/fuzz/${name}run.log"
                if [ -f "$runlog" ]; then
                    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$runlog" | tail -1)
                    corpus=$(sed -n 's/.*DONE.* corp: \([0-9]*\)\/\([^ ]*\).*/\1 inputs, \2/p' "$runlog" | tail -1)
                    extra="${extra}${name:+loader: }${execs:-?} executions, corpus ${corpus:-?}; "
                fi
            done ;;
        coverage)
            say "$leg: report"
            report="build/$leg/coverage-report.log"
            cmake -DBUILD="build/$leg" -P cmake/TesmoCoverage.cmake 2>&1 | tee "$report"
            if [ "${PIPESTATUS[0]}" -ne 0 ]; then
                status[$leg]=failed; failed=1
            fi
            lines=$(sed -n 's/^lines: \([0-9.]*%\).*/\1/p' "$report" | tail -1)
            branches=$(sed -n 's/^branches: \([0-9.]*%\).*/\1/p' "$report" | tail -1)
            extra="lines ${lines:-?}, branches ${branches:-?} of src/; " ;;
    esac
    t2=$(seconds)
    # ctest closes with "N% tests passed, F tests failed out of T".
    counts=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\1 \2/p' "$log" | tail -1)
    tests_note=""
    if [ -n "$counts" ]; then
        read -r f t <<<"$counts"
        tests_passed=$((tests_passed + t - f))
        tests_failed=$((tests_failed + f))
        tests_note="$((t - f))/$t tests passed; "
    fi
    detail[$leg]="${tests_note}${extra}configure+build $((t1 - t0))s, tests $((t2 - t1))s"
    case $leg in
        win*)
            # Let this leg's wineserver finish writing its prefix and exit.
            WINEPREFIX="$PWD/build/$leg/wineprefix" timeout 60 wineserver -w 2>/dev/null || true ;;
    esac
done

# --- Summary --------------------------------------------------------------------

# The Windows package, once both Windows legs passed: built from their
# trees and checked file by file (tests/tools/check-package.cmake).
package_note=""
if [ "${status[win32]:-}" = passed ] && [ "${status[win64]:-}" = passed ]; then
    say "package"
    if bash scripts/package-windows.sh -j "$jobs" \
        && cmake -DZIP="$PWD/build/package/TESMO32-$(sed -n 's/^project(TESMO32 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)-windows.zip" \
            -DWORK="$PWD/build/package/check" \
            -DVERSION="$(sed -n 's/^project(TESMO32 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" \
            -DLLVM_NM="$(command -v llvm-nm || command -v llvm-nm-14)" \
            -DLLVM_READOBJ="$(command -v llvm-readobj || command -v llvm-readobj-14)" \
            -P tests/tools/check-package.cmake; then
        package_note="passed   the ZIP holds and passes everything it promises"
    else
        package_note="failed   scripts/package-windows.sh or tests/tools/check-package.cmake"
        failed=1
    fi
fi

say "summary"
skipped=0
for leg in "${legs[@]}"; do
    printf '  %-16s %-8s %s\n' "$leg" "${status[$leg]}" "${detail[$leg]:-}"
    [ "${status[$leg]}" = skipped ] && skipped=1
done
# Test executables summed over the legs that ran.
[ -n "$package_note" ] && printf '  %-16s %s\n' package "$package_note"
echo "tests: $tests_passed passed, $tests_failed failed"
if [ $skipped -eq 1 ] && $ci; then
    echo "CI=true: a skipped leg is a failure"
    failed=1
fi
if [ $failed -ne 0 ]; then
    echo "FAILED"
    exit 1
fi
if [ $skipped -eq 1 ]; then
    echo "passed, with skipped legs (see above)"
else
    echo "all legs passed"
fi
exit 0

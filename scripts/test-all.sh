#!/usr/bin/env bash
# test-all.sh - build TESMO32 and run every test leg this machine can run.
#
#   bash scripts/test-all.sh [leg...]
#       legs: linux linux-sanitize win32 win64 win32-portable win64-portable
#             fuzz coverage hosts
#
# With no argument every leg runs.  It first runs scripts/install-deps.sh for
# the legs, which, as root on Debian, installs what is missing (compilers,
# CMake, MinGW-w64, Wine with its 32-bit half) non-interactively.  Each leg
# is its workflow preset, `cmake --workflow --preset LEG` (configure, build
# and test in build/<leg>, CMakePresets.json); the counts of the summary
# come from the JUnit file ctest writes there.  A leg that cannot run here
# is skipped with the reason (one whose tests alone cannot run is still
# built); with CI=true a skipped leg counts as a failure.  The script ends
# with a summary and exits non-zero when any leg failed.
#
# The two portable legs build the Windows DLLs so that they never choose the
# AVX2 kernels (TESMO_PORTABLE_ONLY), as on a CPU without AVX2, and run the
# same suite: every result must be the same on that path.
#
# Two legs do more than build and test: fuzz runs the libFuzzer call
# harness, the loader's fuzzer and the demo checkpoint reader's, for a
# bounded time in all (TESMO_FUZZ_SECONDS, 120 by default: two thirds for
# the calls, a sixth and a twelfth for the loader on small and on large
# images, a twelfth for the demo's reader), and fails on any finding; coverage runs the whole suite with gcc --coverage and then
# cmake/TesmoCoverage.cmake, which fails below 95% of the lines or 90% of
# the branches of src/.
#
# The hosts leg builds the library and both DLLs in build/hosts and runs
# the host programs of examples/hosts: Fortran on Linux and on both DLLs
# under Wine, Free Pascal, C# (Mono) and Java (JNA), each against the C
# host's output.

set -u -o pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

all_legs=(linux linux-sanitize win32 win64 win32-portable win64-portable fuzz coverage hosts)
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
# Every leg that runs Windows programs runs them in this one Wine prefix
# (cmake/TesmoWine.cmake): made once, by the first such leg.
export TESMO_WINEPREFIX="$PWD/build/wineprefix"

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
        hosts)
            local tool
            # The MinGW-w64 compilers under either name (the -win32
            # packages' own, or the alternative that points at it).
            for tool in g++ gfortran i686-w64-mingw32-gfortran x86_64-w64-mingw32-gfortran \
                    i686-w64-mingw32-g++ x86_64-w64-mingw32-g++ fpc mcs mono javac java wine; do
                if ! has $tool && ! has $tool-win32; then skip_reason="$tool missing"; return; fi
            done
            if [ ! -f /usr/share/java/jna.jar ]; then
                skip_reason="JNA missing (/usr/share/java/jna.jar)"
            elif has dpkg-query && { [ ! -x /usr/lib/wine/wine ] || [ ! -x /usr/lib/wine/wine64 ]; }; then
                test_skip_reason="a Wine loader (/usr/lib/wine/wine, wine64) is missing"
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

# The workflow's build and test steps use every core (a workflow preset
# takes no -j of its own).
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs

# Reads the JUnit file the leg's test preset writes (CMakePresets.json,
# outputJUnitFile) and prints "passed failed skipped seconds".
junit_counts() {
    python3 - "$1" <<'PY'
import sys
import xml.etree.ElementTree as ET
suite = ET.parse(sys.argv[1]).getroot()
cases = suite.findall("testcase")
failed = sum(1 for c in cases if c.find("failure") is not None)
skipped = sum(1 for c in cases if c.find("skipped") is not None)
print(len(cases) - failed - skipped, failed, skipped,
      round(float(suite.get("time", "0"))))
PY
}

for leg in "${legs[@]}"; do
    leg_check "$leg"
    if [ -n "$skip_reason" ]; then
        say "$leg: skipped: $skip_reason${install_note:+ ($install_note)}"
        status[$leg]=skipped
        detail[$leg]="not built: $skip_reason"
        continue
    fi
    t0=$(seconds)

    if [ -n "$test_skip_reason" ]; then
        # The workflow would run the tests too: configure and build only.
        say "$leg: configure and build (tests cannot run: $test_skip_reason)"
        if cmake --preset "$leg" && cmake --build --preset "$leg"; then
            status[$leg]=skipped
            detail[$leg]="built in $(($(seconds) - t0))s; tests not run: $test_skip_reason"
        else
            status[$leg]=failed; failed=1
            detail[$leg]="configure or build failed after $(($(seconds) - t0))s"
        fi
        continue
    fi

    # Counts of an earlier coverage run would add up with this one's.
    if [ "$leg" = coverage ] && [ -d "build/$leg" ]; then
        cmake -DRESET=ON -DBUILD="build/$leg" -P cmake/TesmoCoverage.cmake
    fi
    junit="build/$leg/ctest-junit.xml"
    rm -f "$junit"
    # A Windows test under Wine spends most of its time waiting on the Wine
    # server (every pump point is a round trip), not on a core, so those
    # legs run twice as many tests at once as there are cores: on 2 cores
    # that took a leg's tests from 111 s to 66 s.
    tests_at_once=$jobs
    case $leg in win*) tests_at_once=$((jobs * 2)) ;; esac
    say "$leg: cmake --workflow --preset $leg"
    if CTEST_PARALLEL_LEVEL=$tests_at_once cmake --workflow --preset "$leg"; then
        status[$leg]=passed
    else
        status[$leg]=failed; failed=1
    fi
    extra=""
    case $leg in
        fuzz)
            # libFuzzer's closing lines: executions and the corpus each
            # fuzzer ended with (the call harness, the loader on small and
            # on large images, the demo's checkpoint reader).
            for name in "" loader- loader-large- demo-; do
                runlog="build/$leg/fuzz/${name}run.log"
                if [ -f "$runlog" ]; then
                    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$runlog" | tail -1)
                    corpus=$(sed -n 's/.*DONE.* corp: \([0-9]*\)\/\([^ ]*\).*/\1 inputs, \2/p' "$runlog" | tail -1)
                    extra="${extra}${name:+${name%-}: }${execs:-?} executions, corpus ${corpus:-?}; "
                fi
            done ;;
        coverage)
            if [ "${status[$leg]}" = passed ]; then
                say "$leg: report"
                report="build/$leg/coverage-report.log"
                cmake -DBUILD="build/$leg" -P cmake/TesmoCoverage.cmake 2>&1 | tee "$report"
                if [ "${PIPESTATUS[0]}" -ne 0 ]; then
                    status[$leg]=failed; failed=1
                fi
                lines=$(sed -n 's/^lines: \([0-9.]*%\).*/\1/p' "$report" | tail -1)
                branches=$(sed -n 's/^branches: \([0-9.]*%\).*/\1/p' "$report" | tail -1)
                extra="lines ${lines:-?}, branches ${branches:-?} of src/; "
            fi ;;
    esac
    tests_note="no test results (configure or build failed); "
    if [ -f "$junit" ] && counts=$(junit_counts "$junit"); then
        read -r p f sk ts <<<"$counts"
        tests_passed=$((tests_passed + p))
        tests_failed=$((tests_failed + f))
        tests_note="$p/$((p + f + sk)) tests passed"
        [ "$sk" -gt 0 ] && tests_note="$tests_note, $sk skipped"
        tests_note="$tests_note in ${ts}s; "
    fi
    detail[$leg]="${tests_note}${extra}leg $(($(seconds) - t0))s"
    case $leg in
        win*|hosts)
            # Let the wineserver finish writing the prefix and exit.
            WINEPREFIX="$TESMO_WINEPREFIX" timeout 60 wineserver -w 2>/dev/null || true ;;
    esac
done

# --- Summary --------------------------------------------------------------------

# The Windows package, once both Windows legs passed: built from their
# trees and checked file by file (tests/tools/check-package.cmake).
package_note=""
if [ "${status[win32]:-}" = passed ] && [ "${status[win64]:-}" = passed ]; then
    say "package"
    # The ZIP's name and version are CPack's, read from the win64 tree's
    # CPackConfig.cmake by the check.
    if bash scripts/package-windows.sh -j "$jobs" \
        && cmake -DCPACK_CONFIG="$PWD/build/win64/CPackConfig.cmake" \
            -DPACKAGE_DIR="$PWD/build/package" \
            -DWORK="$PWD/build/package/check" \
            -DLLVM_NM="$(command -v llvm-nm || command -v llvm-nm-14)" \
            -DLLVM_READOBJ="$(command -v llvm-readobj || command -v llvm-readobj-14)" \
            -DWINE="$(command -v wine)" -DWINE_PREFIX="$TESMO_WINEPREFIX" \
            -P tests/tools/check-package.cmake \
        && bash tests/tools/check-reproducible.sh -j "$jobs"; then
        package_note="passed   the ZIP holds and passes everything it promises, and builds to the same bytes elsewhere"
    else
        package_note="failed   scripts/package-windows.sh, tests/tools/check-package.cmake or check-reproducible.sh"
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

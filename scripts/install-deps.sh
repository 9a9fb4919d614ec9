#!/usr/bin/env bash
# install-deps.sh - install the Debian packages that building and testing
# TESMO32 needs.  The one list of them: scripts/test-all.sh and
# scripts/demo.sh call this script, CI included.
#
#   bash scripts/install-deps.sh [what...]
#       what: demo, bench, or a test leg (linux linux-sanitize win32 win64
#       fuzz coverage hosts); with nothing named, everything
#
# Only what is missing is installed, non-interactively, with apt-get and
# without recommends; nothing happens when everything is there.  Exits 0
# when every package is installed afterwards; otherwise (not root, no
# apt-get, not Debian, apt-get failed) prints why on stderr and exits 1.
# With CI=true the downloaded archives are removed once installed: CI disks
# are small, and a full test run needs about a gigabyte of its own.
set -u -o pipefail

all=(demo bench linux linux-sanitize win32 win64 fuzz coverage hosts)
if [ $# -gt 0 ]; then
    wanted=("$@")
    for w in "${wanted[@]}"; do
        case " ${all[*]} " in
            *" $w "*) ;;
            *) echo "install-deps.sh: unknown '$w' (known: ${all[*]})" >&2; exit 2 ;;
        esac
    done
else
    wanted=("${all[@]}")
fi
wants() { case " ${wanted[*]} " in *" $1 "*) return 0 ;; esac; return 1; }

# --- The packages -------------------------------------------------------------

packages=()
# The demo builds the library and one C program, nothing more.
if wants demo; then
    packages+=(cmake make gcc g++ libc6-dev)
fi
# Every test leg: the native tool chain, python3 for the docs and binding
# tests, pkg-config for the install test.
if wants linux || wants linux-sanitize || wants win32 || wants win64 \
        || wants fuzz || wants coverage || wants hosts; then
    packages+=(cmake make g++ binutils python3 pkg-config)
fi
# The legs that run the Python binding: numpy for its array path,
# matplotlib for its pictures (tesmo32.plot, drawn headless), Dask's
# distributed for the parallel evaluation example, and venv, pip, setuptools
# and wheel to build the package and install it into a fresh venv, offline.
if wants linux || wants coverage; then
    packages+=(python3-numpy python3-matplotlib python3-distributed python3-venv python3-pip
               python3-setuptools python3-wheel)
fi
# The win32 variants of the cross compilers are enough (the library uses no
# threads) and are half the download of the metapackages.  Wine comes
# without its recommends: the tests need no fonts, sound or OpenGL.
if wants win32 || wants win64 || wants hosts; then
    packages+=(binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine)
    # llvm-dlltool makes the MSVC import library TESMO32.lib; llvm-nm and
    # llvm-readobj check it and the DLL's sections and version resource.
    packages+=(llvm)
fi
if wants win32 || wants hosts; then
    packages+=(g++-mingw-w64-i686-win32 wine32:i386)
fi
if wants win64 || wants hosts; then
    packages+=(g++-mingw-w64-x86-64-win32 wine64)
fi
# The host languages of docs/hosts.md, each with its compiler from Debian:
# gfortran for Linux and both Windows DLLs (under Wine, as above), Free
# Pascal's compiler with its run-time units only, Mono's C# compiler and
# runtime, and Java with JNA.
if wants hosts; then
    packages+=(gfortran gfortran-mingw-w64-i686-win32 gfortran-mingw-w64-x86-64-win32
               fp-compiler fp-units-rtl mono-mcs mono-runtime
               default-jdk-headless libjna-java)
fi
# clang 14 with its libFuzzer and sanitizer runtimes; gcovr for the report.
if wants fuzz; then
    packages+=(clang libclang-rt-14-dev)
fi
if wants coverage; then
    packages+=(gcovr)
fi
# The benchmarks: Google Benchmark, and GAlib as the yardstick.
if wants bench; then
    packages+=(cmake make g++ libbenchmark-dev libga-dev)
fi

# --- Installing what is missing -------------------------------------------------

has() { command -v "$1" >/dev/null 2>&1; }
installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

if ! has dpkg-query; then
    echo "install-deps.sh: not a Debian system, packages not checked" >&2
    exit 1
fi
missing=()
for p in "${packages[@]}"; do
    case " ${missing[*]} " in *" $p "*) continue ;; esac
    installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps.sh: not root, so could not install: ${missing[*]}" >&2
    exit 1
fi
if ! has apt-get; then
    echo "install-deps.sh: no apt-get, so could not install: ${missing[*]}" >&2
    exit 1
fi
echo "install-deps.sh: installing ${missing[*]}" >&2
case " ${missing[*]} " in
    *":i386 "*)
        if ! dpkg --print-foreign-architectures | grep -qx i386; then
            dpkg --add-architecture i386 || {
                echo "install-deps.sh: could not add the i386 architecture" >&2
                exit 1
            }
        fi ;;
esac
export DEBIAN_FRONTEND=noninteractive
if apt-get update -q >&2 \
        && apt-get install -y -q --no-install-recommends "${missing[@]}" >&2; then
    [ "${CI:-}" = "true" ] && apt-get clean >&2
    exit 0
fi
echo "install-deps.sh: apt-get could not install: ${missing[*]}" >&2
exit 1

#!/usr/bin/env bash
# python-wheel.sh - the Python package as a user gets it: build the wheel
# from the source checkout (offline, with the system's setuptools), install
# it into a fresh venv, and run the binding's tests against the installed
# package, not the source tree.
#
#   bash python-wheel.sh <python3> <source root> <scratch folder> <header data>
#
# Both venvs see the system's site-packages (numpy, setuptools, wheel);
# nothing is fetched from an index.
set -eu -o pipefail

python=$1 source=$2 work=$3 header=$4
rm -rf "$work"
mkdir -p "$work"
unset TESMO32_LIBRARY PYTHONPATH

# 1. The wheel, built from a copy of the package folder so that the build
# writes nothing into the checkout; CMake builds the library from the
# checkout itself.
cp -r "$source/bindings/python" "$work/package"
rm -rf "$work/package/build" "$work/package"/*.egg-info "$work/package/tesmo32/__pycache__"
"$python" -m venv --system-site-packages "$work/build-venv"
TESMO32_SOURCE_DIR="$source" "$work/build-venv/bin/python" -m pip wheel \
    --no-build-isolation --no-deps --no-index -w "$work/dist" "$work/package"
wheel=$(ls "$work"/dist/tesmo32-*.whl)
echo "built $wheel"
# The library and the licence's text are inside it.
"$python" - "$wheel" <<'EOF'
import sys, zipfile
wheel = zipfile.ZipFile(sys.argv[1])
for wanted in ("tesmo32/libtesmo32.so", "tesmo32/LICENSE"):
    assert wanted in wheel.namelist(), "%s is not in the wheel: %s" % (wanted, wheel.namelist())
assert wheel.read("tesmo32/LICENSE").startswith(b"MIT License"), "LICENSE is not the MIT licence"
EOF

# 2. A fresh venv with the wheel installed.
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --no-deps --no-index "$wheel"

# 3. The tests, from a folder of their own, against the installed package.
mkdir "$work/tests"
cp "$source"/bindings/python/test_*.py "$work/tests/"
cd "$work/tests"
TESMO32_INSTALLED=1 TESMO32_SOURCE_ROOT="$source" TESMO32_HEADER_DATA="$header" \
    PYTHONDONTWRITEBYTECODE=1 "$work/venv/bin/python" -m unittest -v test_tesmo32

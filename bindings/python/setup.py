"""setup.py - the build step of the Python package (see pyproject.toml).

Building the package configures and builds the library with CMake, from
the source checkout two folders up (or TESMO32_SOURCE_DIR), in setuptools'
temporary build folder, and copies libtesmo32.so into the package, where
tesmo32.library_path() finds it, and the licence (LICENSE) beside it.  The
wheel is therefore specific to the platform, though the package holds no
compiled Python extension.
"""

import os
import shutil
import subprocess
import sys

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("TESMO32_SOURCE_DIR", os.path.dirname(os.path.dirname(HERE)))
LIBRARY = "libtesmo32.so"


class BuildWithLibrary(build_py):
    """build_py, then the library with CMake, into the built package."""

    def run(self):
        super().run()
        if not os.path.exists(os.path.join(SOURCE, "CMakeLists.txt")):
            sys.exit("tesmo32: no CMakeLists.txt in %s: build from a source checkout, "
                     "or set TESMO32_SOURCE_DIR" % SOURCE)
        build = os.path.join(os.path.abspath(self.build_lib), "..", "tesmo32-cmake")
        build = os.path.normpath(build)
        jobs = str(min(4, os.cpu_count() or 1))
        subprocess.check_call(["cmake", "-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Release"])
        subprocess.check_call(["cmake", "--build", build, "--target", "tesmo32", "-j", jobs])
        target = os.path.join(self.build_lib, "tesmo32")
        os.makedirs(target, exist_ok=True)
        shutil.copy2(os.path.join(build, "bin", LIBRARY), os.path.join(target, LIBRARY))
        # The MIT licence asks for its text in every copy: the wheel carries it.
        shutil.copy2(os.path.join(SOURCE, "LICENSE"), os.path.join(target, "LICENSE"))


class BinaryDistribution(Distribution):
    """The wheel carries a shared library: tag it for the platform."""

    def has_ext_modules(self):
        return True


setup(cmdclass={"build_py": BuildWithLibrary}, distclass=BinaryDistribution)

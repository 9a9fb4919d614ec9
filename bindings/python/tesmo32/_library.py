"""tesmo32._library: finding and loading the library, and the one way the
package calls it.

Every operation is bound once, when the library is loaded: its arguments
declared as addresses (c_void_p takes a byref() of a ctypes scalar, a
ctypes array and the integer address of a numpy or array.array buffer, at
the lowest cost per call), its result as the 16-bit status, and one check
attached to it (ctypes' errcheck) that turns a status other than StatusOk
into TesmoError naming the operation.  The rest of the package calls
ops.Name(address, ...) and never looks at a status itself.

ops loads the default library (library_path()) on the first use of an
operation, so importing the package loads nothing.  The scalar conversions
(_i16, _u16, _f32, _int, _index) are here too: they are the other half of
the calling convention, refusing what does not fit the C type before the
library is called.
"""

import ctypes
import os
import sys

from .statuses import StatusOk, TesmoError

_I16, _U16, _F32 = ctypes.c_int16, ctypes.c_uint16, ctypes.c_float

# Every operation: the types its arguments point to, in order.
_PROTOTYPES = {
    "MakePopulation": (_I16, _I16),
    "KillPopulation": (_I16,),
    "GetNextPopulation": (_I16,),
    "GetMaxPopulNum": (_I16,),
    "GetPopulParam": (_I16, _U16, _U16, _U16, _U16, _U16),
    "GetSize": (_I16, _I16),
    "SetGenSeed": (_I16,),
    "MakeChromosome": (_I16, _I16, _I16, _F32, _F32, _I16),
    "GetChromosome": (_I16, _I16, _I16, _F32),
    "PutChromosome": (_I16, _I16, _I16, _F32),
    "MakeChromosomePool": (_I16, _I16, _I16, _I16, _F32, _F32),
    "GetChromosomePool": (_I16, _I16, _I16, _F32),
    "PutChromosomePool": (_I16, _I16, _I16, _F32),
    "MakeEnumChromosome": (_I16, _I16, _U16, _I16, _I16),
    "GetEnumChromosome": (_I16, _I16, _I16, _U16),
    "PutEnumChromosome": (_I16, _I16, _I16, _U16),
    "GetEnumChromosomeParm": (_I16, _I16, _U16, _U16),
    "PutFitness": (_I16, _I16, _F32),
    "GetFitness": (_I16, _I16, _F32),
    "FindBest": (_I16, _I16, _F32),
    "CalcMeanFitness": (_I16, _F32),
    "CalcOrderArrayPath": (_I16, _U16, _F32, _F32, _F32),
    "SetStrategy": (_I16, _I16, _F32, _F32),
    "SetOperators": (_I16, _I16, _F32, _F32),
    "SetEnumOperators": (_I16, _I16, _F32, _F32),
    "SetDiversity": (_I16, _F32, _F32),
    "SetExtinction": (_I16, _I16, _F32),
    "Reproduce": (_I16,),
    # Extensions
    "SetPumpInterval": (_I16,),
    "GetAllFitness": (_I16, _F32),
    "PutAllFitness": (_I16, _F32),
    "GetAllChromosome": (_I16, _I16, _F32),
    "PutAllChromosome": (_I16, _I16, _F32),
    "GetAllChromosomePool": (_I16, _I16, _F32),
    "PutAllChromosomePool": (_I16, _I16, _F32),
    "GetAllEnumChromosome": (_I16, _I16, _U16),
    "PutAllEnumChromosome": (_I16, _I16, _U16),
    "GetGenState": (ctypes.c_int32,),
    "SetGenState": (ctypes.c_int32,),
    "GetPopulationImageSize": (_I16, ctypes.c_int32),
    "SavePopulation": (_I16, ctypes.c_uint8, ctypes.c_int32),
    "LoadPopulation": (_I16, ctypes.c_uint8, ctypes.c_int32),
}

# SetMessageHook(void (*hook)(void *), void *context), outside Windows.
HOOK_TYPE = ctypes.CFUNCTYPE(None, ctypes.c_void_p)

_LIBRARY_NAME = "TESMO32.dll" if sys.platform == "win32" else "libtesmo32.so"


def _raise_on_failure(status, function, arguments):
    """errcheck of every operation: the status StatusOk is passed on, any
    other raises TesmoError naming the operation."""
    if status != StatusOk:
        raise TesmoError(status, function.__name__)
    return status


class _Operations:
    """The loaded library's operations, bound by load(): ops.Name(...)
    calls Name and raises TesmoError unless it returns StatusOk.  Using an
    operation before load() loads the default library first."""

    def __getattr__(self, name):
        # Only reached for a name not bound yet.
        if _loaded is None and not name.startswith("_"):
            load()
            return getattr(self, name)
        raise AttributeError("the TESMO32 library has no operation %s" % name)


ops = _Operations()
_loaded = None  # the ctypes library object ops is bound to


def library_path():
    """The library load() would use: TESMO32_LIBRARY, else the copy inside
    this package, else the build tree of the source checkout."""
    path = os.environ.get("TESMO32_LIBRARY")
    if path:
        return path
    here = os.path.dirname(os.path.abspath(__file__))
    packaged = os.path.join(here, _LIBRARY_NAME)
    if os.path.exists(packaged):
        return packaged
    try:  # written by cmake --install
        from ._installed import LIBRARY
    except ImportError:
        pass
    else:
        return os.path.normpath(os.path.join(here, LIBRARY))
    root = os.path.dirname(os.path.dirname(os.path.dirname(here)))
    if sys.platform == "win32":
        preset = "win64" if ctypes.sizeof(ctypes.c_void_p) == 8 else "win32"
        return os.path.join(root, "build", preset, "bin", _LIBRARY_NAME)
    return os.path.join(root, "build", "linux", "bin", _LIBRARY_NAME)


def load(path=None):
    """Load the library from path (default: library_path()) and use it from
    now on.  Returns the ctypes library object."""
    global _loaded
    if path is None:
        path = library_path()
    path = os.fspath(path)
    if not os.path.exists(path):
        raise FileNotFoundError(
            "TESMO32 library not found at %s: build it (cmake --preset linux && "
            "cmake --build --preset linux), or set TESMO32_LIBRARY" % path)
    # 32-bit Windows exports __stdcall functions; WinDLL calls them so.
    loader = ctypes.WinDLL if sys.platform == "win32" else ctypes.CDLL
    lib = loader(path)
    bound = {}
    for name, pointees in _PROTOTYPES.items():
        bound[name] = _bind(getattr(lib, name), [ctypes.c_void_p] * len(pointees))
    if hasattr(lib, "SetMessageHook"):
        bound["SetMessageHook"] = _bind(lib.SetMessageHook, [HOOK_TYPE, ctypes.c_void_p])
    vars(ops).clear()
    vars(ops).update(bound)
    _loaded = lib
    return lib


def _bind(function, argtypes):
    function.argtypes = argtypes
    function.restype = ctypes.c_int16
    function.errcheck = _raise_on_failure
    return function


# --- Scalar arguments ----------------------------------------------------------

def _int(ctype, value, what, lo, hi):
    if isinstance(value, bool) or not isinstance(value, int):
        try:
            value = value.__index__()  # numpy integers
        except AttributeError:
            raise TypeError("%s must be an integer, not %r" % (what, value)) from None
    if not lo <= value <= hi:
        raise ValueError("%s must be within %d..%d, not %d" % (what, lo, hi, value))
    return ctype(value)


def _i16(value, what):
    return _int(_I16, value, what, -32768, 32767)


def _u16(value, what):
    return _int(_U16, value, what, 0, 65535)


def _f32(value):
    return _F32(float(value))


def _index(value, what):
    """value as a Python int within the 16-bit range, for a cached lookup."""
    return _i16(value, what).value

"""tesmo32.operations: the operations of the C interface that take no
population: the random generator (set_seed, get_gen_state, set_gen_state),
the population table (next_population, max_population, size_of) and
message pumping (set_pump_interval, set_message_hook).
"""

import ctypes

from ._library import HOOK_TYPE, _I16, _i16, _int, ops


def set_seed(seed):
    """SetGenSeed: restart the random generator from seed (-32768..32767)."""
    ops.SetGenSeed(ctypes.byref(_i16(seed, "seed")))


def get_gen_state():
    """GetGenState: the random generator's whole state (a signed 32-bit
    number); set_gen_state(get_gen_state()) continues the same draws."""
    state = ctypes.c_int32()
    ops.GetGenState(ctypes.byref(state))
    return state.value


def set_gen_state(state):
    """SetGenState: restore a state from get_gen_state()."""
    ops.SetGenState(ctypes.byref(_int(ctypes.c_int32, state, "state", -2**31, 2**31 - 1)))


def set_pump_interval(positions):
    """SetPumpInterval: MakeChromosome, MakeEnumChromosome and Reproduce
    pump messages (or call the message hook) at the 1st, the (k+1)th, the
    (2k+1)th ... of their pump points, k = positions (1..32767; 1, the
    default, is every point).  Library-wide; results never depend on it."""
    ops.SetPumpInterval(ctypes.byref(_i16(positions, "positions")))


def next_population():
    """GetNextPopulation: the lowest free population number (not reserved).
    Raises TesmoError (StatusUnavailable) when all 128 are in use."""
    number = _I16()
    ops.GetNextPopulation(ctypes.byref(number))
    return number.value


def max_population():
    """GetMaxPopulNum: the highest population number in use.  Raises
    TesmoError (StatusNoPopulation) when none is."""
    number = _I16()
    ops.GetMaxPopulNum(ctypes.byref(number))
    return number.value


def size_of(selector):
    """GetSize: bytes of an internal record: 1 chromosome descriptor, 2 enum
    descriptor, 3 population record, 4 both population tables."""
    size = _I16()
    ops.GetSize(ctypes.byref(_i16(selector, "selector")), ctypes.byref(size))
    return size.value


_hook = None  # the installed hook, kept alive while the library holds it


def set_message_hook(hook):
    """SetMessageHook (not on Windows): call hook() at every message-pump
    point of MakeChromosome, MakeEnumChromosome and Reproduce; None removes
    it.  An exception raised by the hook is printed and otherwise ignored."""
    global _hook
    if not hasattr(ops, "SetMessageHook"):
        raise NotImplementedError("SetMessageHook exists outside Windows only")
    callback = HOOK_TYPE() if hook is None else HOOK_TYPE(lambda context: hook())
    ops.SetMessageHook(callback, None)
    _hook = callback if hook is not None else None


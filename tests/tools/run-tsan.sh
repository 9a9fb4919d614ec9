#!/bin/sh
# run-tsan.sh PROGRAM - run a ThreadSanitizer test program.
#
# ThreadSanitizer's runtime cannot start where the kernel randomises mmap
# addresses with more bits than it was built for: it stops at once with
# "unexpected memory mapping".  The program then runs again with address
# randomisation off (setarch -R); where that is not allowed either, the
# test is skipped (status 77) and says why.  Any other outcome is the
# program's own.
out=$("$1" 2>&1)
status=$?
case $out in
    *"unexpected memory mapping"*) ;;
    *) printf '%s\n' "$out"; exit $status ;;
esac
if command -v setarch >/dev/null 2>&1; then
    out=$(setarch "$(uname -m)" -R "$1" 2>&1)
    status=$?
    case $out in
        *"unexpected memory mapping"* | *"setarch:"*) ;;
        *) printf '%s\n' "$out"; exit $status ;;
    esac
fi
printf '%s\n' "$out"
echo "ThreadSanitizer cannot map its memory on this kernel: test skipped"
exit 77

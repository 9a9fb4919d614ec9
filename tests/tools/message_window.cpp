/*
 * message_window.cpp - the Windows test environment itself.
 *
 * The Windows tests create message-only windows and post messages to them,
 * with no display: under Wine that needs the prefix's null graphics driver.
 * This program checks that a message-only window can be created, that
 * posted messages reach its procedure through PeekMessageA and
 * DispatchMessageA, and that a thread's queue drains to empty, so that a
 * failure here points at the environment rather than at the library.
 * It links only user32, not the library.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "check.h"

namespace {

int received;
WPARAM total;

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_APP + 1) {
        ++received;
        total += w;
        return 0;
    }
    return DefWindowProcA(window, message, w, l);
}

HWND MakeWindow() {
    static bool registered;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Procedure;
        wc.hInstance = instance;
        wc.lpszClassName = "TesmoProbeWindow";
        registered = RegisterClassA(&wc) != 0;
    }
    return CreateWindowExA(0, "TesmoProbeWindow", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           instance, nullptr);
}

} // namespace

TEST_CASE(message_only_window_receives_posted_messages) {
    HWND window = MakeWindow();
    CHECK(window != nullptr);
    if (!window) return;
    received = 0;
    total = 0;
    CHECK(PostMessageA(window, WM_APP + 1, 5, 0));
    CHECK(PostMessageA(window, WM_APP + 1, 7, 0));
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    CHECK_EQ(received, 2);
    CHECK_EQ(total, 12);
    CHECK(!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    CHECK(DestroyWindow(window));
}

TEST_CASE(thread_messages_reach_the_queue) {
    CHECK(PostThreadMessageA(GetCurrentThreadId(), WM_APP + 2, 3, 0));
    MSG msg;
    int seen = 0;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message == WM_APP + 2 && msg.wParam == 3) ++seen;
    CHECK_EQ(seen, 1);
}

CHECK_MAIN()

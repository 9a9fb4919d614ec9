/*
 * message_window.h - the message-only window the Windows tests post to: a
 * window class of the test's own, registered once, and one window of it
 * that receives posted messages and never shows.
 */
#ifndef TESMO_TEST_MESSAGE_WINDOW_H
#define TESMO_TEST_MESSAGE_WINDOW_H

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace check {

/* Registers the class CLASS_NAME with the procedure PROC and makes a
 * message-only window of it; null when Windows refuses. */
inline HWND MakeMessageWindow(const char *className, WNDPROC proc) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           wc.hInstance, nullptr);
}

} // namespace check

#endif

/*
 * threads.cpp - the library called from several threads (see
 * threads_scenario.h), with threads of CreateThread and a window procedure
 * holding a call in its message pump: one message posted to a
 * message-only window before the call is dispatched at its first pump.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

#include "check.h"
#include "message_window.h"
#include "threads_scenario.h"

namespace threads {

namespace {
struct Start {
    void (*body)(int);
    int index;
};
DWORD WINAPI ThreadMain(LPVOID arg) {
    const Start *s = (const Start *)arg;
    s->body(s->index);
    return 0;
}
} // namespace

void RunThreads(int count, void (*body)(int index)) {
    std::vector<Start> starts((size_t)count);
    std::vector<HANDLE> running;
    for (int i = 0; i < count; ++i) {
        starts[(size_t)i] = Start{body, i};
        HANDLE h = CreateThread(nullptr, 0, ThreadMain, &starts[(size_t)i], 0, nullptr);
        CHECK(h != nullptr);
        if (h) running.push_back(h);
    }
    WaitForMultipleObjects((DWORD)running.size(), running.data(), TRUE, INFINITE);
    for (HANDLE h : running) CloseHandle(h);
}

void LetOthersRun() { SwitchToThread(); }

namespace {
void (*heldBody)();
HWND window;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg != WM_APP) return DefWindowProcA(hwnd, msg, w, l);
    heldBody();
    return 0;
}

HWND Window() {
    if (window) return window;
    window = check::MakeMessageWindow("TesmoThreadsTest", WindowProc);
    return window;
}
} // namespace

void HoldNextPump(void (*whileHeld)()) {
    heldBody = whileHeld;
    CHECK(PostMessageA(Window(), WM_APP, 0, 0));
}

} // namespace threads

THREADS_SCENARIO_TEST_CASES()

CHECK_MAIN()

// The windowless timer: a procedure called about every interval on the main thread's event loop.
#pragma once

#include "platform/Types.h"

class CWnd;
using HWND = CWnd*;
using TIMERPROC = void (*)(HWND hWnd, UINT message, UINT_PTR idEvent, DWORD dwTime);

// With no window and id 0, creates a new timer and returns its non-zero id; 0 on failure (also when
// no event loop can exist yet). The procedure runs on the main thread.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);

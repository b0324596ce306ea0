// What the layer's own sources share about windows; included only by platform/*.cpp.
#pragma once

#include "platform/Wnd.h"

class QWidget;

// The native top-level window that holds pWnd (for parenting dialogs and message boxes), or null.
QWidget* AfxGetNativeWindow(const CWnd* pWnd);

// Gives the window the keyboard focus, as activating it does, unless it or one of its children
// already holds it; does nothing for other widgets and for disabled windows.
void AfxRestoreFocus(QWidget* pNativeWindow);

// Called when the application's main window has been destroyed: ends the main loop if it runs.
void AfxOnMainWindowDestroyed();

// The layer's font substitutions ("Arial", the dialogs' Japanese face), installed once.
void AfxInstallFontSubstitutions();

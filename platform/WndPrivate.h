// What the layer's own sources share about windows; included only by platform/*.cpp.
#pragma once

#include "platform/Wnd.h"

// Called when the application's main window has been destroyed: ends the main loop if it runs.
void AfxOnMainWindowDestroyed();

// The layer's font substitutions ("Arial", the dialogs' Japanese face), installed once.
void AfxInstallFontSubstitutions();

// The system's clipboard, for text.
#pragma once

#include "platform/Types.h"

#include <string>

// Puts the text (UTF-8) on the clipboard in place of what it held; FALSE when there is no clipboard.
BOOL AfxSetClipboardText(const char* lpszText);
// The clipboard's text (UTF-8), empty when it holds none.
std::string AfxGetClipboardText();

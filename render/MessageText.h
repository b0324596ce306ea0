// File names as the one-line messages of quadralume-render show them.
#pragma once

#include <string>
#include <string_view>

// The name in single quotes, every byte that a terminal would not print as itself (control
// characters, DEL, bytes that are not part of valid UTF-8) written as \n, \t or \xNN, so that a
// message stays on one line and shows what the name really holds.
std::string QuotedName(std::string_view name);

// The text of an errno value, as strerror gives it.
std::string ErrnoText(int error);

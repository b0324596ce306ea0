// The signals that stop quadralume-render in order: the run sees them and cleans up.
#pragma once

#include <atomic>

// Catches INT, TERM, HUP, PIPE, USR1, USR2 and ALRM: each stores its number in the returned flag,
// and the run, which looks at it between strips, removes its temporary files and ends with
// 128 + that number. SIGXFSZ is ignored, so that a write beyond the file-size limit fails with
// EFBIG and is reported as such. The handlers interrupt blocking calls (no SA_RESTART): an open
// that waits on a FIFO returns at once.
const std::atomic<int>* InstallStopSignals();

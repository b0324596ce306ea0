// Start-up of the windowing system for the program and for tests.
#include "platform/App.h"

#include <QApplication>

#include <cstdlib>

void AfxInitForTests(int* argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* s_pApp = new QApplication(*argc, argv);
    (void)s_pApp;
}

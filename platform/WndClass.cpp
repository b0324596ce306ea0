// Window classes: their registration by properties, and the one cursor the program asks for.
#include "platform/WndPrivate.h"

#include <deque>

namespace {
// A deque keeps every name's address valid while more classes are registered.
std::deque<AfxWndClass>& WndClasses() {
    static std::deque<AfxWndClass> s_classes;
    return s_classes;
}

const int g_arrowCursor = IDC_ARROW;
} // namespace

const AfxWndClass* AfxFindWndClass(const char* lpszName) {
    if (lpszName == nullptr)
        return nullptr;
    for (const AfxWndClass& wc : WndClasses()) {
        if (wc.name == lpszName)
            return &wc;
    }
    return nullptr;
}

HCURSOR LoadCursor(void* /*hInstance*/, int idCursor) {
    return idCursor == IDC_ARROW ? &g_arrowCursor : nullptr;
}

const char* AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
    std::deque<AfxWndClass>& classes = WndClasses();
    for (const AfxWndClass& wc : classes) {
        if (wc.style == nClassStyle && wc.cursor == hCursor && wc.background == hbrBackground &&
            wc.icon == hIcon)
            return wc.name.c_str();
    }
    classes.push_back({"Afx:" + std::to_string(classes.size()) + ":" + std::to_string(nClassStyle),
                       nClassStyle, hCursor, hbrBackground, hIcon});
    return classes.back().name.c_str();
}

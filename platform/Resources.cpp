// Lookup of the program's resources by id.
#include "platform/Resources.h"

#include <atomic>

namespace {
// Looks up resources by id in one shared ResourceSet, published through an atomic pointer. The set
// is not copied, so it and its tables must outlive every lookup and every pointer returned. A
// lookup gives null when no set is installed or the id is absent.
std::atomic<const ResourceSet*> g_pResources{nullptr};

// Scans in table order, so the first of duplicate ids wins; the result points into the table
// itself.
template <typename T> const T* FindById(std::span<const T> items, UINT id) {
    for (const T& item : items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}
} // namespace

void AfxSetResourceSet(const ResourceSet* pResources) {
    g_pResources.store(pResources);
}

const ResourceSet* AfxGetResourceSet() {
    return g_pResources.load();
}

const MenuTemplate* AfxFindMenu(UINT id) {
    const ResourceSet* p = AfxGetResourceSet();
    return p ? FindById(p->menus, id) : nullptr;
}

const AccelTemplate* AfxFindAccelerators(UINT id) {
    const ResourceSet* p = AfxGetResourceSet();
    return p ? FindById(p->accelerators, id) : nullptr;
}

const DialogTemplate* AfxFindDialog(UINT id) {
    const ResourceSet* p = AfxGetResourceSet();
    return p ? FindById(p->dialogs, id) : nullptr;
}

const IconTemplate* AfxFindIcon(UINT id) {
    const ResourceSet* p = AfxGetResourceSet();
    return p ? FindById(p->icons, id) : nullptr;
}

const char* AfxLoadString(UINT id) {
    const ResourceSet* p = AfxGetResourceSet();
    const StringEntry* pEntry = p ? FindById(p->strings, id) : nullptr;
    return pEntry ? pEntry->text : nullptr;
}

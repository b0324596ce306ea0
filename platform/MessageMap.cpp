// Run-time class information and message-map lookup.
#include "platform/MessageMap.h"

// Answers two questions by walking linked static tables: whether one class descends from another,
// and which map entry handles an event. OnCmdMsg turns a command into a kind and id, looks up the
// entry and calls its function on this object.
const CRuntimeClass CObject::classCObject = {"CObject", nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const {
    return &classCObject;
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBase) const {
    for (const CRuntimeClass* p = this; p != nullptr; p = p->m_pBaseClass) {
        // Identity is the descriptor's address, not its name; a class counts as derived from
        // itself.
        if (p == pBase)
            return true;
    }
    return false;
}

const MsgMap* CCmdTarget::GetThisMessageMap() {
    // This root map has no base and only the End entry, so it stops both lookup loops.
    static const MsgMapEntry entries[] = {{MsgKind::End, 0, nullptr}};
    static const MsgMap messageMap = {nullptr, &entries[0]};
    return &messageMap;
}

const MsgMapEntry* CCmdTarget::FindMessageEntry(MsgKind kind, UINT id) const {
    for (const MsgMap* pMap = GetMessageMap(); pMap != nullptr;
         pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
        for (const MsgMapEntry* pEntry = pMap->lpEntries; pEntry->kind != MsgKind::End; ++pEntry) {
            if (pEntry->kind == kind && pEntry->id == id)
                return pEntry;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    // Code -1 selects UpdateCommand; every other value counts as a command.
    const MsgKind kind = nCode == CN_UPDATE_COMMAND_UI ? MsgKind::UpdateCommand : MsgKind::Command;
    const MsgMapEntry* pEntry = FindMessageEntry(kind, nID);
    if (pEntry == nullptr)
        return FALSE;
    if (pHandlerInfo != nullptr)
        return TRUE;
    MsgArgs args;
    args.message = WM_COMMAND;
    args.wParam = nID;
    args.pCmdUI = kind == MsgKind::UpdateCommand ? static_cast<CCmdUI*>(pExtra) : nullptr;
    pEntry->pfn(this, args);
    return TRUE;
}

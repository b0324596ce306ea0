// Writes a resource icon to a PNG file, for the desktop entry's icon theme.
#include "platform/Resources.h"

#include <QImage>

#include <vector>

bool AfxSaveIconPng(UINT id, int size, const char* lpszPath) {
    const IconTemplate* pIcon = AfxFindIcon(id);
    if (pIcon == nullptr || size <= 0 || lpszPath == nullptr)
        return false;
    std::vector<std::uint32_t> argb(static_cast<size_t>(size) * size);
    pIcon->render(argb.data(), size);
    const QImage image(reinterpret_cast<const uchar*>(argb.data()), size, size, size * 4,
                       QImage::Format_ARGB32);
    return image.save(QString::fromLocal8Bit(lpszPath), "PNG");
}

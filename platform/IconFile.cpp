// Resource icons as images: for the window, the About box and the PNG files of the icon theme.
#include "platform/WndPrivate.h"

#include <QImage>

#include <cstring>
#include <vector>

// Lets the icon's render callback fill a square pixel buffer and copies that into a QImage; saving
// as PNG looks the icon up by id and takes the same path.
QImage AfxIconImage(const IconTemplate& icon, int nSize) {
    if (icon.render == nullptr || nSize <= 0)
        return QImage();
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(nSize) * nSize);
    icon.render(argb.data(), nSize);
    QImage image(nSize, nSize, QImage::Format_ARGB32);
    // Copied by row through scanLine, which finds each row's start: at nSize 16, row 2 takes 64
    // bytes from pixel 32 on.
    for (int row = 0; row < nSize; ++row)
        std::memcpy(image.scanLine(row), argb.data() + static_cast<std::size_t>(row) * nSize,
                    static_cast<std::size_t>(nSize) * 4);
    return image;
}

bool AfxSaveIconPng(UINT id, int size, const char* lpszPath) {
    const IconTemplate* pIcon = AfxFindIcon(id);
    if (pIcon == nullptr || size <= 0 || lpszPath == nullptr)
        return false;
    const QImage image = AfxIconImage(*pIcon, size);
    // The image is null when the icon has no render callback; then nothing is written.
    return !image.isNull() && image.save(QString::fromLocal8Bit(lpszPath), "PNG");
}

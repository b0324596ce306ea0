// The pre-drawn icon files in res/icons: one per listed size, each exactly what the drawing code makes.
#include "res/Resource.h"

#include <QDir>
#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

const QString kIconDir = QStringLiteral(QUADRALUME_SOURCE_DIR "/res/icons");

// A stale file (the drawing changed, the files were not redrawn) or a size missing from the files
// would be installed as it is; scripts/redraw-icons.sh redraws them all.
TEST(IconFilesTest, EachListedSizeMatchesTheDrawingPixelForPixel) {
    const IconTemplate* pIcon = nullptr;
    for (const IconTemplate& icon : QuadralumeResources().icons)
        if (icon.id == IDR_MAIN)
            pIcon = &icon;
    ASSERT_NE(pIcon, nullptr);
    for (const int size : kIconSizes) {
        SCOPED_TRACE(size);
        const QImage file = QImage(kIconDir + QStringLiteral("/quadralume-%1.png").arg(size))
                                .convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(file.isNull()) << "missing; run scripts/redraw-icons.sh";
        ASSERT_EQ(file.width(), size);
        ASSERT_EQ(file.height(), size);
        std::vector<std::uint32_t> drawn(static_cast<size_t>(size) * size);
        pIcon->render(drawn.data(), size);
        int nDiffering = 0;
        for (int y = 0; y < size; ++y) {
            const auto* pRow = reinterpret_cast<const std::uint32_t*>(file.constScanLine(y));
            for (int x = 0; x < size; ++x) {
                const std::uint32_t want = drawn[static_cast<size_t>(y) * size + x];
                // A fully transparent pixel has no colour worth comparing.
                const bool bSame = (want >> 24) == 0 ? (pRow[x] >> 24) == 0 : pRow[x] == want;
                nDiffering += !bSame;
            }
        }
        EXPECT_EQ(nDiffering, 0) << "stale; run scripts/redraw-icons.sh";
    }
}

// Only the listed sizes are kept, so the list stays the one place that says which there are.
TEST(IconFilesTest, NoFileOfAnUnlistedSize) {
    QStringList expected;
    for (const int size : kIconSizes)
        expected << QStringLiteral("quadralume-%1.png").arg(size);
    QStringList present = QDir(kIconDir).entryList({QStringLiteral("*.png")}, QDir::Files);
    expected.sort();
    present.sort();
    EXPECT_EQ(present, expected);
}

} // namespace

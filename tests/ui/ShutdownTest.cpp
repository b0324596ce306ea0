// Closing the program in the middle of a run: the main loop ends and every worker is joined.
#include "support/UiFixture.h"

#include "res/Resource.h"

#include <QApplication>
#include <QWidget>

#include <chrono>

namespace {

class ShutdownTest : public UiTest {
protected:
    // Ends the main loop, then destroys the application on the main thread as the end of the
    // process would; the workers of a 2000-point run must stop within a point each, not finish.
    void ExpectPromptShutdown() {
        ASSERT_TRUE(AfxPumpEventsUntil([&] { return AfxGetMainWnd() == nullptr; }, 10000));
        ASSERT_FALSE(m_pApp->m_workers.empty());
        const auto start = std::chrono::steady_clock::now();
        m_pApp.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    }
};

TEST_F(ShutdownTest, ExitCommandDuringARunEndsPromptly) {
    m_pFrame->SendCommand(ID_QUALITY_HIGH);
    m_pFrame->SendCommand(ID_CALC_START);
    AfxPumpEvents(50);
    m_pFrame->SendCommand(ID_APP_EXIT);
    ExpectPromptShutdown();
}

TEST_F(ShutdownTest, ClosingTheWindowDuringARunEndsPromptly) {
    m_pFrame->SendCommand(ID_QUALITY_HIGH);
    m_pFrame->SendCommand(ID_CALC_START);
    AfxPumpEvents(50);
    // The close box: the window system asks the top-level window to close.
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        if (pWidget->isVisible() && pWidget->windowTitle() == QStringLiteral("Quadralume"))
            pWidget->close();
    ExpectPromptShutdown();
}

} // namespace

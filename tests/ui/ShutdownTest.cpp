// Closing the program in the middle of a run: the main loop ends and every worker is joined.
#include "support/UiFixture.h"

#include "res/Resource.h"

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <future>

namespace {

class ShutdownTest : public UiTest {
protected:
    // Ends the main loop, then destroys the application as the end of the process would; both must
    // finish promptly although a 2000-point run is computing.
    void ExpectPromptShutdown() {
        ASSERT_TRUE(AfxPumpEventsUntil([&] { return m_pApp->m_pMainWnd == nullptr || AfxGetMainWnd() == nullptr; },
                                       10000));
        auto done = std::async(std::launch::async, [this] { m_pApp.reset(); });
        EXPECT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        done.wait();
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

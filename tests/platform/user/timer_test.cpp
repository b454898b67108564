// Timers on the test clock: when they come, that they never pile up, killing, the wrap of the
// tick count, timer procedures, and their low priority.
#include "user_fixture.h"

namespace usertest {
namespace {

class TimerTest : public UserTest {
protected:
    // The WM_TIMER identifiers that are due now, reading the queue until it is empty.
    std::vector<WPARAM> DueTimers() {
        std::vector<WPARAM> ids;
        MSG msg;
        while (PeekMessage(&msg, 0, WM_TIMER, WM_TIMER, PM_REMOVE)) ids.push_back(msg.wParam);
        return ids;
    }
};

TEST_F(TimerTest, ComeWhenDueAndNeverPileUp) {
    dwtest::SetTickCount(1000);
    HWND hwnd = Popup(0, 0, 10, 10, 0);
    EXPECT_EQ(SetTimer(hwnd, 200, 50, nullptr), 200);
    dwtest::AdvanceTickCount(49);
    EXPECT_TRUE(DueTimers().empty());
    dwtest::AdvanceTickCount(1);
    EXPECT_EQ(DueTimers(), (std::vector<WPARAM>{200}));
    // Five periods late: still one message, and the next one a whole period later.
    dwtest::AdvanceTickCount(250);
    EXPECT_EQ(DueTimers(), (std::vector<WPARAM>{200}));
    dwtest::AdvanceTickCount(49);
    EXPECT_TRUE(DueTimers().empty());
    // Looking without removing leaves it due.
    dwtest::AdvanceTickCount(1);
    MSG msg;
    EXPECT_TRUE(PeekMessage(&msg, hwnd, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    EXPECT_EQ(DueTimers().size(), 1u);
    EXPECT_TRUE(KillTimer(hwnd, 200));
    EXPECT_FALSE(KillTimer(hwnd, 200));
    dwtest::AdvanceTickCount(1000);
    EXPECT_TRUE(DueTimers().empty());
}

TEST_F(TimerTest, RunAcrossTheWrapOfTheTickCount) {
    dwtest::SetTickCount(0xFFFFFFF0u);
    HWND hwnd = Popup(0, 0, 10, 10, 0);
    SetTimer(hwnd, 1, 50, nullptr);
    dwtest::AdvanceTickCount(40);  // 0x00000018
    EXPECT_TRUE(DueTimers().empty());
    dwtest::AdvanceTickCount(10);
    EXPECT_EQ(DueTimers(), (std::vector<WPARAM>{1}));
}

TEST_F(TimerTest, AreBehindPostedMessagesAndGoWithTheirWindow) {
    dwtest::SetTickCount(0);
    HWND hwnd = Popup(0, 0, 10, 10, 0);
    SetTimer(hwnd, 1, 10, nullptr);
    SetTimer(hwnd, 2, 10, nullptr);  // set twice: replaced, not doubled
    SetTimer(hwnd, 2, 20, nullptr);
    dwtest::AdvanceTickCount(20);
    PostMessage(hwnd, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    std::vector<WPARAM> ids = DueTimers();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<WPARAM>{1, 2}));
    DestroyWindow(hwnd);
    dwtest::AdvanceTickCount(100);
    EXPECT_TRUE(DueTimers().empty());
}

std::vector<UINT> procCalls;
void CALLBACK CountingTimerProc(HWND, UINT message, UINT id, DWORD) {
    EXPECT_EQ(message, static_cast<UINT>(WM_TIMER));
    procCalls.push_back(id);
}

TEST_F(TimerTest, WithAProcedureGoToItThroughDispatch) {
    procCalls.clear();
    dwtest::SetTickCount(0);
    const UINT id = SetTimer(0, 0, 30, CountingTimerProc);
    ASSERT_NE(id, 0);
    dwtest::AdvanceTickCount(30);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    DispatchMessage(&msg);
    EXPECT_EQ(procCalls, (std::vector<UINT>{id}));
    EXPECT_TRUE(KillTimer(0, id));
}

TEST_F(TimerTest, GetMessageWaitsForTheNextTimerOnTheRealClock) {
    HWND hwnd = Popup(0, 0, 10, 10, 0);
    SetTimer(hwnd, 9, 30, nullptr);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(msg.wParam, 9);
}

}  // namespace
}  // namespace usertest

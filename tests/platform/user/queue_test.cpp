// The message queue: order, filters, the quit message, posting from other threads, painting,
// registered messages.
#include <atomic>
#include <chrono>
#include <thread>

#include "user_fixture.h"
#include "platform/video/screen.h"

namespace usertest {
namespace {

using QueueTest = UserTest;

// Drives the queue with PeekMessage, GetMessage and SendMessage and checks what comes out and in
// which order. Posted messages come first, then the quit message or a pending paint; sent messages
// skip the queue and reach the window procedure directly. Most windows are created hidden, so that
// no paint or activation mixes with the messages under test. Results are read from the MSG, from
// the fixture's shared log or, for painting, from the pixels of the screen.
TEST_F(QueueTest, PostedMessagesComeInOrderThroughTheFilters) {
    HWND a = Popup(0, 0, 10, 10, 0);
    HWND b = Popup(0, 0, 10, 10, 0);
    PostMessage(a, WM_USER + 1, 1, 0);
    PostMessage(b, WM_USER + 2, 2, 0);
    PostMessage(a, WM_USER + 3, 3, 0);
    PostMessage(a, WM_USER + 4, 4, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
    // Only looked at, so message 3 stays queued and still turns up in the final order 1, 3, 4.
    // Message 2 was removed ahead of the older message 1 because the window filter skipped that
    // one.
    ASSERT_TRUE(PeekMessage(&msg, 0, WM_USER + 3, WM_USER + 4, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 3));
    EXPECT_FALSE(PeekMessage(&msg, b, 0, 0, PM_REMOVE));
    std::vector<WPARAM> order;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) order.push_back(msg.wParam);
    EXPECT_EQ(order, (std::vector<WPARAM>{1, 3, 4}));
    EXPECT_FALSE(PostMessage(0x7777, WM_USER, 0, 0)) << "no such window";
}

TEST_F(QueueTest, QuitComesAfterPostedMessages) {
    HWND hwnd = Popup(0, 0, 10, 10, 0);
    PostQuitMessage(3);
    // Posted after the quit request but delivered before it.
    PostMessage(hwnd, WM_USER, 0, 0);
    MSG msg;
    EXPECT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3);
    // The quit message is handed out once, then the queue is empty.
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, MessagesOfADestroyedWindowAreDropped) {
    HWND gone = Popup(0, 0, 10, 10, 0);
    HWND stays = Popup(0, 0, 10, 10, 0);
    PostMessage(gone, WM_USER, 0, 0);
    PostMessage(stays, WM_USER, 0, 0);
    DestroyWindow(gone);
    MSG msg;
    // The WM_USER filter keeps out anything else that making or destroying the windows may have
    // queued.
    ASSERT_TRUE(PeekMessage(&msg, 0, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, stays);
    EXPECT_FALSE(PeekMessage(&msg, 0, WM_USER, WM_USER, PM_REMOVE));
}

TEST_F(QueueTest, PostFromAnotherThreadWakesGetMessage) {
    HWND hwnd = Popup(0, 0, 10, 10, 0);
    std::atomic<bool> posted{false};
    std::thread poster([&] {
        // The pause gives the main thread time to be waiting inside GetMessage when the post
        // happens.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Set before the post, so whoever has received the message must also see the flag as true.
        posted = true;
        PostMessage(hwnd, WM_USER + 7, 7, 0);
    });
    MSG msg;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(GetMessage(&msg, 0, WM_USER + 7, WM_USER + 7));
    poster.join();
    EXPECT_TRUE(posted.load());
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_EQ(msg.wParam, 7);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(QueueTest, PaintComesWhenNothingElseIsQueued) {
    HWND hwnd = Popup(0, 0, 50, 50, 0);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    PostMessage(hwnd, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    // Until something validates the window, WM_PAINT stays.
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    // Drops what was logged during creation and showing, so the single erase counted below comes
    // from this dispatch.
    Log().seen.clear();
    DispatchMessage(&msg);  // DefWindowProc: BeginPaint, which erases, and EndPaint
    EXPECT_EQ(SeenOf(WM_ERASEBKGND).size(), 1u);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));

    RECT part{0, 0, 10, 10};
    InvalidateRect(hwnd, &part, FALSE);
    // Validating the same rectangle leaves nothing to paint, so no WM_PAINT is due.
    ValidateRect(hwnd, &part);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    InvalidateRect(hwnd, &part, FALSE);
    Log().seen.clear();
    // Calls the procedure with WM_PAINT directly, which is why the log has it without any pumping.
    UpdateWindow(hwnd);
    ASSERT_EQ(SeenOf(WM_PAINT).size(), 1u);
    EXPECT_TRUE(SeenOf(WM_ERASEBKGND).empty()) << "invalidated without erasing";
}

TEST_F(QueueTest, PaintOfAHiddenWindowWaitsUntilItShows) {
    HWND hwnd = Popup(0, 0, 50, 50, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    ShowWindow(hwnd, SW_SHOWNA);
    EXPECT_TRUE(PeekMessage(&msg, 0, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(QueueTest, PaintingReachesTheScreen) {
    HWND hwnd = Popup(100, 100, 40, 30, WS_VISIBLE);  // white background brush
    Pump();
    const dw::video::Surface& frame = dw::video::TheScreen()->frame();
    ASSERT_EQ(frame.width(), 640);
    // The window covers x 100 to 139 and y 100 to 129, so (110, 110) is inside it and (90, 90) is
    // on the desktop.
    EXPECT_EQ(frame.row(110)[110], 0xFFFFFFu);
    EXPECT_EQ(frame.row(90)[90], dw::video::kDesktopColor);
    ShowWindow(hwnd, SW_HIDE);
    Pump();
    EXPECT_EQ(frame.row(110)[110], dw::video::kDesktopColor);
}

TEST_F(QueueTest, RegisteredMessagesIgnoreCase) {
    const UINT first = RegisterWindowMessage("Screen Saver.Driftwhorl");
    // Registered messages are numbered from 0xC000, above the WM_USER range.
    EXPECT_GE(first, 0xC000u);
    EXPECT_EQ(RegisterWindowMessage("SCREEN SAVER.DRIFTWHORL"), first);
    EXPECT_NE(RegisterWindowMessage("Another"), first);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

TEST_F(QueueTest, SendCallsTheProcedureAtOnce) {
    HWND hwnd = Popup(0, 0, 10, 10, 0);
    // Answers WM_USER with twice wParam, 21 giving 42; an empty optional leaves other messages to
    // DefWindowProc.
    Log().answer = [](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_USER) return wParam * 2;
        return std::nullopt;
    };
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 21, 0), 42);
    EXPECT_FALSE(InSendMessage());
    EXPECT_EQ(SendMessage(0x7777, WM_USER, 21, 0), 0);
}

}  // namespace
}  // namespace usertest

// Message-filter hooks: the chain, passing on with DefHookProc, CallMsgFilter.
#include "user_fixture.h"

namespace usertest {
namespace {

// Hook procedures get no argument for private data, so they share this record with the test.
struct HookRecord {
    std::vector<std::string> calls;
    FARPROC nextOfFirst = 0;
    FARPROC nextOfSecond = 0;
    // At 0 the test's WM_KEYDOWN passes.
    UINT swallow = 0;  // the second hook swallows this message
};

HookRecord& Hooks() {
    static HookRecord record;
    return record;
}

LRESULT CALLBACK FirstHook(int code, WPARAM wParam, LPARAM lParam) {
    // The message comes as a far address packed into lParam and must be turned into a pointer
    // before use.
    auto* msg = static_cast<MSG*>(FarPointer(static_cast<DWORD>(lParam)));
    Hooks().calls.push_back("first " + std::to_string(code) + " " + std::to_string(msg ? msg->message : 0));
    return DefHookProc(code, wParam, lParam, &Hooks().nextOfFirst);
}

LRESULT CALLBACK SecondHook(int code, WPARAM wParam, LPARAM lParam) {
    auto* msg = static_cast<MSG*>(FarPointer(static_cast<DWORD>(lParam)));
    Hooks().calls.push_back("second " + std::to_string(code));
    // Returning without DefHookProc ends the chain, and CallMsgFilter reports TRUE.
    if (msg && msg->message == Hooks().swallow) return 1;
    return DefHookProc(code, wParam, lParam, &Hooks().nextOfSecond);
}

using HookTest = UserTest;

TEST_F(HookTest, ChainCallsNewestFirstAndPassesOn) {
    // The record is static and would otherwise carry over from an earlier run.
    Hooks() = HookRecord{};
    const FARPROC first = MakeProcInstance(reinterpret_cast<PROC>(FirstHook), instance());
    const FARPROC second = MakeProcInstance(reinterpret_cast<PROC>(SecondHook), instance());
    MSG msg{};
    msg.message = WM_KEYDOWN;
    EXPECT_FALSE(CallMsgFilter(&msg, MSGF_DIALOGBOX)) << "no hook yet";

    // SetWindowsHook returns the hook installed before, which DefHookProc later needs to pass the
    // message on; 0 means the end of the chain.
    Hooks().nextOfFirst = SetWindowsHook(WH_MSGFILTER, first);
    EXPECT_EQ(Hooks().nextOfFirst, 0u);
    Hooks().nextOfSecond = SetWindowsHook(WH_MSGFILTER, second);
    EXPECT_EQ(Hooks().nextOfSecond, first);

    EXPECT_FALSE(CallMsgFilter(&msg, MSGF_MESSAGEBOX));
    // MSGF_MESSAGEBOX is 1 and WM_KEYDOWN is 256.
    EXPECT_EQ(Hooks().calls, (std::vector<std::string>{"second 1", "first 1 256"}));

    Hooks().calls.clear();
    Hooks().swallow = WM_KEYDOWN;
    EXPECT_TRUE(CallMsgFilter(&msg, MSGF_DIALOGBOX));
    EXPECT_EQ(Hooks().calls, (std::vector<std::string>{"second 0"}));

    EXPECT_TRUE(UnhookWindowsHook(WH_MSGFILTER, second));
    EXPECT_FALSE(UnhookWindowsHook(WH_MSGFILTER, second));
    Hooks().calls.clear();
    // WM_KEYDOWN is still marked to be swallowed, but the hook that did so is gone, so the first
    // one hears it.
    EXPECT_FALSE(CallMsgFilter(&msg, MSGF_DIALOGBOX));
    EXPECT_EQ(Hooks().calls, (std::vector<std::string>{"first 0 256"}));
    EXPECT_TRUE(UnhookWindowsHook(WH_MSGFILTER, first));
    FreeProcInstance(first);
    FreeProcInstance(second);
}

}  // namespace
}  // namespace usertest

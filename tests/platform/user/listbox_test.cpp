// The list box class: the messages the saver's PeerList and the dialogs use.
#include "user_fixture.h"

namespace usertest {
namespace {

// Gives each test a list box in a popup of its own, and helpers that pass text the way the
// messages expect it, as a far address in lParam.
class ListBoxTest : public UserTest {
protected:
    LRESULT Send(HWND box, UINT message, WPARAM wParam, LPCSTR text) {
        return SendMessage(box, message, wParam, static_cast<LPARAM>(FarAddress(text)));
    }

    // Reads the whole list back in order, and checks on the way that LB_GETTEXT returns the length
    // LB_GETTEXTLEN gives. LB_GETTEXT is not told the buffer's size, so items must stay below 80
    // characters.
    std::vector<std::string> Items(HWND box) {
        std::vector<std::string> items;
        const int count = static_cast<int>(SendMessage(box, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char buffer[80] = {};
            EXPECT_EQ(SendMessage(box, LB_GETTEXT, static_cast<WPARAM>(i), static_cast<LPARAM>(FarAddress(buffer))),
                      SendMessage(box, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
            items.emplace_back(buffer);
        }
        return items;
    }

    // The style decides what a test gets: without WS_VISIBLE the box is not shown, and without
    // LBS_SORT items keep their places. The control id is 0, and the parent is replaced on each
    // call.
    HWND ListBox(DWORD style) {
        parent = Popup(0, 0, 300, 300, WS_VISIBLE);
        return CreateWindow("ListBox", nullptr, WS_CHILD | style, 0, 0, 200, 160, parent, 0, instance(), nullptr);
    }

    HWND parent = 0;
};

TEST_F(ListBoxTest, UnsortedListKeepsTheOrderGiven) {
    HWND box = ListBox(0);
    ASSERT_NE(box, 0);
    EXPECT_EQ(Send(box, LB_ADDSTRING, 0, "zeta (3)"), 0);
    EXPECT_EQ(Send(box, LB_ADDSTRING, 0, "alpha (1)"), 1);
    // Inserting at 1 pushes "alpha (1)" to 2. Index -1 then appends at 3, and 9 is refused because
    // it lies past the end.
    EXPECT_EQ(Send(box, LB_INSERTSTRING, 1, "mid (2)"), 1);
    EXPECT_EQ(Send(box, LB_INSERTSTRING, static_cast<WPARAM>(-1), "last (4)"), 3);
    EXPECT_EQ(Send(box, LB_INSERTSTRING, 9, "nowhere"), LB_ERR);
    EXPECT_EQ(Items(box), (std::vector<std::string>{"zeta (3)", "mid (2)", "alpha (1)", "last (4)"}));
    // Deleting returns the number of items left, here 3, so the valid indexes are now 0 to 2 and
    // index 3 fails.
    EXPECT_EQ(SendMessage(box, LB_DELETESTRING, 0, 0), 3);
    EXPECT_EQ(SendMessage(box, LB_DELETESTRING, 3, 0), LB_ERR);
    EXPECT_EQ(SendMessage(box, LB_GETTEXTLEN, 3, 0), LB_ERR);
    EXPECT_EQ(SendMessage(box, LB_RESETCONTENT, 0, 0), 0);
    EXPECT_EQ(SendMessage(box, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(ListBoxTest, SortedListIgnoresCase) {
    HWND box = ListBox(LBS_SORT);
    for (LPCSTR text : {"Charlie", "alpha", "Bravo", "ALPHA"}) Send(box, LB_ADDSTRING, 0, text);
    // The two spellings of "alpha" compare equal and stay in the order they were added.
    EXPECT_EQ(Items(box), (std::vector<std::string>{"alpha", "ALPHA", "Bravo", "Charlie"}));
}

TEST_F(ListBoxTest, FindingByPrefixAndWholeString) {
    HWND box = ListBox(0);
    for (LPCSTR text : {"anna (5)", "bob (7)", "Anna (12)", "anna (5)x"}) Send(box, LB_ADDSTRING, 0, text);
    // A search begins after the start index, so -1 begins at the top.
    const WPARAM all = static_cast<WPARAM>(-1);
    struct Case {
        UINT message;
        WPARAM start;
        LPCSTR text;
        LRESULT found;
    };
    // From 0, the prefix "anna" skips "bob (7)" and finds item 2; from 2 it finds item 3. That
    // last item, "anna (5)x", matches only as a prefix, never as a whole string.
    const Case cases[] = {
        {LB_FINDSTRINGEXACT, all, "ANNA (5)", 0},
        {LB_FINDSTRINGEXACT, 0, "anna (5)", 0},  // from after item 0, round the end
        {LB_FINDSTRINGEXACT, all, "anna (12)", 2},
        {LB_FINDSTRINGEXACT, all, "anna", LB_ERR},
        {LB_FINDSTRING, all, "ANNA", 0},
        {LB_FINDSTRING, 0, "anna", 2},
        {LB_FINDSTRING, 2, "anna", 3},
        {LB_FINDSTRING, all, "carl", LB_ERR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Send(box, c.message, c.start, c.text), c.found) << c.text << " from " << c.start;
}

TEST_F(ListBoxTest, SelectionFollowsChangesAndClicks) {
    // LBS_NOTIFY is needed for the box to tell its parent about the click.
    HWND box = ListBox(WS_VISIBLE | LBS_NOTIFY);
    // The box was created with id 0; this is the id expected in WM_COMMAND below.
    SetWindowWord(box, GWW_ID, 33);
    for (LPCSTR text : {"one", "two", "three"}) Send(box, LB_ADDSTRING, 0, text);
    EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessage(box, LB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), 2);
    SendMessage(box, LB_DELETESTRING, 0, 0);
    EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), 1) << "the selected item moved up";
    // Two items are left, so 5 is out of range: the call fails and also clears the selection.
    EXPECT_EQ(SendMessage(box, LB_SETCURSEL, 5, 0), LB_ERR);
    EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), LB_ERR);

    // A click on the second line selects it and tells the parent.
    Pump();
    Log().seen.clear();
    // Lines are 16 pixels high and the box sits at the screen's corner, so row 24 is the middle of
    // the second line.
    dwtest::MoveMouse(20, 16 + 8);
    dwtest::PressButton(0, true);
    dwtest::PressButton(0, false);
    Pump();
    EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(GetFocus(), box);
    const std::vector<Seen> commands = SeenOf(WM_COMMAND);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().wParam, 33);
    // The low word carries the box's handle and the high word the notification code. The last
    // command is the one checked, as others may come before it.
    EXPECT_EQ(commands.back().lParam, MAKELONG(box, LBN_SELCHANGE));
}

TEST_F(ListBoxTest, HoldsAsManyItemsAsMemoryAllows) {
    HWND box = ListBox(0);
    for (int i = 0; i < 2000; ++i) {
        const std::string text = "user" + std::to_string(i) + " (" + std::to_string(i) + ")";
        // Each add must return the next index; ASSERT stops at the first failure instead of
        // reporting up to 2000.
        ASSERT_EQ(Send(box, LB_ADDSTRING, 0, text.c_str()), i);
    }
    // The match is the last item, so the search has to run through the whole list, ignoring case.
    EXPECT_EQ(Send(box, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "USER1999 (1999)"), 1999);
}

}  // namespace
}  // namespace usertest

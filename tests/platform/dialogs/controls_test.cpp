// The dialog controls in a running dialog: edit fields, buttons, statics and scroll bars.
#include "platform/controls/clipboard.h"
#include "dialog_fixture.h"

namespace dialogs_test {
namespace {

// Drives dialog controls and scroll bars with keys, mouse events and messages, then checks their
// text, state and notifications. The Controls tests share one dialog template; each gives Run a
// handler and a list of steps, the last of which calls EndDialog. Steps store what they see in
// captured locals, and the expectations follow once Run has returned. Keys and clicks are given in
// one step and their effect is read in a later one, so the dialog can process them in between. The
// ScrollBars tests instead use a plain parent window with one bar, record each WM_HSCROLL and pump
// messages until enough have arrived.
constexpr uint16_t kFields = 200;
constexpr int kMessage = 501;
constexpr int kPassword = 107;
constexpr int kNarrow = 108;
constexpr int kNarrowScroll = 109;
constexpr int kPlainCheck = 505;
constexpr int kAutoCheck = 506;
constexpr int kRadioA = 510;
constexpr int kRadioB = 511;
constexpr int kIcon = 520;

// The two narrow fields have the same size and differ in style, so the scrolling test can put down
// any difference in the text they accept to the style alone.
Template Fields() {
    Template t;
    t.cx = 200;
    t.cy = 140;
    // The order of the items counts. kMessage comes first and takes the initial focus, which the
    // tests that type without calling SetFocus rely on. WS_GROUP on radio button A opens a group
    // that ends at the next WS_GROUP, on the icon, so the arrow keys move between A and B only.
    t.items = {
        {4, 4, 150, 12, kMessage, kEdit, "EDIT", ""},
        {4, 20, 150, 12, kPassword, kChild | WS_BORDER | WS_TABSTOP | ES_PASSWORD, "EDIT", ""},
        {4, 36, 30, 12, kNarrow, kChild | WS_BORDER | WS_TABSTOP, "EDIT", ""},
        {40, 36, 30, 12, kNarrowScroll, kEdit, "EDIT", ""},
        {4, 52, 80, 12, kPlainCheck, kChild | WS_TABSTOP | BS_CHECKBOX, "BUTTON", "&Enable sounds"},
        {90, 52, 80, 12, kAutoCheck, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, "BUTTON", "Auto"},
        {4, 68, 60, 12, kRadioA, kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, "BUTTON", "A"},
        {70, 68, 60, 12, kRadioB, kChild | BS_AUTORADIOBUTTON, "BUTTON", "B"},
        {4, 84, 32, 32, kIcon, kChild | SS_ICON | WS_GROUP, "STATIC", ""},
        {150, 110, 40, 14, IDOK, kDefButton, "BUTTON", "OK"},
    };
    return t;
}

// Notifications seen by the dialog: (id, code).
struct Notes {
    std::vector<std::pair<int, WORD>> seen;
    int count(int id, WORD code) const {
        int n = 0;
        for (const auto& [i, c] : seen) n += (i == id && c == code) ? 1 : 0;
        return n;
    }
    // The lambda holds a pointer to this Notes, so the object must live as long as the dialog
    // runs. Passing Notes().handler() straight to Run is enough, because the temporary lasts until
    // the end of that full expression.
    DialogHandler handler() {
        return [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
            // This is the 16-bit layout of WM_COMMAND: wParam is the control id and the high word
            // of lParam is the notification code. Win32 packs both into wParam.
            if (message == WM_COMMAND) seen.emplace_back(wParam, HIWORD(lParam));
            // TRUE for WM_INITDIALOG lets the dialog manager set the initial focus. WM_COMMAND
            // gets FALSE, so a click on OK is recorded but does not end the dialog; a step has to
            // do that.
            return message == WM_INITDIALOG;
        };
    }
};

// Returns at most 255 characters, since the buffer also holds the terminating zero; the texts
// compared here are far shorter.
std::string TextOf(HWND dialog, int id) {
    char buffer[256];
    GetDlgItemText(dialog, id, buffer, sizeof buffer);
    return buffer;
}

class Controls : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        AddDialog(kFields, Fields());
    }
};

// The first 20 characters raise one EN_UPDATE and one EN_CHANGE each. The 21st changes nothing and
// raises EN_MAXTEXT and a beep instead.
TEST_F(Controls, EditLimitRefusesThe21stCharacterWithABeep) {
    Notes notes;
    std::string text;
    size_t beepsBefore = 0;
    size_t beepsAfter = 0;
    Run(kFields, notes.handler(),
        {
            [&](HWND dialog) {
                SendDlgItemMessage(dialog, kMessage, EM_LIMITTEXT, 20, 0);
                // Only the difference is checked later, so beeps already on the list do not
                // matter.
                beepsBefore = dwtest::Beeps().size();
                Type("abcdefghijklmnopqrstu");  // 21 characters
            },
            [&](HWND dialog) {
                text = TextOf(dialog, kMessage);
                beepsAfter = dwtest::Beeps().size();
                EndDialog(dialog, 0);
            },
        });
    EXPECT_EQ(text, "abcdefghijklmnopqrst");
    EXPECT_EQ(beepsAfter, beepsBefore + 1);
    EXPECT_EQ(notes.count(kMessage, EN_MAXTEXT), 1);
    EXPECT_EQ(notes.count(kMessage, EN_CHANGE), 20);
    EXPECT_EQ(notes.count(kMessage, EN_UPDATE), 20);
    // No step calls SetFocus, so this one notification comes from the initial focus.
    EXPECT_EQ(notes.count(kMessage, EN_SETFOCUS), 1);
}

TEST_F(Controls, EditingKeysSelectionAndSetText) {
    Notes notes;
    std::string afterKeys;
    LRESULT selection = 0;
    std::string afterSetText;
    Run(kFields, notes.handler(),
        {
            [](HWND) { Type("hello world"); },
            [](HWND) {
                Key(VK_HOME);
                Key(VK_DELETE);  // "ello world"
                Key(VK_END);
                Key(VK_BACK);  // "ello worl"
                // The two Left presses under Shift select "rl" at the end of "ello worl". The
                // typed L replaces that selection and D follows it, giving "ello woLD".
                dwtest::PressKey(VK_SHIFT, true);
                Key(VK_LEFT);
                Key(VK_LEFT);
                dwtest::PressKey(VK_SHIFT, false);
                Type("LD");  // "ello woLD"
            },
            [&](HWND dialog) {
                afterKeys = TextOf(dialog, kMessage);
                // In the 16-bit form of EM_SETSEL the low word of lParam is the start and the high
                // word the end. EM_GETSEL returns the same packing, so the two values can be
                // compared directly.
                SendDlgItemMessage(dialog, kMessage, EM_SETSEL, 0, MAKELONG(1, 4));
                selection = SendDlgItemMessage(dialog, kMessage, EM_GETSEL, 0, 0);
                // Typing has already raised EN_CHANGE many times, so the count is taken right
                // before the text is set. Exactly one more gives the "+" suffix below, which lets
                // one string check both the text and the notification.
                const int changes = notes.count(kMessage, EN_CHANGE);
                SetDlgItemText(dialog, kMessage, "set");
                afterSetText = TextOf(dialog, kMessage) + (notes.count(kMessage, EN_CHANGE) == changes + 1 ? "+" : "-");
                EndDialog(dialog, 0);
            },
        });
    EXPECT_EQ(afterKeys, "ello woLD");
    EXPECT_EQ(selection, MAKELONG(1, 4));
    EXPECT_EQ(afterSetText, "set+") << "WM_SETTEXT tells the parent of the change";
}

// "one two three" has 13 characters, so the full drag selects 0 to 13. The double click must take
// "two" alone, 4 to 7, without the space after it.
TEST_F(Controls, MouseDragSelectsAndDoubleClickTakesAWord) {
    LRESULT dragged = 0;
    LRESULT word = 0;
    Run(kFields, Notes().handler(),
        {
            [](HWND dialog) { SetDlgItemText(dialog, kMessage, "one two three"); },
            [](HWND dialog) {
                const HWND edit = GetDlgItem(dialog, kMessage);
                RECT r;
                GetClientRect(edit, &r);
                Down(edit, 1, r.bottom / 2);              // before the first character
                MoveTo(edit, r.right - 2, r.bottom / 2);  // past the last one
                Up(edit, r.right - 2, r.bottom / 2);
            },
            [&](HWND dialog) {
                dragged = SendDlgItemMessage(dialog, kMessage, EM_GETSEL, 0, 0);
                const HWND edit = GetDlgItem(dialog, kMessage);
                const HDC dc = GetDC(edit);
                // A DC from GetDC starts with the system font, so the edit field's own font is
                // selected first; otherwise the measured width would not match the drawn text.
                SelectObject(dc, static_cast<HFONT>(SendMessage(edit, WM_GETFONT, 0, 0)));
                // The width of the first six characters puts the point inside "two", between its w
                // and its o.
                const int x = 1 + LOWORD(GetTextExtent(dc, "one tw", 6));
                ReleaseDC(edit, dc);
                RECT r;
                GetClientRect(edit, &r);
                // Sent directly rather than queued, so the new selection can be read in this same
                // step.
                SendMessage(edit, WM_LBUTTONDBLCLK, 0, MAKELONG(x, r.bottom / 2));
                word = SendDlgItemMessage(dialog, kMessage, EM_GETSEL, 0, 0);
                EndDialog(dialog, 0);
            },
        });
    EXPECT_EQ(dragged, MAKELONG(0, 13));
    EXPECT_EQ(word, MAKELONG(4, 7));
}

TEST_F(Controls, PasswordFieldShowsStarsReturnsTheTextAndIsNotCopied) {
    std::string typed;
    std::optional<std::string> clip;
    Run(kFields, Notes().handler(),
        {
            [](HWND dialog) { SetFocus(GetDlgItem(dialog, kPassword)); },
            [](HWND) { Type("Secret"); },
            [&](HWND dialog) {
                typed = TextOf(dialog, kPassword);
                // A known text goes onto the clipboard first; had WM_COPY or WM_CUT put the
                // password there, it would no longer read "before".
                dw::controls::SetClipboardText("before");
                // An end of -1 reaches to the end of the text, so the whole password is selected
                // and an empty selection cannot be why nothing is copied.
                SendDlgItemMessage(dialog, kPassword, EM_SETSEL, 0, MAKELONG(0, -1));
                SendDlgItemMessage(dialog, kPassword, WM_COPY, 0, 0);
                SendDlgItemMessage(dialog, kPassword, WM_CUT, 0, 0);
                clip = dw::controls::ClipboardText();
                // Appended, not "|" + std::string: GCC 12 at -O3 warns falsely of an overlapping copy.
                typed.append("|").append(TextOf(dialog, kPassword));
                EndDialog(dialog, 0);
            },
        });
    // The second half is read after WM_CUT and shows that the cut left the field's text in place
    // as well.
    EXPECT_EQ(typed, "Secret|Secret");
    EXPECT_EQ(clip, std::optional<std::string>("before"));
}

// Both fields get the same 40 letters. The plain one refuses what no longer fits its width and
// reports EN_MAXTEXT, while the scrolling one takes them all without that notification.
TEST_F(Controls, WithoutAutoScrollTypingStopsAtTheEdgeWithItScrolls) {
    Notes notes;
    std::string narrow;
    std::string scrolling;
    const std::string longText(40, 'm');
    Run(kFields, notes.handler(),
        {
            [](HWND dialog) { SetFocus(GetDlgItem(dialog, kNarrow)); },
            [&](HWND) { Type(longText); },
            [](HWND dialog) { SetFocus(GetDlgItem(dialog, kNarrowScroll)); },
            [&](HWND) { Type(longText); },
            [&](HWND dialog) {
                narrow = TextOf(dialog, kNarrow);
                scrolling = TextOf(dialog, kNarrowScroll);
                EndDialog(dialog, 0);
            },
        });
    EXPECT_GT(narrow.size(), 0u);
    EXPECT_LT(narrow.size(), 20u) << "30 dialog units hold only a few characters";
    // How many characters are refused depends on the font, so only a lower bound is checked.
    EXPECT_GE(notes.count(kNarrow, EN_MAXTEXT), 1);
    EXPECT_EQ(scrolling, longText);
    EXPECT_EQ(notes.count(kNarrowScroll, EN_MAXTEXT), 0);
}

// The paste takes the clipboard text up to the carriage return. Cutting characters 0 to 5 then
// moves "first" to the clipboard and leaves " line" with its leading space.
TEST_F(Controls, PasteStopsAtALineBreakAndCopyCutWork) {
    std::string pasted;
    std::optional<std::string> copied;
    std::string afterCut;
    Run(kFields, Notes().handler(),
        {
            [&](HWND dialog) {
                dw::controls::SetClipboardText("first line\r\nsecond line");
                SendDlgItemMessage(dialog, kMessage, WM_PASTE, 0, 0);
                pasted = TextOf(dialog, kMessage);
                SendDlgItemMessage(dialog, kMessage, EM_SETSEL, 0, MAKELONG(0, 5));
                SendDlgItemMessage(dialog, kMessage, WM_CUT, 0, 0);
                copied = dw::controls::ClipboardText();
                afterCut = TextOf(dialog, kMessage);
                EndDialog(dialog, 0);
            },
        });
    EXPECT_EQ(pasted, "first line");
    EXPECT_EQ(copied, std::optional<std::string>("first"));
    EXPECT_EQ(afterCut, " line");
}

TEST_F(Controls, CheckBoxesAndRadioButtons) {
    Notes notes;
    // 9 is not a button state, so a step that never ran cannot pass as checked or unchecked.
    UINT plainAfterClick = 9;
    UINT autoAfterClick = 9;
    UINT set = 9;
    UINT radioA = 9;
    UINT radioB = 9;
    Run(kFields, notes.handler(),
        {
            [](HWND dialog) {
                RECT r;
                GetClientRect(GetDlgItem(dialog, kPlainCheck), &r);
                Click(GetDlgItem(dialog, kPlainCheck), 5, r.bottom / 2);
                Click(GetDlgItem(dialog, kAutoCheck), 5, r.bottom / 2);
            },
            [&](HWND dialog) {
                plainAfterClick = IsDlgButtonChecked(dialog, kPlainCheck);
                autoAfterClick = IsDlgButtonChecked(dialog, kAutoCheck);
                // CheckDlgButton sets the state without a click: the BN_CLICKED count for this box
                // is still expected to be 1 at the end.
                CheckDlgButton(dialog, kPlainCheck, 1);
                set = IsDlgButtonChecked(dialog, kPlainCheck);
                // A is checked first so that the arrow key has a button to clear as well as one to
                // set.
                CheckDlgButton(dialog, kRadioA, 1);
                SetFocus(GetDlgItem(dialog, kRadioA));
                Key(VK_RIGHT);  // the arrow moves to B in the group and checks it
            },
            [&](HWND dialog) {
                radioA = IsDlgButtonChecked(dialog, kRadioA);
                radioB = IsDlgButtonChecked(dialog, kRadioB);
                EndDialog(dialog, 0);
            },
        });
    EXPECT_EQ(plainAfterClick, 0u) << "a plain check box leaves the checking to its owner";
    EXPECT_EQ(notes.count(kPlainCheck, BN_CLICKED), 1);
    EXPECT_EQ(autoAfterClick, 1u);
    EXPECT_EQ(notes.count(kAutoCheck, BN_CLICKED), 1);
    EXPECT_EQ(set, 1u);
    EXPECT_EQ(radioA, 0u);
    EXPECT_EQ(radioB, 1u);
}

// The press lands inside OK and the release far outside it, which must cancel the click. The
// dialog ends only in the next step, so a BN_CLICKED from the release would have been recorded by
// then.
TEST_F(Controls, ButtonClickNeedsTheReleaseInside) {
    Notes notes;
    Run(kFields, notes.handler(),
        {
            [](HWND dialog) {
                const HWND ok = GetDlgItem(dialog, IDOK);
                Down(ok, 5, 5);
                MoveTo(ok, 200, 200);
                Up(ok, 200, 200);
            },
            [](HWND dialog) { EndDialog(dialog, 0); },
        });
    EXPECT_EQ(notes.count(IDOK, BN_CLICKED), 0);
}

TEST_F(Controls, IconStaticTakesAnIconAndItsSize) {
    // before and after start with the opposite of what is expected, so neither check can pass
    // unless the step has run.
    HICON before = 1;
    HICON after = 0;
    HICON previous = 0;
    RECT size{};
    HICON icon = 0;
    Run(kFields, Notes().handler(), {[&](HWND dialog) {
            icon = LoadIcon(0, IDI_EXCLAMATION);
            before = static_cast<HICON>(SendDlgItemMessage(dialog, kIcon, STM_GETICON, 0, 0));
            previous = static_cast<HICON>(SendDlgItemMessage(dialog, kIcon, STM_SETICON, icon, 0));
            after = static_cast<HICON>(SendDlgItemMessage(dialog, kIcon, STM_GETICON, 0, 0));
            GetClientRect(GetDlgItem(dialog, kIcon), &size);
            EndDialog(dialog, 0);
        }});
    // Stops here if no icon was loaded, because comparing after with a zero handle would prove
    // nothing.
    ASSERT_NE(icon, 0);
    EXPECT_EQ(before, 0);
    EXPECT_EQ(previous, 0);
    EXPECT_EQ(after, icon);
    // The size is expected in pixels from the system metrics, not as the 32 by 32 dialog units of
    // the template.
    EXPECT_EQ(size.right, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(size.bottom, GetSystemMetrics(SM_CYICON));
}

// Results are limited to 16 bits: 65535 is the largest unsigned value, and 40000 fails as a signed
// one because it exceeds 32767. Spaces around the number are accepted, but trailing letters, an
// empty text and a minus sign in unsigned mode are not.
TEST_F(Controls, DlgItemIntReadsOnlyNumbers) {
    struct Case {
        const char* text;
        BOOL isSigned;
        UINT value;
        BOOL ok;
    };
    const Case cases[] = {
        {"42", FALSE, 42, TRUE},       {"  7 ", FALSE, 7, TRUE},   {"-5", TRUE, static_cast<UINT>(-5), TRUE},
        {"-5", FALSE, 0, FALSE},       {"12a", FALSE, 0, FALSE},   {"", FALSE, 0, FALSE},
        {"65535", FALSE, 65535, TRUE}, {"65536", FALSE, 0, FALSE}, {"40000", TRUE, 0, FALSE},
    };
    std::vector<std::pair<UINT, BOOL>> got;
    std::string roundTrip;
    Run(kFields, Notes().handler(), {[&](HWND dialog) {
            for (const Case& c : cases) {
                SetDlgItemText(dialog, kMessage, c.text);
                // 2 is neither TRUE nor FALSE, so a call that leaves the flag unwritten shows up
                // in the comparison.
                BOOL ok = 2;
                const UINT value = GetDlgItemInt(dialog, kMessage, &ok, c.isSigned);
                got.emplace_back(value, ok);
            }
            SetDlgItemInt(dialog, kMessage, static_cast<UINT>(-12), TRUE);
            roundTrip = TextOf(dialog, kMessage);
            EndDialog(dialog, 0);
        }});
    // The loop below indexes cases by the size of got, so the two must match before it starts.
    ASSERT_EQ(got.size(), std::size(cases));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].second, cases[i].ok) << cases[i].text;
        // The value is compared only where the conversion should succeed; the zeros in the failing
        // rows are not checked.
        if (cases[i].ok) {
            EXPECT_EQ(got[i].first, cases[i].value) << cases[i].text;
        }
    }
    EXPECT_EQ(roundTrip, "-12");
}

// ---- Scroll bars ---------------------------------------------------------------------------

class ScrollBars : public DialogTest {
protected:
    struct Scroll {
        UINT code;
        int pos;
    };
    std::vector<Scroll> seen;
    HWND parent = 0;
    HWND bar = 0;

    void SetUp() override {
        DialogTest::SetUp();
        parent = MakeWindow(
            [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                if (message != WM_HSCROLL) return -12345;
                // In the 16-bit layout the high word of lParam is the bar's handle and the low
                // word the thumb position.
                EXPECT_EQ(HIWORD(lParam), bar);
                seen.push_back({wParam, static_cast<int16_t>(LOWORD(lParam))});
                // The parent moves the thumb, as the setup dialog does.
                if (wParam == SB_LINEUP || wParam == SB_PAGEUP)
                    SetScrollPos(bar, SB_CTL, GetScrollPos(bar, SB_CTL) - 1, TRUE);
                if (wParam == SB_LINEDOWN || wParam == SB_PAGEDOWN)
                    SetScrollPos(bar, SB_CTL, GetScrollPos(bar, SB_CTL) + 1, TRUE);
                // While the thumb is dragged, the message carries the position itself. Other
                // codes, such as SB_TOP, SB_BOTTOM and SB_ENDSCROLL, are recorded but leave the
                // thumb where it is.
                if (wParam == SB_THUMBTRACK || wParam == SB_THUMBPOSITION)
                    SetScrollPos(bar, SB_CTL, LOWORD(lParam), TRUE);
                return 0;
            },
            WS_POPUP | WS_VISIBLE, 20, 20, 400, 100);
        // The pixel positions in the mouse tests depend on this size: with arrows of 17 pixels at
        // both ends, a width of 182 leaves a shaft of 148.
        bar = CreateWindow("SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 10, 10, 182, 17, parent,
                           static_cast<HMENU>(503), instance(), nullptr);
        ASSERT_NE(bar, 0);
        SetScrollRange(bar, SB_CTL, 0, 7, FALSE);
        SetScrollPos(bar, SB_CTL, 3, FALSE);
    }

    std::vector<UINT> Codes() const {
        std::vector<UINT> codes;
        for (const Scroll& s : seen) codes.push_back(s.code);
        return codes;
    }
    // count is the total since SetUp, as seen is never cleared; a click or key that scrolls adds
    // two entries, its code and SB_ENDSCROLL. More entries than asked for also pass, so tests
    // compare Codes() for an exact match.
    bool Settled(size_t count) {
        return PumpUntil([&] { return seen.size() >= count; });
    }
};

TEST_F(ScrollBars, RangeAndPositionAreKeptInTheRange) {
    int low = -1;
    int high = -1;
    GetScrollRange(bar, SB_CTL, &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 7);
    // SetScrollPos returns the old position, 3, and the 12 is cut to the upper limit 7. Shrinking
    // the range to 0 to 4 afterwards pulls the position down to 4.
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 12, TRUE), 3);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 7);
    SetScrollRange(bar, SB_CTL, 0, 4, TRUE);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 4);
    EXPECT_EQ(GetScrollPos(parent, SB_CTL), 0) << "not a scroll bar";
    // A window's own SB_HORZ values are separate from those of a scroll bar control, and they are
    // kept here although the parent was created without WS_HSCROLL.
    SetScrollRange(parent, SB_HORZ, 5, 50, FALSE);
    SetScrollPos(parent, SB_HORZ, 20, FALSE);
    GetScrollRange(parent, SB_HORZ, &low, &high);
    EXPECT_EQ(low, 5);
    EXPECT_EQ(high, 50);
    EXPECT_EQ(GetScrollPos(parent, SB_HORZ), 20);
}

// With the thumb at 3 it covers about pixels 73 to 89, so 20 and 160 hit the shaft on either side,
// while 3 and 178 hit the arrows. Waiting after each click lets the parent move the thumb before
// the next one.
TEST_F(ScrollBars, ArrowsAndShaftSendTheirCodesThenEndScroll) {
    const int middle = 8;
    Click(bar, 3, middle);  // left arrow
    ASSERT_TRUE(Settled(2));
    Click(bar, 178, middle);  // right arrow
    ASSERT_TRUE(Settled(4));
    Click(bar, 20, middle);  // shaft left of the thumb (the thumb stands at 3 of 7)
    ASSERT_TRUE(Settled(6));
    Click(bar, 160, middle);  // shaft right of it
    ASSERT_TRUE(Settled(8));
    const std::vector<UINT> expected = {SB_LINEUP, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL,
                                        SB_PAGEUP, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL};
    EXPECT_EQ(Codes(), expected);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 3) << "the parent moved it down, up, down and up";
}

TEST_F(ScrollBars, DraggingTheThumbTracksThenSetsThePosition) {
    // Thumb of 17 pixels at position 3 of 7 in a shaft of 148: starts at 17 + 3 * 131 / 7.
    const int thumbStart = 17 + 3 * 131 / 7;
    Down(bar, thumbStart + 8, 8);
    // The thumb can travel 148 - 17 = 131 pixels over 7 steps. The drag covers 131 * 3 / 7 = 56
    // pixels, which takes the thumb from offset 56 to 112, or 5.98 steps, so the bar has to round
    // to the nearest position to report 6.
    MoveTo(bar, thumbStart + 8 + 131 * 3 / 7, 8);  // three steps right: position 6
    Up(bar, thumbStart + 8 + 131 * 3 / 7, 8);
    ASSERT_TRUE(Settled(3));
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0].code, static_cast<UINT>(SB_THUMBTRACK));
    EXPECT_EQ(seen[0].pos, 6);
    // The last two entries are counted from the end, so further SB_THUMBTRACK messages during the
    // drag would not break the test.
    EXPECT_EQ(seen[seen.size() - 2].code, static_cast<UINT>(SB_THUMBPOSITION));
    EXPECT_EQ(seen[seen.size() - 2].pos, 6);
    EXPECT_EQ(seen.back().code, static_cast<UINT>(SB_ENDSCROLL));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 6);
}

// Home, End and Right each send their own code followed by SB_ENDSCROLL, which makes the six
// messages waited for. The keys go to the focused window, so the bar is given the focus first.
TEST_F(ScrollBars, KeysWhenFocused) {
    SetActiveWindow(parent);
    SetFocus(bar);
    Key(VK_HOME);
    Key(VK_END);
    Key(VK_RIGHT);
    ASSERT_TRUE(Settled(6));
    const std::vector<UINT> expected = {SB_TOP, SB_ENDSCROLL, SB_BOTTOM, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL};
    EXPECT_EQ(Codes(), expected);
}

}  // namespace
}  // namespace dialogs_test

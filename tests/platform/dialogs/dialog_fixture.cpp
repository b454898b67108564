/*
 * Builds dialog and bitmap resources in memory, runs modal dialogs on them, and feeds them input.
 * Encode's bytes go into a list of blobs, and a table of entries pointing at them is published to
 * the platform. Run and MakeWindow queue a handler before creating their window; the shared
 * procedure binds it to the window handle on the first message and looks it up from then on. While
 * a dialog runs, an idle action carries out the test's steps one at a time, which is how keys and
 * checks alternate with the dialog's own loop.
 */
#include "dialog_fixture.h"

#include <map>

namespace dialogs_test {
namespace {

class Bytes {
public:
    void byte(int b) { out.push_back(static_cast<unsigned char>(b)); }
    // Low byte first, as resources are stored: 0x1234 becomes 34 12. Negative values keep their
    // low 16 bits.
    void word(int w) {
        byte(w & 0xFF);
        byte((w >> 8) & 0xFF);
    }
    void dword(DWORD d) {
        word(static_cast<int>(d & 0xFFFF));
        word(static_cast<int>(d >> 16));
    }
    void text(const std::string& s) {
        for (char c : s) byte(static_cast<unsigned char>(c));
        byte(0);
    }
    std::vector<unsigned char> out;
};

// Predefined control classes are stored as one byte with the high bit set, not as a name. 0 means
// there is no such byte, and Encode then writes the class name as text.
int ClassByte(const std::string& name) {
    if (name == "BUTTON") return 0x80;
    if (name == "EDIT") return 0x81;
    if (name == "STATIC") return 0x82;
    if (name == "LISTBOX") return 0x83;
    if (name == "SCROLLBAR") return 0x84;
    return 0;
}

// Handlers waiting for their window's first message, and those bound to a window.
std::vector<DialogHandler> pendingDialogs;
std::map<HWND, DialogHandler> dialogHandlers;
std::vector<std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>> pendingWindows;
std::map<HWND, std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>> windowHandlers;

// The first message for an unknown dialog takes the newest waiting handler, so a dialog opened
// from within another gets its own. With none waiting the answer is FALSE, which leaves the
// message to default handling.
BOOL TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto it = dialogHandlers.find(dialog);
    if (it == dialogHandlers.end()) {
        if (pendingDialogs.empty()) return FALSE;
        it = dialogHandlers.emplace(dialog, pendingDialogs.back()).first;
        pendingDialogs.pop_back();
    }
    // The call goes through a copy, so it does not depend on the map entry while the handler runs
    // code that can re-enter this procedure.
    const DialogHandler handler = it->second;
    return handler ? handler(dialog, message, wParam, lParam) : FALSE;
}

LRESULT TestWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto it = windowHandlers.find(hwnd);
    if (it == windowHandlers.end() && !pendingWindows.empty()) {
        it = windowHandlers.emplace(hwnd, pendingWindows.back()).first;
        pendingWindows.pop_back();
    }
    if (it != windowHandlers.end() && it->second) {
        const auto handler = it->second;
        const LRESULT result = handler(hwnd, message, wParam, lParam);
        // -12345 is the handler's way to say "not handled"; any other value, including 0, is the
        // final answer.
        if (result != -12345) return result;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

POINT ScreenPoint(HWND hwnd, int x, int y) {
    POINT p{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    ClientToScreen(hwnd, &p);
    return p;
}

}  // namespace

std::vector<unsigned char> Encode(const Template& t) {
    Bytes b;
    b.dword(t.style);
    // The item count is a single byte, so a template can hold at most 255 controls.
    b.byte(static_cast<int>(t.items.size()));
    b.word(t.x);
    b.word(t.y);
    b.word(t.cx);
    b.word(t.cy);
    b.byte(0);  // no menu
    b.byte(0);  // the dialog class
    b.text(t.caption);
    // The point size and face are present only with DS_SETFONT. Writing them without the flag
    // would make a reader take them for the first item.
    if (t.style & DS_SETFONT) {
        b.word(t.pointSize);
        b.text(t.face);
    }
    for (const Item& item : t.items) {
        b.word(item.x);
        b.word(item.y);
        b.word(item.cx);
        b.word(item.cy);
        b.word(item.id);
        b.dword(item.style);
        if (const int atom = ClassByte(item.className)) b.byte(atom);
        else b.text(item.className);
        if (item.textId) {
            // 0xFF announces a numeric resource id in place of a zero-terminated string.
            b.byte(0xFF);
            b.word(*item.textId);
        } else {
            b.text(item.text);
        }
        // Length of the item's extra creation data: none. The next item begins right after it.
        b.byte(0);
    }
    return b.out;
}

std::vector<unsigned char> GreyBitmap(int width, int height) {
    Bytes b;
    // Rows are padded to four bytes: a width of 10 is 40 bits, (40 + 31) / 32 = 2 units, so 8
    // bytes.
    const int rowBytes = ((width * 4 + 31) / 32) * 4;
    b.dword(40);
    b.dword(static_cast<DWORD>(width));
    b.dword(static_cast<DWORD>(height));
    b.word(1);
    b.word(4);
    b.dword(0);
    b.dword(static_cast<DWORD>(rowBytes * height));
    b.dword(0);
    b.dword(0);
    b.dword(16);
    b.dword(0);
    for (int i = 0; i < 16; ++i) {
        const int level = i * 16;
        b.byte(level);
        b.byte(level);
        b.byte(level);
        b.byte(0);
    }
    // Each byte holds two pixels of palette index 7, whose level is 7 * 16 = 112.
    for (int i = 0; i < rowBytes * height; ++i) b.byte(0x77);
    return b.out;
}

void DialogTest::SetUp() {
    PlatformTest::SetUp();
    Publish();
}

void DialogTest::TearDown() {
    // The platform goes down first, while the table and handlers still exist for messages sent
    // during its teardown.
    PlatformTest::TearDown();
    dw::kernel::UseModuleResources(nullptr);
    pendingDialogs.clear();
    dialogHandlers.clear();
    pendingWindows.clear();
    windowHandlers.clear();
}

void DialogTest::Publish() {
    // The table holds a raw pointer into entries_, which may move when it grows, so every addition
    // has to publish again.
    table_ = dw::kernel::DwModuleResources{"DW", "SCRNSAVE :Test", 2048,
                                           8192, entries_.data(),  static_cast<uint32_t>(entries_.size())};
    dw::kernel::UseModuleResources(&table_);
}

void DialogTest::AddDialog(uint16_t id, const Template& t) {
    // A list keeps earlier blobs in place as it grows, so the data pointers in older entries stay
    // valid.
    blobs_.push_back(Encode(t));
    entries_.push_back({5, id, nullptr, blobs_.back().data(), static_cast<uint32_t>(blobs_.back().size())});
    Publish();
}

void DialogTest::AddBitmap(uint16_t id, std::vector<unsigned char> bytes) {
    blobs_.push_back(std::move(bytes));
    entries_.push_back({2, id, nullptr, blobs_.back().data(), static_cast<uint32_t>(blobs_.back().size())});
    Publish();
}

int DialogTest::Run(uint16_t id, DialogHandler handler, std::vector<std::function<void(HWND)>> steps, HWND owner,
                    LPARAM param) {
    size_t next = 0;
    int idleAfterSteps = 0;
    dwtest::SetDialogIdleAction([&](HWND dialog) {
        if (next < steps.size()) {
            // The index advances before the step runs, so a step that pumps messages itself cannot
            // be started twice.
            const auto step = steps[next++];
            step(dialog);
            return;
        }
        // About five seconds of nothing to do once the steps have run.
        if (++idleAfterSteps > 50) EndDialog(dialog, kTimedOut);
    });
    // Queued before the call below because the dialog's first messages arrive while it is being
    // created.
    pendingDialogs.push_back(std::move(handler));
    const FARPROC proc = MakeProcInstance(reinterpret_cast<PROC>(TestDialogProc), instance());
    const int result = DialogBoxParam(instance(), MAKEINTRESOURCE(id), owner, proc, param);
    FreeProcInstance(proc);
    // The idle action refers to this function's locals and must be gone before it returns.
    dwtest::SetDialogIdleAction(nullptr);
    return result;
}

bool DialogTest::PumpUntil(const std::function<bool()>& done) { return dwtest::PumpMessagesUntil(done, 5000); }

HWND DialogTest::MakeWindow(std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> handler, DWORD style, int x, int y,
                            int width, int height) {
    WNDCLASS wc{};
    // The class is registered once and found again by later calls.
    if (!GetClassInfo(instance(), "DialogTestWindow", &wc)) {
        wc.lpfnWndProc = TestWindowProc;
        wc.hInstance = instance();
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "DialogTestWindow";
        RegisterClass(&wc);
    }
    pendingWindows.push_back(std::move(handler));
    return CreateWindow("DialogTestWindow", "Test window", style, x, y, width, height, 0, 0, instance(), nullptr);
}

void DialogTest::Type(const std::string& text) {
    for (char c : text) dwtest::TypeChar(c);
}

void DialogTest::Key(int vk) {
    dwtest::PressKey(vk, true);
    dwtest::PressKey(vk, false);
}

void DialogTest::KeyWith(int modifier, int vk) {
    // The modifier stays down until the key is released, so the key is handled as a combination.
    dwtest::PressKey(modifier, true);
    Key(vk);
    dwtest::PressKey(modifier, false);
}

void DialogTest::Down(HWND hwnd, int x, int y) {
    const POINT p = ScreenPoint(hwnd, x, y);
    dwtest::MoveMouse(p.x, p.y);
    dwtest::PressButton(0, true);
}

void DialogTest::MoveTo(HWND hwnd, int x, int y) {
    const POINT p = ScreenPoint(hwnd, x, y);
    dwtest::MoveMouse(p.x, p.y);
}

void DialogTest::Up(HWND hwnd, int x, int y) {
    const POINT p = ScreenPoint(hwnd, x, y);
    dwtest::MoveMouse(p.x, p.y);
    dwtest::PressButton(0, false);
}

void DialogTest::Click(HWND hwnd, int x, int y) {
    Down(hwnd, x, y);
    Up(hwnd, x, y);
}

}  // namespace dialogs_test

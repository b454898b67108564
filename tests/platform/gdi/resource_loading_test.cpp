#include <gtest/gtest.h>

#include "dib_fixtures.h"
#include "gdi_test_support.h"
#include "platform/kernel/resources.h"
#include "win16.h"

namespace {

using namespace gditest;

// A module table holding one bitmap by name and one icon by number, used instead of the
// program's own for the length of a test.
class ModuleWithPictures : public testing::Test {
protected:
    void SetUp() override {
        note_ = MakeDib(
            21, 27, 4, Palette(16), [](int x, int y) { return static_cast<uint32_t>((x + y) % 16); }, false);
        icon_ = IconFile({{32, 4}});
        entries_[0] = {2, 0, "NOTE", note_.data(), static_cast<uint32_t>(note_.size())};
        entries_[1] = {3, 100, nullptr, icon_.data(), static_cast<uint32_t>(icon_.size())};
        table_ = {"DW", "test", 0, 0, entries_, 2};
        dw::kernel::UseModuleResources(&table_);
    }
    void TearDown() override { dw::kernel::UseModuleResources(nullptr); }

    static constexpr HINSTANCE kInstance = 1;

private:
    Bytes note_;
    Bytes icon_;
    dw::kernel::DwResource entries_[2]{};
    dw::kernel::DwModuleResources table_{};
};

TEST_F(ModuleWithPictures, LoadBitmapFindsABitmapByNameIgnoringCase) {
    HBITMAP note = LoadBitmap(kInstance, "Note");
    ASSERT_NE(note, 0);
    BITMAP bm{};
    GetObject(note, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 21);
    EXPECT_EQ(bm.bmHeight, 27);
    HBITMAP again = LoadBitmap(kInstance, "NOTE");
    EXPECT_NE(again, note);  // each load is a bitmap of its own, deleted by its owner
    EXPECT_TRUE(DeleteObject(note));
    EXPECT_TRUE(DeleteObject(again));
    EXPECT_EQ(LoadBitmap(kInstance, "Phone"), 0);
    EXPECT_EQ(LoadBitmap(kInstance, MAKEINTRESOURCE(100)), 0);  // an icon, not a bitmap
}

TEST_F(ModuleWithPictures, LoadIconFindsAnIconByNumberAndSharesIt) {
    const HICON icon = LoadIcon(kInstance, MAKEINTRESOURCE(100));
    ASSERT_NE(icon, 0);
    EXPECT_EQ(LoadIcon(kInstance, "#100"), icon);
    ColorDc canvas(32, 32, RGB(255, 0, 255));
    EXPECT_TRUE(DrawIcon(canvas.dc(), 0, 0, icon));
    EXPECT_EQ(canvas.at(2, 2), RGB(255, 0, 255));      // the left half is see-through
    EXPECT_EQ(canvas.at(20, 2), RGB(0x10, 0x07, 37));  // colour 1 of the fixture's palette
    EXPECT_EQ(LoadIcon(kInstance, MAKEINTRESOURCE(101)), 0);
}

}  // namespace

/*
 * Checks string and resource lookup against a small table held in memory. The fixture installs
 * that table before each test and takes it out afterwards, so the Win16 calls and FindResourceData
 * search the same entries. The cases go from cutting strings to a buffer, through matching by type
 * and name, to the load count of a shared block.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "dwtest.h"
#include "platform/kernel/resources.h"
#include "win16/kernel.h"

namespace {

using dw::kernel::DwModuleResources;
using dw::kernel::DwResource;

const char kSection[] = "Screen Saver.Driftwhorl";
const char kLong[] = "Not enough memory to start Help.";
const unsigned char kBitmap[] = {40, 0, 0, 0, 1, 2, 3};
const unsigned char kDialog[] = {9, 8, 7};

// An entry is type, number, name, bytes and size. A numbered entry has a null name and a named one
// has number 0. String sizes leave out the terminator, so LoadString has to add it.
const DwResource kEntries[] = {
    {6, 1007, nullptr, reinterpret_cast<const unsigned char*>(kSection), sizeof kSection - 1},
    {6, 1008, nullptr, reinterpret_cast<const unsigned char*>(kLong), sizeof kLong - 1},
    {2, 0, "CARDDATA", kBitmap, sizeof kBitmap},
    {2, 26567, nullptr, kBitmap, 4},
    {5, 2000, nullptr, kDialog, sizeof kDialog},
    {5, 0, "ABOUTBOX", kDialog, 2},
};
const DwModuleResources kTable = {"DW", "SCRNSAVE :Driftwhorl", 2048, 8192, kEntries, std::size(kEntries)};

class Resources : public ::testing::Test {
protected:
    void SetUp() override { dw::kernel::UseModuleResources(&kTable); }
    void TearDown() override { dw::kernel::UseModuleResources(nullptr); }
};

TEST_F(Resources, LoadStringCutsToTheBuffer) {
    char buffer[64];
    EXPECT_EQ(LoadString(0, 1007, buffer, sizeof buffer), 23);
    EXPECT_STREQ(buffer, kSection);
    // The size counts the terminator: 11 bytes hold the 10 characters of "Not enough" and a zero.
    // With size 1 below, only the zero fits and the result is 0.
    EXPECT_EQ(LoadString(0, 1008, buffer, 11), 10);
    EXPECT_STREQ(buffer, "Not enough");
    EXPECT_EQ(LoadString(0, 1007, buffer, 1), 0);
    EXPECT_STREQ(buffer, "");
    // Put text in the buffer first, so the check below proves that a missing string clears it.
    std::strcpy(buffer, "x");
    EXPECT_EQ(LoadString(0, 999, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(Resources, FoundByIdNumberTextOrNameInAnyCase) {
    EXPECT_NE(FindResource(0, "CardData", RT_BITMAP), 0);
    EXPECT_EQ(FindResource(0, "CardData", RT_BITMAP), FindResource(0, "carddata", RT_BITMAP));
    EXPECT_NE(FindResource(0, MAKEINTRESOURCE(26567), RT_BITMAP), 0);
    // A name of # and decimal digits means the same as the integer resource, for the name here and
    // for the type below.
    EXPECT_EQ(FindResource(0, "#26567", RT_BITMAP), FindResource(0, MAKEINTRESOURCE(26567), RT_BITMAP));
    EXPECT_EQ(FindResource(0, "CardData", RT_DIALOG), 0) << "the type must match too";
    EXPECT_EQ(FindResource(0, MAKEINTRESOURCE(2000), "#5"), FindResource(0, MAKEINTRESOURCE(2000), RT_DIALOG));
    EXPECT_EQ(FindResource(0, "Nothing", RT_BITMAP), 0);

    const auto about = dw::kernel::FindResourceData(RT_DIALOG, "AboutBox");
    ASSERT_TRUE(about.has_value());
    EXPECT_EQ(about->size(), 2u);
    // The span points at the table's own bytes, not at a copy, and its length is the entry's 2,
    // not the array's 3.
    EXPECT_EQ(about->data(), kDialog);
    EXPECT_FALSE(dw::kernel::FindResourceData(RT_ICON, MAKEINTRESOURCE(100)).has_value());
}

TEST_F(Resources, LoadedResourceIsASharedGlobalBlockUntilTheLastFree) {
    const size_t before = dwtest::LiveGlobalBlocks();
    const HRSRC info = FindResource(0, "CARDDATA", RT_BITMAP);
    EXPECT_EQ(SizeofResource(0, info), sizeof kBitmap);
    const HGLOBAL first = LoadResource(0, info);
    const HGLOBAL second = LoadResource(0, info);
    ASSERT_NE(first, 0);
    EXPECT_EQ(first, second);
    const auto* bytes = static_cast<const unsigned char*>(LockResource(first));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::memcmp(bytes, kBitmap, sizeof kBitmap), 0);
    GlobalUnlock(first);
    EXPECT_EQ(dwtest::LiveGlobalBlocks(), before + 1);
    // FreeResource returns FALSE for success. Two loads gave a count of 2, so the first free
    // leaves the block alive and the second releases it.
    EXPECT_EQ(FreeResource(first), FALSE);
    EXPECT_EQ(dwtest::LiveGlobalBlocks(), before + 1);
    EXPECT_EQ(FreeResource(first), FALSE);
    EXPECT_EQ(dwtest::LiveGlobalBlocks(), before);
    EXPECT_NE(FreeResource(first), FALSE) << "nothing left to free";
    EXPECT_EQ(LoadResource(0, 0), 0);
}

}  // namespace

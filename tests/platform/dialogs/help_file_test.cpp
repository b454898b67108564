// The help file format.
#include <gtest/gtest.h>

#include "platform/help/help_file.h"

namespace {

using dw::help::ParseHelpFile;

TEST(HelpFile, TopicsWithTitlesAndParagraphs) {
    // Line ends are mixed on purpose of the format: CR LF first, then bare LF, and both must parse
    // alike.
    const auto file = ParseHelpFile(
        "; comment\r\n"
        "title=Control Panel Help\r\n"
        "[context 9000]\r\n"
        "Screen Saver Password\r\n"
        "First line of a paragraph\r\n"
        "  and its second line.\r\n"
        "\r\n"
        "\r\n"
        "Second paragraph.\r\n"
        "[ Context 12 ]\n"
        "Other topic\n"
        "[context x]\n"
        "Ignored\n"
        "title=not the file's\n"
        "[context 13]\n");
    EXPECT_EQ(file.title, "Control Panel Help");
    // The three are 9000, 12 and 13. A section whose number cannot be read makes no topic, and the
    // lines below it are dropped instead of joining topic 12, which therefore has no paragraphs.
    ASSERT_EQ(file.topics.size(), 3u);
    const auto* password = file.topic(9000);
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->title, "Screen Saver Password");
    ASSERT_EQ(password->paragraphs.size(), 2u);
    // Neighbouring lines join with a single space, their indentation removed; blank lines, however
    // many, end a paragraph.
    EXPECT_EQ(password->paragraphs[0], "First line of a paragraph and its second line.");
    EXPECT_EQ(password->paragraphs[1], "Second paragraph.");
    ASSERT_NE(file.topic(12), nullptr);
    EXPECT_TRUE(file.topic(12)->paragraphs.empty());
    ASSERT_NE(file.topic(13), nullptr);
    EXPECT_EQ(file.topic(13)->title, "");
    EXPECT_EQ(file.topic(14), nullptr);
    // First means first in the file, not lowest in number: 9000 stands before 12 and 13.
    EXPECT_EQ(file.firstTopic(), password);
}

TEST(HelpFile, EmptyFileHasNoTopics) {
    const auto file = ParseHelpFile("");
    EXPECT_TRUE(file.topics.empty());
    EXPECT_EQ(file.firstTopic(), nullptr);
}

}  // namespace

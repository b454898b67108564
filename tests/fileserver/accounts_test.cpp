// The accounts file: hashes only, mode 0600, names found ignoring case.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/files.h"
#include "tests/support/nwtest.h"
#include "fileserver/server/accounts.h"

namespace {

using dw::fileserver::AccountFile;

// Checks the accounts file by writing it, reading its raw text and mode, and loading it again,
// then by loading damaged files. The second load matters: it shows that name, case and hash come
// back from disk and not from the object that set them.
TEST(Accounts, CreatedWithAHashOnlyAndFoundIgnoringCase) {
    testsupport::TempFolder dir;
    std::string path = dir.file("accounts");
    std::string problem;
    auto accounts = AccountFile::Load(path, &problem);
    ASSERT_TRUE(accounts) << "a missing file is an empty account list";
    ASSERT_TRUE(accounts->setPassword("JSmith", "letmein", &problem));
    ASSERT_TRUE(accounts->save(path, &problem)) << problem;

    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string text = testsupport::ReadFile(path);
    EXPECT_EQ(text.find("letmein"), std::string::npos);
    // rfind with position 0 can match just at the start, so the name has to open the file.
    EXPECT_EQ(text.rfind("JSmith:", 0), 0u);
    EXPECT_NE(text.find(":$y$"), std::string::npos) << "yescrypt: " << text;

    auto reloaded = AccountFile::Load(path, &problem);
    ASSERT_TRUE(reloaded);
    const auto* account = reloaded->find("jsmith");
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->name, "JSmith");
    EXPECT_TRUE(dw::fileserver::CheckPassword(account, "letmein"));
    EXPECT_FALSE(dw::fileserver::CheckPassword(account, "LETMEIN"));
    // A null account fails the check without a crash, so an unsuccessful find() can be passed
    // straight in.
    EXPECT_FALSE(dw::fileserver::CheckPassword(nullptr, "letmein"));

    // A new password keeps the account and the case of its name.
    ASSERT_TRUE(reloaded->setPassword("JSMITH", "other", &problem));
    EXPECT_EQ(reloaded->size(), 1u);
    EXPECT_EQ(reloaded->find("jsmith")->name, "JSmith");
    EXPECT_TRUE(dw::fileserver::CheckPassword(reloaded->find("jsmith"), "other"));
}

TEST(Accounts, MalformedFilesAreRefused) {
    testsupport::TempFolder dir;
    std::string path = dir.file("accounts");
    // In order: no fields after the name, a letter in the second field, a space in the name, two
    // names equal but for case, and an empty hash.
    for (const char* text : {"JSmith\n", "JSmith:x:$6$abc\n", "J Smith:1:$6$abc\n", "A:1:$6$x\na:2:$6$y\n", "A:1:\n"}) {
        testsupport::WriteFile(path, text);
        std::string problem;
        EXPECT_FALSE(AccountFile::Load(path, &problem)) << text;
    }
}

}  // namespace

// The shell's login state file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/support/nwtest.h"
#include "platform/netware/login_state.h"

namespace {

using dw::netware::LoginState;

TEST(LoginState, WrittenPrivatelyAndReadBack) {
    testsupport::TempFolder dir;
    std::string path = dir.file("NWSHELL.DAT");
    LoginState state;
    state.serverName = "FS1";
    state.server = {nwtest::Loopback(10), 4213};
    state.network = {0, 0, 0xBE, 0xEF};
    state.connection = 17;
    state.loginName = "JSmith";
    // Multiples of 17 give 0x00, 0x11, 0x22 and so on, so each key byte differs and a lost or
    // swapped one shows.
    for (size_t i = 0; i < state.key.size(); ++i) state.key[i] = static_cast<uint8_t>(i * 17);
    std::string problem;
    ASSERT_TRUE(dw::netware::WriteLoginState(path, state, &problem)) << problem;

    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits. Only the owner may read or write, because the file holds
    // the session key.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    auto read = dw::netware::ReadLoginState(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->serverName, "FS1");
    EXPECT_EQ(read->server, state.server);
    EXPECT_EQ(read->network, state.network);
    EXPECT_EQ(read->connection, 17u);
    EXPECT_EQ(read->loginName, "JSmith");
    EXPECT_EQ(read->key, state.key);

    EXPECT_TRUE(dw::netware::RemoveLoginState(path));
    EXPECT_FALSE(dw::netware::ReadLoginState(path));
}

TEST(LoginState, IncompleteOrMalformedStateIsNoLogin) {
    testsupport::TempFolder dir;
    std::string path = dir.file("NWSHELL.DAT");
    const std::string good =
        "Server=FS1\nServerAddress=127.0.0.10\nServerPort=213\nNetwork=BEEF\nConnection=3\nLoginName=Guest\n"
        "SessionKey=00112233445566778899aabbccddeeff\n";
    std::ofstream(path) << good;
    // The unchanged text must be accepted first; otherwise the refusals below could have some
    // other cause than the one edit.
    ASSERT_TRUE(dw::netware::ReadLoginState(path));
    // Each pair spoils one thing: a connection of zero or not a number, a port of zero, a key of 2
    // bytes instead of 16, a host name where a numeric address belongs, and a missing server name.
    for (const auto& [key, bad] : std::vector<std::pair<std::string, std::string>>{
             {"Connection=3", "Connection=0"},
             {"Connection=3", "Connection=x"},
             {"ServerPort=213", "ServerPort=0"},
             {"SessionKey=00112233445566778899aabbccddeeff", "SessionKey=0011"},
             {"ServerAddress=127.0.0.10", "ServerAddress=fs1"},
             {"Server=FS1\n", ""}}) {
        std::string text = good;
        text.replace(text.find(key), key.size(), bad);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // ReadLoginState opens the file.
        std::ofstream(path) << text;
        EXPECT_FALSE(dw::netware::ReadLoginState(path)) << bad;
    }
}

}  // namespace

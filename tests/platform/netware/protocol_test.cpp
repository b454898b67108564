// The file server protocol's encoding: every request and reply survives the round trip, and
// anything not exactly well-formed is refused.
#include <gtest/gtest.h>

#include "platform/netware/fileserver_protocol.h"

namespace {

using namespace dw::netware;

TEST(Protocol, RequestsRoundTripAndRejectCutsAndExtras) {
    std::vector<Request> requests(8);
    requests[0].function = Function::FindServer;
    requests[0].serverName = "FS1";
    requests[1].function = Function::Login;
    requests[1].clientKey.fill(7);
    requests[1].challenge.fill(5);
    requests[1].sealed = std::vector<uint8_t>(30, 9);
    requests[2].function = Function::ConnectionAddress;
    requests[2].connection = 250;
    requests[2].key.fill(0xAB);
    requests[2].target = 0x01020304;
    requests[3].function = Function::Alive;
    requests[3].connection = 1;
    requests[4].function = Function::ConnectionInfo;
    requests[4].target = 9;
    requests[5].function = Function::LoginChallenge;
    requests[6].function = Function::ChangePassword;
    requests[6].clientKey.fill(3);
    requests[6].challenge.fill(4);
    requests[6].sealed = std::vector<uint8_t>(40, 1);
    requests[7].function = Function::KeyEndorsement;
    requests[7].clientKey.fill(2);
    requests[7].earlierKey.fill(6);
    uint16_t sequence = 0xFFF0;
    for (Request& request : requests) {
        request.sequence = sequence++;
        std::vector<uint8_t> bytes = EncodeRequest(request);
        auto decoded = DecodeRequest(bytes);
        ASSERT_TRUE(decoded) << static_cast<int>(request.function);
        EXPECT_EQ(EncodeRequest(*decoded), bytes);
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            const bool sealed = request.function == Function::Login || request.function == Function::ChangePassword;
            if (sealed && cut >= kRequestHeaderSize + 32 + 16 + kSealOverhead + 2) continue;
            EXPECT_FALSE(DecodeRequest(std::span(bytes).first(cut))) << "cut at " << cut;
        }
        bytes.push_back(0);
        if (request.function != Function::Login && request.function != Function::ChangePassword) {
            EXPECT_FALSE(DecodeRequest(bytes));
        }
    }
}

TEST(Protocol, UnauthenticatedRequestsMustNotCarryAKey) {
    Request find;
    find.function = Function::FindServer;
    find.serverName = "FS1";
    std::vector<uint8_t> bytes = EncodeRequest(find);
    bytes[10] = 1;  // a key byte
    EXPECT_FALSE(DecodeRequest(bytes));
}

TEST(Protocol, RepliesRoundTrip) {
    Reply info;
    info.function = Function::ConnectionInfo;
    info.sequence = 7;
    info.name = "JSmith";
    info.objectId = 0x10001;
    info.objectType = 1;
    info.loginTime = {126, 12, 16, 11, 53, 33, 3};
    info.network = {0, 0, 0xCA, 0xFE};
    info.node = {0, 0, 127, 0, 0, 5};
    auto decoded = DecodeReply(EncodeReply(info));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->name, "JSmith");
    EXPECT_EQ(decoded->loginTime, info.loginTime);
    EXPECT_EQ(decoded->network, info.network);
    EXPECT_EQ(decoded->node, info.node);

    Reply refused;
    refused.function = Function::Login;
    refused.completion = Completion::LoginRefused;
    std::vector<uint8_t> bytes = EncodeReply(refused);
    EXPECT_EQ(bytes.size(), kReplyHeaderSize);
    ASSERT_TRUE(DecodeReply(bytes));
    EXPECT_EQ(DecodeReply(bytes)->completion, Completion::LoginRefused);
    EXPECT_FALSE(DecodeRequest(bytes)) << "a reply is not a request";

    // What the admin's tools added: a cleared connection, a vouched-for key.
    Reply cleared;
    cleared.function = Function::Alive;
    cleared.completion = Completion::ConnectionCleared;
    ASSERT_TRUE(DecodeReply(EncodeReply(cleared)));
    EXPECT_EQ(DecodeReply(EncodeReply(cleared))->completion, Completion::ConnectionCleared);
    Reply vouched;
    vouched.function = Function::KeyEndorsement;
    vouched.sealed = std::vector<uint8_t>(32 + kSealOverhead, 8);
    ASSERT_TRUE(DecodeReply(EncodeReply(vouched)));
    EXPECT_EQ(DecodeReply(EncodeReply(vouched))->sealed, vouched.sealed);
    vouched.sealed.pop_back();
    EXPECT_FALSE(DecodeReply(EncodeReply(vouched)));

    Reply challenge;
    challenge.function = Function::LoginChallenge;
    challenge.challenge.fill(0x5A);
    auto given = DecodeReply(EncodeReply(challenge));
    ASSERT_TRUE(given);
    EXPECT_EQ(given->challenge, challenge.challenge);
}

}  // namespace

// The file server protocol's encoding: every request and reply survives the round trip, and
// anything not exactly well-formed is refused.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/netware/fileserver_protocol.h"

namespace {

using namespace dw::netware;

// Builds one request for each of eight functions, then encodes, decodes and encodes again.
// Comparing the two encodings covers the fields without naming them one by one. A new function
// needs an entry here, and the vector's size must grow with it.
TEST(Protocol, RequestsRoundTripAndRejectCutsAndExtras) {
    std::vector<Request> requests(8);
    requests[0].function = Function::FindServer;
    requests[0].serverName = "FS1";
    requests[1].function = Function::Login;
    requests[1].clientKey.fill(7);
    requests[1].challenge.fill(5);
    // The sealed part has a fixed length, the padded credentials plus what sealing adds. Its
    // content is arbitrary here, since decoding the request does not open it.
    requests[1].sealed = std::vector<uint8_t>(kCredentialsSize + kSealOverhead, 9);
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
    requests[6].sealed = std::vector<uint8_t>(kPasswordChangeSize + kSealOverhead, 1);
    requests[7].function = Function::KeyEndorsement;
    requests[7].clientKey.fill(2);
    requests[7].earlierKey.fill(6);
    // Starts high so that the upper bytes of the id are in use. Eight requests end at 0xFFFFFFF7,
    // short of wrapping round.
    uint32_t id = 0xFFFFFFF0;
    for (Request& request : requests) {
        request.id = id++;
        // Only authenticated functions may carry a counter; DecodeRequest refuses a nonzero one on
        // the others. The eight different bytes reveal one that gets lost or moved.
        if (Authenticated(request.function)) request.counter = 0x0102030405060708ull;
        std::vector<uint8_t> bytes = EncodeRequest(request);
        auto decoded = DecodeRequest(bytes);
        ASSERT_TRUE(decoded) << static_cast<int>(request.function);
        // The key is not part of the encoded bytes, so decoding can't restore it. Without this
        // line the second encoding of an authenticated request would end in a different MAC.
        decoded->key = request.key;
        EXPECT_EQ(EncodeRequest(*decoded), bytes);
        EXPECT_EQ(decoded->counter, request.counter);
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            // A cut authenticated request decodes (the MAC is checked later) only when the cut
            // lands where a shorter request of that function would end: none does.
            EXPECT_FALSE(DecodeRequest(std::span(bytes).first(cut))) << "cut at " << cut;
        }
        // One byte too many is refused as well, so the length must match exactly.
        bytes.push_back(0);
        EXPECT_FALSE(DecodeRequest(bytes));
    }
}

TEST(Protocol, UnauthenticatedRequestsMustNotCarryAKey) {
    Request find;
    find.function = Function::FindServer;
    find.serverName = "FS1";
    std::vector<uint8_t> bytes = EncodeRequest(find);
    bytes[10] = 1;  // a counter byte
    EXPECT_FALSE(DecodeRequest(bytes));
    // Put the counter back to zero, so that the next refusal comes from the connection number
    // alone.
    bytes[10] = 0;
    bytes[6] = 1;  // a connection number byte
    EXPECT_FALSE(DecodeRequest(bytes));
}

TEST(Protocol, RepliesRoundTrip) {
    Reply info;
    info.function = Function::ConnectionInfo;
    info.id = 7;
    info.target = 9;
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
    EXPECT_EQ(decoded->target, 9u) << "the answer names the connection asked about";

    Reply refused;
    refused.function = Function::Login;
    refused.completion = Completion::LoginRefused;
    std::vector<uint8_t> bytes = EncodeReply(refused);
    // A refused login is a bare header, with neither a body nor a MAC.
    EXPECT_EQ(bytes.size(), kReplyHeaderSize);
    ASSERT_TRUE(DecodeReply(bytes));
    EXPECT_EQ(DecodeReply(bytes)->completion, Completion::LoginRefused);
    Reply alive;
    alive.function = Function::Alive;
    // Alive has no body either, but its answer keeps room for the MAC even when EncodeReply is
    // given no key.
    EXPECT_EQ(EncodeReply(alive).size(), kReplyHeaderSize + kMacSize) << "a connection's answer ends with a MAC";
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
    // One byte short of the fixed sealed length, the encoded reply no longer decodes.
    vouched.sealed.pop_back();
    EXPECT_FALSE(DecodeReply(EncodeReply(vouched)));

    Reply challenge;
    challenge.function = Function::LoginChallenge;
    challenge.challenge.fill(0x5A);
    auto given = DecodeReply(EncodeReply(challenge));
    ASSERT_TRUE(given);
    EXPECT_EQ(given->challenge, challenge.challenge);
}

// Every byte of a connection's request and of its answer is covered by the MAC, the answer's
// MAC is bound to the request it answers, and another key makes neither.
TEST(Protocol, MacsCoverEveryByteAndBindTheAnswerToItsRequest) {
    SessionKey key{}, other{};
    key.fill(0x11);
    other.fill(0x22);
    Request request;
    request.function = Function::ConnectionInfo;
    request.id = 0xCAFE;
    request.connection = 2;
    request.counter = 99;
    request.key = key;
    request.target = 7;
    const std::vector<uint8_t> bytes = EncodeRequest(request);
    // The 4 bytes between header and MAC are the target connection.
    EXPECT_EQ(bytes.size(), kRequestHeaderSize + 4 + kMacSize);
    EXPECT_TRUE(RequestAuthentic(bytes, key));
    EXPECT_FALSE(RequestAuthentic(bytes, other));
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), key.begin(), key.end()), bytes.end()) << "the key is on the wire";
    // Flips one bit in each position in turn, in the header, the target and the MAC itself. The
    // answer gets the same treatment below with the highest bit.
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto changed = bytes;
        changed[i] ^= 0x01;
        EXPECT_FALSE(RequestAuthentic(changed, key)) << "byte " << i;
    }
    Mac asked{};
    // The MAC is the last kMacSize bytes of the request. The answer's MAC is computed with it as
    // an input, so both sides must hold on to it until the answer is checked.
    std::copy(bytes.end() - kMacSize, bytes.end(), asked.begin());

    Reply reply;
    reply.function = Function::ConnectionInfo;
    reply.id = request.id;
    reply.target = 7;
    reply.name = "BOB";
    const std::vector<uint8_t> answer = EncodeReply(reply, key, asked);
    EXPECT_TRUE(ReplyAuthentic(answer, key, asked));
    EXPECT_FALSE(ReplyAuthentic(answer, other, asked));
    // Only the counter changes, from 99 to 100, while id, target and key stay the same. That is
    // enough for a new request MAC, so an earlier answer does not pass for the later request.
    request.counter = 100;
    const std::vector<uint8_t> later = EncodeRequest(request);
    Mac laterMac{};
    std::copy(later.end() - kMacSize, later.end(), laterMac.begin());
    EXPECT_FALSE(ReplyAuthentic(answer, key, laterMac)) << "an answer fits only the request it answers";
    for (size_t i = 0; i < answer.size(); ++i) {
        auto changed = answer;
        changed[i] ^= 0x80;
        EXPECT_FALSE(ReplyAuthentic(changed, key, asked)) << "byte " << i;
    }
    // A request's MAC is not an answer's, nor the other way round.
    EXPECT_FALSE(ReplyAuthentic(bytes, key, {}));
    // Both checks use the right key, so it is the direction of the message that makes them fail.
    EXPECT_FALSE(RequestAuthentic(answer, key));
}

// The sealed credentials have one size whatever the password, name the workstation, and take
// only zeros after the last text.
TEST(Protocol, CredentialsArePaddedToOneSizeAndNameTheirWorkstation) {
    Credentials shortOne{{0, 0, 0xBE, 0xEF}, {0, 0, 127, 0, 0, 21}, "bob", "abc"};
    // The password has the greatest permitted length, and the network and node stay zero.
    Credentials longOne{{}, {}, "a-much-longer-login-name", std::string(kMaxPasswordLength, 'p')};
    // Equal sizes keep the length of the sealed message from showing how long the password is.
    EXPECT_EQ(EncodeCredentials(shortOne).size(), kCredentialsSize);
    EXPECT_EQ(EncodeCredentials(longOne).size(), kCredentialsSize);
    auto decoded = DecodeCredentials(EncodeCredentials(shortOne));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->network, shortOne.network);
    EXPECT_EQ(decoded->node, shortOne.node);
    EXPECT_EQ(decoded->password, "abc");
    auto dirty = EncodeCredentials(shortOne);
    // With texts this short the last byte is padding, so a nonzero value there must be refused.
    dirty.back() = 1;
    EXPECT_FALSE(DecodeCredentials(dirty));
    // Removing the changed byte leaves clean zeros, so this refusal is due to the length alone,
    // one byte under kCredentialsSize.
    dirty.pop_back();
    EXPECT_FALSE(DecodeCredentials(dirty));

    // Holds the old password and the new one together, so it has a padded size of its own,
    // separate from that of the login credentials.
    PasswordChange change{{}, {0, 0, 127, 0, 0, 5}, "bob", "old", "a-new-one"};
    EXPECT_EQ(EncodePasswordChange(change).size(), kPasswordChangeSize);
    auto changed = DecodePasswordChange(EncodePasswordChange(change));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->node, change.node);
    EXPECT_EQ(changed->newPassword, "a-new-one");
}

}  // namespace

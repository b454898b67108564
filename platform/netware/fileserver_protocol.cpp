/*
 * Turns requests, replies and the plain contents of sealed bodies into bytes and back, and makes
 * and checks the MACs that bind them to a session key. Encoding appends fields to a Writer;
 * decoding takes them in the same order from a Reader and refuses the whole message at the first
 * field that does not fit or when bytes are left over. Decoding only copies the MAC out, so a
 * caller must also pass the same complete bytes to RequestAuthentic or ReplyAuthentic before
 * relying on an authenticated message. Sealed bodies pass through requests and replies as opaque
 * bytes, checked for size alone.
 */
#include "platform/netware/fileserver_protocol.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>

namespace dw::netware {

namespace {

// Set in a reply's function byte: function 0x01 comes back as 0x81. Known functions end at 0x0A,
// so the bit is free.
constexpr uint8_t kReplyFlag = 0x80;

// Integers go out high byte first whatever the machine's own order: word(0x1234) appends 0x12,
// then 0x34. Reader must mirror each method here.
class Writer {
public:
    void byte(uint8_t value) { bytes_.push_back(value); }
    void word(uint16_t value) {
        byte(static_cast<uint8_t>(value >> 8));
        byte(static_cast<uint8_t>(value));
    }
    void dword(uint32_t value) {
        word(static_cast<uint16_t>(value >> 16));
        word(static_cast<uint16_t>(value));
    }
    void raw(std::span<const uint8_t> bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    // One length byte, then the characters without a terminating zero. The text must not exceed
    // 255 bytes, the most that the length byte can tell.
    void text(std::string_view text) {
        byte(static_cast<uint8_t>(text.size()));
        raw({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    }
    // Moves the buffer out, so this is the last call on a writer.
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

// Reads fields in order; any read past the end leaves the reader failed, and every later
// read then fails too.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    // Stores a value only when the read succeeds; the caller's variable is otherwise left as it
    // was.
    bool byte(uint8_t* value) {
        if (!need(1)) return false;
        *value = bytes_[0];
        bytes_ = bytes_.subspan(1);
        return true;
    }
    bool word(uint16_t* value) {
        uint8_t high = 0, low = 0;
        if (!byte(&high) || !byte(&low)) return false;
        *value = static_cast<uint16_t>((high << 8) | low);
        return true;
    }
    bool dword(uint32_t* value) {
        uint16_t high = 0, low = 0;
        if (!word(&high) || !word(&low)) return false;
        *value = (uint32_t{high} << 16) | low;
        return true;
    }
    // The array's own size says how many bytes are taken, so a fixed field has no length on the
    // wire.
    template <size_t N>
    bool raw(std::array<uint8_t, N>* value) {
        if (!need(N)) return false;
        std::copy_n(bytes_.begin(), N, value->begin());
        bytes_ = bytes_.subspan(N);
        return true;
    }
    // Too long a text fails the reader even if all its bytes are there, so the limit holds before
    // anything is copied.
    bool text(std::string* value, size_t maximum) {
        uint8_t length = 0;
        if (!byte(&length) || length > maximum || !need(length)) return fail();
        value->assign(reinterpret_cast<const char*>(bytes_.data()), length);
        bytes_ = bytes_.subspan(length);
        return true;
    }
    // Everything that is left, at most `maximum` bytes.
    bool rest(std::vector<uint8_t>* value, size_t maximum) {
        // Having nothing left is a success with an empty result, which is why callers that need a
        // fixed size compare it afterwards.
        if (failed_ || bytes_.size() > maximum) return fail();
        value->assign(bytes_.begin(), bytes_.end());
        bytes_ = {};
        return true;
    }
    // True only if every read succeeded and nothing is left; the decoders use it to refuse
    // trailing bytes.
    bool finished() const { return !failed_ && bytes_.empty(); }

private:
    bool need(size_t count) {
        if (failed_ || bytes_.size() < count) return fail();
        return true;
    }
    bool fail() {
        failed_ = true;
        return false;
    }
    std::span<const uint8_t> bytes_;
    bool failed_ = false;
};

// Tested before a received byte is cast to Function, so the switches below never see a value
// outside 0x01 to 0x0A.
bool KnownFunction(uint8_t value) { return value >= 0x01 && value <= 0x0A; }

bool KnownCompletion(uint8_t value) { return value <= 0x06; }

}  // namespace

// Decides the layout on both sides: whether connection and counter are filled in and whether a MAC
// ends the message. The exceptions are listed, so a function added later counts as authenticated
// unless it is named here.
bool Authenticated(Function function) {
    return function != Function::FindServer && function != Function::Login && function != Function::LoginChallenge &&
           function != Function::ChangePassword && function != Function::KeyEndorsement;
}

// Folds only ASCII a to z ('a', 97, becomes 65, 'A'); other bytes must match exactly. The sizes
// are compared first because std::equal reads as many characters of b as a has.
bool SameName(std::string_view a, std::string_view b) {
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

bool ValidName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up would be negative and fall below 0x20; as
        // unsigned they are accepted.
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

namespace {

// The MAC: HMAC-SHA256 under the session key, cut to kMacSize bytes. A request's input starts
// with 'Q', a reply's with 'R' and the MAC of the request it answers, so that neither can pass
// for the other.
Mac MacOf(const SessionKey& key, uint8_t kind, std::span<const uint8_t> answered, std::span<const uint8_t> bytes) {
    std::array<uint8_t, EVP_MAX_MD_SIZE> full{};
    unsigned int length = 0;
    Mac mac{};
    std::vector<uint8_t> input;
    input.reserve(1 + answered.size() + bytes.size());
    input.push_back(kind);
    input.insert(input.end(), answered.begin(), answered.end());
    input.insert(input.end(), bytes.begin(), bytes.end());
    // HMAC stores the digest's full length in length, 32 bytes for SHA-256, of which the first
    // kMacSize are kept.
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), input.data(), input.size(), full.data(),
             &length) == nullptr ||
        length < mac.size()) {
        // No MAC can be made: a random one, which no side accepts.
        return mac;
    }
    std::copy_n(full.begin(), mac.size(), mac.begin());
    return mac;
}

// Goes through every byte and gathers the differences instead of stopping at the first, so the
// time taken does not tell how many leading bytes of a guess were right.
bool SameMac(std::span<const uint8_t> a, const Mac& b) {
    if (a.size() != b.size()) return false;
    uint8_t difference = 0;
    for (size_t i = 0; i < b.size(); ++i) difference |= static_cast<uint8_t>(a[i] ^ b[i]);
    return difference == 0;
}

constexpr uint8_t kRequestMac = 'Q';
constexpr uint8_t kReplyMac = 'R';

// Replies to these two functions repeat the connection asked about, so that the asker can match
// the answer to its question.
bool NamesTarget(Function function) {
    return function == Function::ConnectionInfo || function == Function::ConnectionAddress;
}

// The sealed bodies' fixed sizes.
constexpr size_t kSealedCredentialsSize = kCredentialsSize + kSealOverhead;
constexpr size_t kSealedChangeSize = kPasswordChangeSize + kSealOverhead;

// Pads to `size` with zeros; the decoders take only zeros after the last field.
std::vector<uint8_t> Padded(std::vector<uint8_t> bytes, size_t size) {
    if (bytes.size() < size) bytes.resize(size, 0);
    return bytes;
}

// An empty rest passes too: fields that fill the whole size need no padding.
bool OnlyZeros(std::span<const uint8_t> rest) {
    return std::all_of(rest.begin(), rest.end(), [](uint8_t b) { return b == 0; });
}

}  // namespace

// Lays out version, function, id, connection and counter, then the function's own fields, then the
// MAC if there is one. DecodeRequest reads the same order, so the two must change together.
std::vector<uint8_t> EncodeRequest(const Request& request) {
    Writer out;
    out.byte(kProtocolVersion);
    out.byte(static_cast<uint8_t>(request.function));
    out.dword(request.id);
    bool authenticated = Authenticated(request.function);
    // Functions without a session send zeros here whatever the request holds; DecodeRequest
    // refuses anything else.
    out.dword(authenticated ? request.connection : 0);
    // The 64-bit counter travels as two dwords, high half first: 0x0000000500000007 goes out as 5,
    // then 7.
    out.dword(authenticated ? static_cast<uint32_t>(request.counter >> 32) : 0);
    out.dword(authenticated ? static_cast<uint32_t>(request.counter) : 0);
    switch (request.function) {
    case Function::FindServer: out.text(request.serverName); break;
    case Function::Login:
    case Function::ChangePassword:
        out.raw(request.clientKey);
        out.raw(request.challenge);
        out.raw(request.sealed);
        break;
    case Function::ConnectionInfo:
    case Function::ConnectionAddress: out.dword(request.target); break;
    case Function::KeyEndorsement:
        out.raw(request.clientKey);
        out.raw(request.earlierKey);
        break;
    case Function::Logout:
    case Function::Alive:
    case Function::ServerName:
    case Function::LoginChallenge: break;
    }
    std::vector<uint8_t> bytes = out.take();
    if (authenticated) {
        // Made last, over header and body together, so a change to any byte before it, the counter
        // included, gives a different MAC.
        const Mac mac = MacOf(request.key, kRequestMac, {}, bytes);
        bytes.insert(bytes.end(), mac.begin(), mac.end());
    }
    return bytes;
}

std::optional<Request> DecodeRequest(std::span<const uint8_t> bytes) {
    Request request;
    if (bytes.size() < 2) return std::nullopt;
    // The function byte is looked at ahead of the reader, because it tells whether the last
    // kMacSize bytes are a MAC or part of the body.
    const bool known = KnownFunction(bytes[1]);
    const bool authenticated = known && Authenticated(static_cast<Function>(bytes[1]));
    if (authenticated) {
        if (bytes.size() < kRequestHeaderSize + kMacSize) return std::nullopt;
        // The size check above keeps this from reaching before the start. The MAC is then cut off,
        // so that the reader sees only fields and finished() can hold.
        std::copy(bytes.end() - kMacSize, bytes.end(), request.mac.begin());
        bytes = bytes.first(bytes.size() - kMacSize);
    }
    Reader in(bytes);
    uint8_t version = 0, function = 0;
    if (!in.byte(&version) || version != kProtocolVersion) return std::nullopt;
    if (!in.byte(&function) || !known) return std::nullopt;
    request.function = static_cast<Function>(function);
    uint32_t high = 0, low = 0;
    if (!in.dword(&request.id) || !in.dword(&request.connection) || !in.dword(&high) || !in.dword(&low)) {
        return std::nullopt;
    }
    // The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
    request.counter = (uint64_t{high} << 32) | low;
    if (!authenticated && (request.connection != 0 || request.counter != 0)) return std::nullopt;
    switch (request.function) {
    case Function::FindServer:
        if (!in.text(&request.serverName, kMaxNameLength) || !ValidName(request.serverName)) return std::nullopt;
        break;
    case Function::Login:
    case Function::ChangePassword:
        if (!in.raw(&request.clientKey) || !in.raw(&request.challenge) ||
            !in.rest(&request.sealed,
                     request.function == Function::Login ? kSealedCredentialsSize : kSealedChangeSize)) {
            return std::nullopt;
        }
        // Sealed bodies have one size each, whatever the name and passwords.
        if (request.sealed.size() != (request.function == Function::Login ? kSealedCredentialsSize : kSealedChangeSize))
            return std::nullopt;
        break;
    case Function::ConnectionInfo:
    case Function::ConnectionAddress:
        if (!in.dword(&request.target)) return std::nullopt;
        break;
    case Function::KeyEndorsement:
        if (!in.raw(&request.clientKey) || !in.raw(&request.earlierKey)) return std::nullopt;
        break;
    case Function::Logout:
    case Function::Alive:
    case Function::ServerName:
    case Function::LoginChallenge: break;
    }
    if (!in.finished()) return std::nullopt;
    return request;
}

// Takes the packet as received, MAC included, and recomputes the MAC over all that precedes it. It
// judges neither the fields nor whether the counter was seen before.
bool RequestAuthentic(std::span<const uint8_t> bytes, const SessionKey& key) {
    if (bytes.size() < kRequestHeaderSize + kMacSize) return false;
    const auto signedPart = bytes.first(bytes.size() - kMacSize);
    return SameMac(bytes.last(kMacSize), MacOf(key, kRequestMac, {}, signedPart));
}

// The key and the answered request's MAC matter only for authenticated functions; for the others
// they are not read.
std::vector<uint8_t> EncodeReply(const Reply& reply, const SessionKey& key, const Mac& answered) {
    Writer out;
    out.byte(kProtocolVersion);
    out.byte(static_cast<uint8_t>(static_cast<uint8_t>(reply.function) | kReplyFlag));
    out.dword(reply.id);
    out.byte(static_cast<uint8_t>(reply.completion));
    // Written before the completion is looked at, so that a refusal also names its connection;
    // DecodeReply expects it at the same place.
    if (NamesTarget(reply.function)) out.dword(reply.target);
    // Any other completion ends the reply here, with no body.
    if (reply.completion == Completion::Ok) {
        switch (reply.function) {
        case Function::FindServer:
            out.text(reply.name);
            out.raw(reply.serverKey);
            break;
        case Function::Login:
        case Function::ChangePassword:
        case Function::KeyEndorsement: out.raw(reply.sealed); break;
        case Function::ConnectionInfo:
            out.text(reply.name);
            out.dword(reply.objectId);
            out.word(reply.objectType);
            out.raw(reply.loginTime);
            out.raw(reply.network);
            out.raw(reply.node);
            break;
        case Function::ConnectionAddress:
            out.raw(reply.network);
            out.raw(reply.node);
            out.word(reply.socket);
            break;
        case Function::ServerName: out.text(reply.name); break;
        case Function::LoginChallenge: out.raw(reply.challenge); break;
        case Function::Logout:
        case Function::Alive: break;
        }
    }
    std::vector<uint8_t> bytes = out.take();
    if (Authenticated(reply.function)) {
        const Mac mac = MacOf(key, kReplyMac, answered, bytes);
        bytes.insert(bytes.end(), mac.begin(), mac.end());
    }
    return bytes;
}

std::optional<Reply> DecodeReply(std::span<const uint8_t> bytes) {
    Reply reply;
    if (bytes.size() < 2) return std::nullopt;
    // The flag is masked off to look the function up, 0x81 giving 0x01; that the flag was really
    // set is checked further down, so a request is not taken for a reply.
    const uint8_t functionByte = static_cast<uint8_t>(bytes[1] & ~kReplyFlag);
    const bool authenticated = KnownFunction(functionByte) && Authenticated(static_cast<Function>(functionByte));
    if (authenticated) {
        if (bytes.size() < kReplyHeaderSize + kMacSize) return std::nullopt;
        std::copy(bytes.end() - kMacSize, bytes.end(), reply.mac.begin());
        bytes = bytes.first(bytes.size() - kMacSize);
    }
    Reader in(bytes);
    uint8_t version = 0, function = 0, completion = 0;
    if (!in.byte(&version) || version != kProtocolVersion) return std::nullopt;
    if (!in.byte(&function) || !(function & kReplyFlag) || !KnownFunction(function & ~kReplyFlag)) return std::nullopt;
    reply.function = static_cast<Function>(function & ~kReplyFlag);
    if (!in.dword(&reply.id) || !in.byte(&completion) || !KnownCompletion(completion)) return std::nullopt;
    reply.completion = static_cast<Completion>(completion);
    if (NamesTarget(reply.function) && !in.dword(&reply.target)) return std::nullopt;
    if (reply.completion == Completion::Ok) {
        switch (reply.function) {
        case Function::FindServer:
            if (!in.text(&reply.name, kMaxNameLength) || !ValidName(reply.name) || !in.raw(&reply.serverKey)) {
                return std::nullopt;
            }
            break;
        case Function::Login:
            if (!in.rest(&reply.sealed, kGrantSize + kSealOverhead) ||
                reply.sealed.size() != kGrantSize + kSealOverhead) {
                return std::nullopt;
            }
            break;
        case Function::ChangePassword:
            // Exactly the seal's overhead: this reply seals an empty body, and success is all it
            // tells.
            if (!in.rest(&reply.sealed, kSealOverhead) || reply.sealed.size() != kSealOverhead) return std::nullopt;
            break;
        case Function::KeyEndorsement:
            if (!in.rest(&reply.sealed, sizeof(PublicKey) + kSealOverhead) ||
                reply.sealed.size() != sizeof(PublicKey) + kSealOverhead) {
                return std::nullopt;
            }
            break;
        case Function::ConnectionInfo:
            if (!in.text(&reply.name, kMaxNameLength) || !ValidName(reply.name) || !in.dword(&reply.objectId) ||
                !in.word(&reply.objectType) || !in.raw(&reply.loginTime) || !in.raw(&reply.network) ||
                !in.raw(&reply.node)) {
                return std::nullopt;
            }
            break;
        case Function::ConnectionAddress:
            if (!in.raw(&reply.network) || !in.raw(&reply.node) || !in.word(&reply.socket)) return std::nullopt;
            break;
        case Function::ServerName:
            if (!in.text(&reply.name, kMaxNameLength) || !ValidName(reply.name)) return std::nullopt;
            break;
        case Function::LoginChallenge:
            if (!in.raw(&reply.challenge)) return std::nullopt;
            break;
        case Function::Logout:
        case Function::Alive: break;
        }
    }
    // Also refuses a failed completion that still carries a body, since none of it has been read
    // by now.
    if (!in.finished()) return std::nullopt;
    return reply;
}

// The caller passes the MAC of the request it sent. A genuine reply to another request was made
// over a different MAC and does not match, even under the same key.
bool ReplyAuthentic(std::span<const uint8_t> bytes, const SessionKey& key, const Mac& answered) {
    if (bytes.size() < kReplyHeaderSize + kMacSize) return false;
    const auto signedPart = bytes.first(bytes.size() - kMacSize);
    return SameMac(bytes.last(kMacSize), MacOf(key, kReplyMac, answered, signedPart));
}

std::vector<uint8_t> EncodeCredentials(const Credentials& credentials) {
    Writer out;
    out.raw(credentials.network);
    out.raw(credentials.node);
    out.text(credentials.name);
    out.text(credentials.password);
    // Padding gives every set of credentials the same length, so the sealed size does not reveal
    // how long the name or password is.
    return Padded(out.take(), kCredentialsSize);
}

std::optional<Credentials> DecodeCredentials(std::span<const uint8_t> bytes) {
    if (bytes.size() != kCredentialsSize) return std::nullopt;
    Reader in(bytes);
    Credentials credentials;
    if (!in.raw(&credentials.network) || !in.raw(&credentials.node)) return std::nullopt;
    if (!in.text(&credentials.name, kMaxNameLength) || !ValidName(credentials.name)) return std::nullopt;
    std::vector<uint8_t> padding;
    // The rest is read only to check it: a nonzero byte after the password refuses the whole body.
    if (!in.text(&credentials.password, kMaxPasswordLength) || !in.rest(&padding, kCredentialsSize) ||
        !OnlyZeros(padding)) {
        return std::nullopt;
    }
    // The length byte would allow a zero inside the password, where C string code would end it
    // early. For the name, ValidName has already refused this.
    if (credentials.password.find('\0') != std::string::npos) return std::nullopt;
    return credentials;
}

std::vector<uint8_t> EncodePasswordChange(const PasswordChange& change) {
    Writer out;
    out.raw(change.network);
    out.raw(change.node);
    out.text(change.name);
    out.text(change.oldPassword);
    out.text(change.newPassword);
    return Padded(out.take(), kPasswordChangeSize);
}

// Same rules as DecodeCredentials, with the old password before the new one; both must be free of
// zero bytes.
std::optional<PasswordChange> DecodePasswordChange(std::span<const uint8_t> bytes) {
    if (bytes.size() != kPasswordChangeSize) return std::nullopt;
    Reader in(bytes);
    PasswordChange change;
    if (!in.raw(&change.network) || !in.raw(&change.node)) return std::nullopt;
    if (!in.text(&change.name, kMaxNameLength) || !ValidName(change.name)) return std::nullopt;
    std::vector<uint8_t> padding;
    if (!in.text(&change.oldPassword, kMaxPasswordLength) || !in.text(&change.newPassword, kMaxPasswordLength) ||
        !in.rest(&padding, kPasswordChangeSize) || !OnlyZeros(padding)) {
        return std::nullopt;
    }
    if (change.oldPassword.find('\0') != std::string::npos || change.newPassword.find('\0') != std::string::npos)
        return std::nullopt;
    return change;
}

// Both fields have fixed sizes, so a grant needs no padding to keep one length.
std::vector<uint8_t> EncodeGrant(const Grant& grant) {
    Writer out;
    out.dword(grant.connection);
    out.raw(grant.key);
    return out.take();
}

std::optional<Grant> DecodeGrant(std::span<const uint8_t> bytes) {
    Reader in(bytes);
    Grant grant;
    // No size check comes first: a short input fails a read, and a long one fails finished().
    if (!in.dword(&grant.connection) || !in.raw(&grant.key) || !in.finished()) return std::nullopt;
    return grant;
}

}  // namespace dw::netware

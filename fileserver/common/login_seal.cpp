/*
 * Turns two X25519 key pairs into a shared sealing key and encrypts bodies under it through
 * OpenSSL. Each side calls agree() with its own pair and the other's public key; both get the same
 * SealKey, which Seal and Unseal use with a nonce made from the direction alone. Unseal must
 * therefore be given the direction and bound bytes that Seal had. A failed derivation or unsealing
 * comes back as nullopt, a failed sealing as an empty vector.
 */
#include "fileserver/common/login_seal.h"

#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <algorithm>
#include <cstring>

namespace dw::fileserver {

namespace {

struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyContextDeleter {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, PkeyContextDeleter>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// A sealed body is the ciphertext followed by this tag; the nonce is not sent, since both sides
// can rebuild it.
constexpr size_t kTagSize = netware::kSealOverhead;
// Both sides must feed HKDF the same bytes: changing either string changes every key derived for
// that purpose.
constexpr char kInfo[] = "driftwhorl file server log-in";
constexpr char kEndorsementInfo[] = "driftwhorl file server key endorsement";

// Eleven zero bytes and then the direction, so ToServer ends in 1 and ToClient in 2. Nothing else
// varies: sealing a second body with the same key and direction would repeat the nonce and use the
// same key stream twice.
std::array<uint8_t, 12> Nonce(SealDirection direction) {
    std::array<uint8_t, 12> nonce{};
    nonce.back() = static_cast<uint8_t>(direction);
    return nonce;
}

}  // namespace

struct KeyPair::Private {
    Pkey key;
};

KeyPair::KeyPair(std::unique_ptr<Private> key, const netware::PublicKey& publicKey)
    : private_(std::move(key)), public_(publicKey) {}
// Defaulted here, where Private is complete, because unique_ptr needs the full type to delete it.
// A moved-from pair holds no Private, so privateKey() and agree() must not be called on it.
KeyPair::KeyPair(KeyPair&&) noexcept = default;
KeyPair& KeyPair::operator=(KeyPair&&) noexcept = default;
KeyPair::~KeyPair() = default;

std::optional<KeyPair> KeyPair::Generate() {
    PkeyContext context(EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr));
    EVP_PKEY* raw = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) <= 0 || EVP_PKEY_keygen(context.get(), &raw) <= 0) {
        return std::nullopt;
    }
    return FromKey(raw);
}

std::optional<KeyPair> KeyPair::FromPrivateKey(const std::array<uint8_t, 32>& privateKey) {
    EVP_PKEY* raw = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, privateKey.data(), privateKey.size());
    if (!raw) return std::nullopt;
    return FromKey(raw);
}

std::optional<std::array<uint8_t, 32>> KeyPair::privateKey() const {
    std::array<uint8_t, 32> bytes{};
    // Goes in as the buffer's capacity and comes back as the bytes written, hence the size check
    // afterwards.
    size_t length = bytes.size();
    if (EVP_PKEY_get_raw_private_key(private_->key.get(), bytes.data(), &length) <= 0 || length != bytes.size()) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<KeyPair> KeyPair::FromKey(EVP_PKEY* raw) {
    auto key = std::make_unique<Private>();
    // The key is owned from here on, so the early return below frees it as well.
    key->key.reset(raw);
    netware::PublicKey publicKey{};
    size_t length = publicKey.size();
    if (EVP_PKEY_get_raw_public_key(raw, publicKey.data(), &length) <= 0 || length != publicKey.size()) {
        return std::nullopt;
    }
    return KeyPair(std::move(key), publicKey);
}

std::optional<SealKey> KeyPair::agree(const netware::PublicKey& peer, bool weAreServer, SealPurpose purpose) const {
    const char* info = purpose == SealPurpose::Login ? kInfo : kEndorsementInfo;
    Pkey peerKey(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peer.data(), peer.size()));
    if (!peerKey) return std::nullopt;
    PkeyContext derive(EVP_PKEY_CTX_new(private_->key.get(), nullptr));
    std::array<uint8_t, 32> shared{};
    size_t sharedLength = shared.size();
    if (!derive || EVP_PKEY_derive_init(derive.get()) <= 0 ||
        EVP_PKEY_derive_set_peer(derive.get(), peerKey.get()) <= 0 ||
        EVP_PKEY_derive(derive.get(), shared.data(), &sharedLength) <= 0 || sharedLength != shared.size()) {
        return std::nullopt;
    }
    // An all-zero agreement means the peer sent a point of small order.
    if (std::all_of(shared.begin(), shared.end(), [](uint8_t b) { return b == 0; })) return std::nullopt;

    // Salt: the client's public key, then the server's.
    std::array<uint8_t, 64> salt{};
    // Both ends must build the same salt, so the order goes by role and not by caller: the server
    // copies peer first and public_ second, the client public_ first and peer second. If both
    // passed the same weAreServer, their salts and keys would differ.
    const netware::PublicKey& client = weAreServer ? peer : public_;
    const netware::PublicKey& server = weAreServer ? public_ : peer;
    std::copy(client.begin(), client.end(), salt.begin());
    std::copy(server.begin(), server.end(), salt.begin() + 32);

    PkeyContext hkdf(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
    SealKey key{};
    size_t keyLength = key.size();
    bool derived = hkdf && EVP_PKEY_derive_init(hkdf.get()) > 0 &&
                   EVP_PKEY_CTX_set_hkdf_md(hkdf.get(), EVP_sha256()) > 0 &&
                   EVP_PKEY_CTX_set1_hkdf_salt(hkdf.get(), salt.data(), static_cast<int>(salt.size())) > 0 &&
                   EVP_PKEY_CTX_set1_hkdf_key(hkdf.get(), shared.data(), static_cast<int>(shared.size())) > 0 &&
                   EVP_PKEY_CTX_add1_hkdf_info(hkdf.get(), reinterpret_cast<const unsigned char*>(info),
                                               static_cast<int>(std::strlen(info))) > 0 &&
                   EVP_PKEY_derive(hkdf.get(), key.data(), &keyLength) > 0 && keyLength == key.size();
    std::fill(shared.begin(), shared.end(), 0);
    if (!derived) return std::nullopt;
    return key;
}

std::vector<uint8_t> Seal(const SealKey& key, SealDirection direction, std::span<const uint8_t> plain,
                          std::span<const uint8_t> bound) {
    CipherContext context(EVP_CIPHER_CTX_new());
    auto nonce = Nonce(direction);
    // A successful result holds at least the tag, so an empty vector can only mean failure.
    std::vector<uint8_t> sealed(plain.size() + kTagSize);
    int length = 0;
    int boundLength = 0;
    // Bound bytes go in with a null output, which makes them authenticated data, and must precede
    // the body. The tag exists only after the Final call and is written right behind the
    // ciphertext: for 20 plain bytes, at offset 20.
    if (!context ||
        EVP_EncryptInit_ex(context.get(), EVP_chacha20_poly1305(), nullptr, key.data(), nonce.data()) <= 0 ||
        (!bound.empty() &&
         EVP_EncryptUpdate(context.get(), nullptr, &boundLength, bound.data(), static_cast<int>(bound.size())) <= 0) ||
        EVP_EncryptUpdate(context.get(), sealed.data(), &length, plain.data(), static_cast<int>(plain.size())) <= 0 ||
        EVP_EncryptFinal_ex(context.get(), sealed.data() + length, &length) <= 0 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, kTagSize, sealed.data() + plain.size()) <= 0) {
        return {};
    }
    return sealed;
}

std::optional<std::vector<uint8_t>> Unseal(const SealKey& key, SealDirection direction, std::span<const uint8_t> sealed,
                                           std::span<const uint8_t> bound) {
    // Without this check the subtraction below would wrap around to a huge size.
    if (sealed.size() < kTagSize) return std::nullopt;
    size_t plainSize = sealed.size() - kTagSize;
    CipherContext context(EVP_CIPHER_CTX_new());
    auto nonce = Nonce(direction);
    std::vector<uint8_t> plain(plainSize);
    std::array<uint8_t, kTagSize> tag{};
    std::copy(sealed.begin() + static_cast<ptrdiff_t>(plainSize), sealed.end(), tag.begin());
    int length = 0;
    int boundLength = 0;
    // DecryptUpdate fills plain before anything is verified; only the Final call compares the tag,
    // which must be set by then. Until it succeeds, plain must not leave this function.
    if (!context ||
        EVP_DecryptInit_ex(context.get(), EVP_chacha20_poly1305(), nullptr, key.data(), nonce.data()) <= 0 ||
        (!bound.empty() &&
         EVP_DecryptUpdate(context.get(), nullptr, &boundLength, bound.data(), static_cast<int>(bound.size())) <= 0) ||
        EVP_DecryptUpdate(context.get(), plain.data(), &length, sealed.data(), static_cast<int>(plainSize)) <= 0 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_TAG, kTagSize, tag.data()) <= 0 ||
        EVP_DecryptFinal_ex(context.get(), plain.data() + length, &length) <= 0) {
        return std::nullopt;
    }
    return plain;
}

// Compares network and node but not the socket.
bool SealedBySender(const netware::Credentials& credentials, const ipx::IpxPacket& packet) {
    return std::equal(credentials.network.begin(), credentials.network.end(), packet.header.sourceNetwork) &&
           credentials.node == packet.sourceNode();
}

std::string KeyFingerprint(const netware::PublicKey& key) {
    std::array<uint8_t, 32> hash{};
    unsigned int length = 0;
    EVP_Digest(key.data(), key.size(), hash.data(), &length, EVP_sha256(), nullptr);
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < 8; ++i) {
        // Colons go before bytes 2, 4 and 6, giving 16 digits and 3 colons, 19 characters in all.
        // A byte's high digit comes first: 0x1a gives "1a".
        if (i > 0 && i % 2 == 0) text += ':';
        text += kDigits[hash[i] >> 4];
        text += kDigits[hash[i] & 15];
    }
    return text;
}

}  // namespace dw::fileserver

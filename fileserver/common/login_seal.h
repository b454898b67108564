// Keeps the password off the wire: a log-in request seals the name and password for the
// server's key of this run, and the server seals the new connection's session key for the
// client's one-time key. X25519 agreement, HKDF-SHA256, ChaCha20-Poly1305.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/ipx/ipx_wire.h"
#include "platform/netware/fileserver_protocol.h"

struct evp_pkey_st;

namespace dw::fileserver {

using SealKey = std::array<uint8_t, 32>;

class KeyPair {
public:
    static std::optional<KeyPair> Generate();
    KeyPair(KeyPair&&) noexcept;
    KeyPair& operator=(KeyPair&&) noexcept;
    ~KeyPair();

    // A pair from its 32-byte private key, as privateKey() gives it; nullopt when unusable.
    static std::optional<KeyPair> FromPrivateKey(const std::array<uint8_t, 32>& privateKey);
    std::optional<std::array<uint8_t, 32>> privateKey() const;

    const netware::PublicKey& publicKey() const { return public_; }
    // The key both sides derive for one log-in: from the agreement of this pair with the
    // peer's public key, bound to both public keys. nullopt for an unusable peer key.
    std::optional<SealKey> agree(const netware::PublicKey& peer, bool weAreServer) const {
        return agree(peer, weAreServer, SealPurpose::Login);
    }
    // The same for another use of the keys; each purpose derives a key of its own, so that one
    // agreement's keys never seal for two purposes.
    enum class SealPurpose { Login, KeyEndorsement };
    std::optional<SealKey> agree(const netware::PublicKey& peer, bool weAreServer, SealPurpose purpose) const;

private:
    struct Private;
    KeyPair(std::unique_ptr<Private> key, const netware::PublicKey& publicKey);
    static std::optional<KeyPair> FromKey(evp_pkey_st* key);  // takes ownership
    std::unique_ptr<Private> private_;
    netware::PublicKey public_{};
};

// Direction of a sealed body; each key seals one body in each direction.
enum class SealDirection : uint8_t { ToServer = 1, ToClient = 2 };

// `bound` is authenticated along with the body but not sealed (the log-in's challenge).
std::vector<uint8_t> Seal(const SealKey& key, SealDirection direction, std::span<const uint8_t> plain,
                          std::span<const uint8_t> bound = {});
// nullopt when the body was not sealed with this key, direction and bound bytes, or was changed.
std::optional<std::vector<uint8_t>> Unseal(const SealKey& key, SealDirection direction, std::span<const uint8_t> sealed,
                                           std::span<const uint8_t> bound = {});

// Whether sealed credentials name the datagram's sender (its network and node) as theirs. A
// log-in passed on by a relay names the workstation that sealed it, not the relay.
bool SealedBySender(const netware::Credentials& credentials, const ipx::IpxPacket& packet);

// A server key as people compare it: the first 8 bytes of the public key's SHA-256 in
// hexadecimal, in groups of four digits ("1a2b:3c4d:5e6f:7a8b"). Only a public key has one.
std::string KeyFingerprint(const netware::PublicKey& key);

}  // namespace dw::fileserver

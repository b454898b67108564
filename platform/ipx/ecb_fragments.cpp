/*
 * Turns an ECB's fragment list into native memory spans and copies packet bytes across them in
 * either direction. Resolve translates the far addresses once; scatter and gather then work on the
 * stored spans in descriptor order. The spans do not own the memory, so it must stay in place
 * while the object is in use.
 */
#include "platform/ipx/internal/ecb_fragments.h"

#include <algorithm>

#include "win16/kernel.h"

namespace dw::ipx {

std::optional<EcbFragments> EcbFragments::Resolve(const ECB& ecb) {
    constexpr WORD kMaxFragments = sizeof ecb.fragmentDescriptor / sizeof ecb.fragmentDescriptor[0];
    if (ecb.fragmentCount == 0 || ecb.fragmentCount > kMaxFragments) return std::nullopt;
    EcbFragments fragments;
    for (WORD i = 0; i < ecb.fragmentCount; ++i) {
        const ECBFragment& descriptor = ecb.fragmentDescriptor[i];
        // Skipped before the address is looked at, so an empty fragment may carry any address.
        if (descriptor.size == 0) continue;
        auto* memory = static_cast<uint8_t*>(FarPointer(descriptor.address));
        if (!memory) return std::nullopt;
        fragments.pieces_.emplace_back(memory, descriptor.size);
        fragments.capacity_ += descriptor.size;
    }
    return fragments;
}

bool EcbFragments::scatter(std::span<const uint8_t> bytes) const {
    for (std::span<uint8_t> piece : pieces_) {
        // With pieces of 30 and 100 bytes, an input of 50 fills the first and puts 20 into the
        // second.
        size_t count = std::min(piece.size(), bytes.size());
        std::copy_n(bytes.begin(), count, piece.begin());
        bytes = bytes.subspan(count);
        if (bytes.empty()) return true;
    }
    // Reached when the pieces run out; an empty input still counts as fitting when there are none.
    return bytes.empty();
}

std::vector<uint8_t> EcbFragments::gather() const {
    std::vector<uint8_t> bytes;
    bytes.reserve(capacity_);
    for (std::span<uint8_t> piece : pieces_) bytes.insert(bytes.end(), piece.begin(), piece.end());
    return bytes;
}

}  // namespace dw::ipx

// The memory an ECB's fragment list names, resolved from far addresses into native memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "nwipxspx.h"

namespace dw::ipx {

class EcbFragments {
public:
    // Resolves the fragment list of ecb; nullopt when the count is not 1 to 5 or a fragment
    // of nonzero size has an address that names no memory.
    static std::optional<EcbFragments> Resolve(const ECB& ecb);

    size_t capacity() const { return capacity_; }

    // Copies bytes into the fragments back to back; returns false when they did not all fit
    // (the part that fits is copied).
    bool scatter(std::span<const uint8_t> bytes) const;
    // The fragments' bytes back to back.
    std::vector<uint8_t> gather() const;

private:
    std::vector<std::span<uint8_t>> pieces_;
    size_t capacity_ = 0;
};

}  // namespace dw::ipx

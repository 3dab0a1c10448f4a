// Little-endian numbers inside the byte headers FiveM's files carry (DLL images, rpf archives).
#pragma once

#include <cstddef>
#include <cstdint>

namespace fivem {

inline std::uint16_t read_u16_le(const char* bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

inline std::uint32_t read_u32_le(const char* bytes, std::size_t at) {
    return static_cast<std::uint32_t>(read_u16_le(bytes, at)) |
           (static_cast<std::uint32_t>(read_u16_le(bytes, at + 2)) << 16);
}

}  // namespace fivem

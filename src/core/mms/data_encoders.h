#pragma once

#include "core/mms/served_model.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sw::mms {

// MMS Data encodings of leaf values, written as servers of this field write them.
Bytes booleanData(bool value);
Bytes integerData(std::int64_t value);
// An 8-bit unsigned goes in one octet (255 as ff); wider ones as BER unsigned integers.
Bytes unsignedData(std::uint64_t value, std::int32_t bits = 32);
Bytes float32Data(float value);
Bytes float64Data(double value);
Bytes bitStringData(std::uint64_t bits, std::size_t count); // bit 0 is the first (leftmost)
Bytes octetStringData(ByteView octets);
Bytes visibleStringData(std::string_view text);
Bytes mmsStringData(std::string_view text);
Bytes utcTimeData(std::uint32_t seconds, std::uint32_t fraction = 0, std::uint8_t quality = 0x0A);
Bytes binaryTimeData(bool withDate);
// The neutral value of a leaf of the node's type and size: false, zero, all bits clear, empty text.
Bytes neutralData(const ServedNode& node);

} // namespace sw::mms

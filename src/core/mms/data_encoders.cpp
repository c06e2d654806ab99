#include "core/mms/data_encoders.h"

#include "core/mms/ber.h"

#include <algorithm>
#include <bit>

namespace sw::mms {

Bytes booleanData(bool value) {
    return {0x83, 0x01, static_cast<std::uint8_t>(value ? 0x01 : 0x00)};
}

Bytes integerData(std::int64_t value) {
    BerWriter out;
    out.integer(context(5), value);
    return out.take();
}

Bytes unsignedData(std::uint64_t value, std::int32_t bits) {
    if (bits == 8 && value <= 0xFF) {
        return {0x86, 0x01, static_cast<std::uint8_t>(value)};
    }
    BerWriter out;
    out.unsignedInteger(context(6), value);
    return out.take();
}

Bytes float32Data(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return {0x87,
            0x05,
            0x08,
            static_cast<std::uint8_t>(bits >> 24),
            static_cast<std::uint8_t>(bits >> 16),
            static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits)};
}

Bytes float64Data(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    Bytes out{0x87, 0x09, 0x0B};
    for (int shift = 56; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
    return out;
}

Bytes bitStringData(std::uint64_t bits, std::size_t count) {
    std::uint8_t packed[8] = {};
    count = std::min<std::size_t>(count, 64);
    for (std::size_t i = 0; i < count; ++i) {
        if ((bits >> i & 1) != 0) {
            packed[i / 8] = static_cast<std::uint8_t>(packed[i / 8] | (0x80u >> (i % 8)));
        }
    }
    BerWriter out;
    out.bitString(context(4), packed, count);
    return out.take();
}

Bytes octetStringData(ByteView octets) {
    BerWriter out;
    out.primitive(context(9), octets);
    return out.take();
}

Bytes visibleStringData(std::string_view text) {
    BerWriter out;
    out.text(context(10), text);
    return out.take();
}

Bytes mmsStringData(std::string_view text) {
    BerWriter out;
    out.text(context(16), text);
    return out.take();
}

Bytes utcTimeData(std::uint32_t seconds, std::uint32_t fraction, std::uint8_t quality) {
    return {0x91,
            0x08,
            static_cast<std::uint8_t>(seconds >> 24),
            static_cast<std::uint8_t>(seconds >> 16),
            static_cast<std::uint8_t>(seconds >> 8),
            static_cast<std::uint8_t>(seconds),
            static_cast<std::uint8_t>(fraction >> 16),
            static_cast<std::uint8_t>(fraction >> 8),
            static_cast<std::uint8_t>(fraction),
            quality};
}

Bytes binaryTimeData(bool withDate) {
    Bytes out{0x8C, static_cast<std::uint8_t>(withDate ? 6 : 4)};
    out.resize(out.size() + out[1], 0);
    return out;
}

Bytes neutralData(const ServedNode& node) {
    const auto size = static_cast<std::size_t>(node.size < 0 ? 0 : node.size);
    switch (node.type) {
    case DataType::Boolean:
        return booleanData(false);
    case DataType::BitString:
        return bitStringData(0, size);
    case DataType::Integer:
        return integerData(0);
    case DataType::Unsigned:
        return unsignedData(0, node.size);
    case DataType::FloatingPoint:
        return node.size == 64 ? float64Data(0.0) : float32Data(0.0F);
    case DataType::OctetString:
        return octetStringData(Bytes(size, 0));
    case DataType::VisibleString:
        return visibleStringData({});
    case DataType::MmsString:
        return mmsStringData({});
    case DataType::UtcTime:
        return utcTimeData(0);
    case DataType::BinaryTime:
        return binaryTimeData(node.size == 6);
    default:
        return booleanData(false);
    }
}

} // namespace sw::mms

#pragma once

#include "core/mms/mms_pdu.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The basic types of IEC 61850 data attributes: what an SCL file and the access list call them, how a
// server sends them over MMS, and the values they hold. One table for the whole program: the access
// list's choices, the live check's expectations, the simulation's served types and the image all read
// it. The image stores a row's type as its name, so the name is all the converter sees of it.
namespace sw::iec61850 {

// A component of a basic type that servers send as a structure.
struct TypeComponent {
    std::string_view name;
    std::string_view basicType; // a name of the table
};

struct BasicType {
    std::string_view name; // as the SCL and the access list write it: "INT8U"
    mms::DataType mmsType = mms::DataType::Unknown;
    // Bits of an integer, unsigned or bit string; 32 or 64 for a floating point number; octets of an
    // octet string of fixed size, or (negative) at most that many octets of an octet or text string;
    // 6 for a binary time with its date; 0 where the type has no size.
    std::int32_t size = 0;
    // The values an integer type holds where they are narrower than the 64 bits a value is read in.
    bool ranged = false;
    std::int64_t low = 0;
    std::uint64_t high = 0;
    // The components of a type servers send as a structure of known shape (PhyComAddr); empty for
    // "Struct", whose components the SCL gives.
    std::span<const TypeComponent> components = {};
};

namespace detail {
inline constexpr TypeComponent kPhyComAddr[] = {
    {"Addr", "Octet6"}, {"PRIORITY", "INT8U"}, {"VID", "INT16U"}, {"APPID", "INT16U"}};

constexpr BasicType integer(std::string_view name, std::int32_t bits, std::int64_t low, std::uint64_t high) {
    return {name, mms::DataType::Integer, bits, true, low, high};
}
constexpr BasicType unsignedInteger(std::string_view name, std::int32_t bits, std::uint64_t high) {
    return {name, mms::DataType::Unsigned, bits, true, 0, high};
}
constexpr BasicType of(std::string_view name, mms::DataType type, std::int32_t size) {
    return {name, type, size};
}
} // namespace detail

// Every basic type an SCL file can name (IEC 61850-6, editions 1 to 2.1), in the order the access list
// offers them.
inline constexpr BasicType kBasicTypes[] = {
    detail::of("BOOLEAN", mms::DataType::Boolean, 0),
    detail::integer("INT8", 8, -128, 127),
    detail::integer("INT16", 16, -32768, 32767),
    detail::integer("INT24", 24, -8388608, 8388607),
    detail::integer("INT32", 32, -2147483648LL, 2147483647ULL),
    detail::of("INT64", mms::DataType::Integer, 64),
    detail::of("INT128", mms::DataType::Integer, 64), // read, as servers send it, in 64 bits
    detail::unsignedInteger("INT8U", 8, 255),
    detail::unsignedInteger("INT16U", 16, 65535),
    detail::unsignedInteger("INT24U", 24, 16777215),
    detail::unsignedInteger("INT32U", 32, 4294967295ULL),
    detail::of("INT64U", mms::DataType::Unsigned, 64),
    detail::of("FLOAT32", mms::DataType::FloatingPoint, 32),
    detail::of("FLOAT64", mms::DataType::FloatingPoint, 64),
    detail::of("Enum", mms::DataType::Integer, 8),
    detail::of("Dbpos", mms::DataType::BitString, 2),
    detail::of("Tcmd", mms::DataType::BitString, 2),
    detail::of("Quality", mms::DataType::BitString, 13),
    detail::of("Timestamp", mms::DataType::UtcTime, 0),
    detail::of("VisString32", mms::DataType::VisibleString, -32),
    detail::of("VisString64", mms::DataType::VisibleString, -64),
    detail::of("VisString65", mms::DataType::VisibleString, -65),
    detail::of("VisString129", mms::DataType::VisibleString, -129),
    detail::of("VisString255", mms::DataType::VisibleString, -255),
    detail::of("Octet6", mms::DataType::OctetString, 6),
    detail::of("Octet16", mms::DataType::OctetString, 16),
    detail::of("Octet64", mms::DataType::OctetString, -64),
    detail::of("Unicode255", mms::DataType::MmsString, -255),
    detail::of("Struct", mms::DataType::Structure, 0),
    detail::of("EntryTime", mms::DataType::BinaryTime, 6),
    detail::of("Check", mms::DataType::BitString, 2),
    detail::of("ObjRef", mms::DataType::VisibleString, -129),
    detail::of("Currency", mms::DataType::VisibleString, -3),
    {"PhyComAddr", mms::DataType::Structure, 0, false, 0, 0, detail::kPhyComAddr},
    detail::of("TrgOps", mms::DataType::BitString, 6),
    detail::of("OptFlds", mms::DataType::BitString, 10),
    detail::of("SvOptFlds", mms::DataType::BitString, 5),
    detail::of("LogOptFlds", mms::DataType::BitString, 1), // reason-for-inclusion alone
    detail::of("EntryID", mms::DataType::OctetString, 8),
    detail::of("OctetString64", mms::DataType::OctetString, -64),
};

// The names of the table, in its order.
inline constexpr auto kBasicTypeNames = [] {
    std::array<std::string_view, std::size(kBasicTypes)> names{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = kBasicTypes[i].name;
    }
    return names;
}();

// The table's entry of that name, or null.
const BasicType* findBasicType(std::string_view name);

// A type an SCL file names: the table's entry, or for a name of a string family outside the table
// ("VisString100", "Unicode80", "Octet12") the family's type of that size; nothing for other names.
std::optional<BasicType> sclBasicType(std::string_view name);

// Whether an integer value lies outside the values of the type (only ranged types have such values).
bool outsideRange(const BasicType& type, std::int64_t value);
bool outsideRange(const BasicType& type, std::uint64_t value);

} // namespace sw::iec61850

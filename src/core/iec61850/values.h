#pragma once

#include "core/mms/ber.h"
#include "core/mms/mms_pdu.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Values of MMS Data as IEC 61850 servers send them, typed: decoded once from the received bytes,
// compared by value, and shown to people through one formatter.
namespace sw::iec61850 {

struct Value {
    mms::DataType type = mms::DataType::Unknown;
    bool boolean = false;              // Boolean
    std::int64_t integer = 0;          // Integer
    std::uint64_t unsignedInteger = 0; // Unsigned
    double number = 0;                 // FloatingPoint
    bool single = false;               // FloatingPoint sent in 32 bits
    std::size_t bitCount = 0;          // BitString
    // A bit string's bits from the first (most significant first); the octets of an octet string or a
    // string; a time's and any other primitive type's content as sent.
    mms::Bytes octets;
    std::vector<Value> components; // a structure's components, an array's elements

    bool bit(std::size_t index) const {
        return index < bitCount && (octets[index / 8] & (0x80u >> (index % 8))) != 0;
    }
    friend bool operator==(const Value&, const Value&) = default;
};

// One MMS Data element as a value; throws mms::ProtocolError naming the byte where the element is not
// Data of its type (an integer of more than 64 bits, a time of the wrong length, ...).
Value decodeValue(const mms::BerElement& element);
// The value of one whole encoded Data element.
Value decodeValue(mms::ByteView encoding);

// One line for people: nested values show as "{a,b}" (structure) and "[a,b]" (array), strings in quotes,
// times as "2038-01-19T03:14:08.500Z", and a value too long for one line ends in an ellipsis (U+2026)
// where it was cut.
std::string formatValue(const Value& value);

} // namespace sw::iec61850

#include "core/iec61850/values.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace sw::iec61850 {

namespace {

using mms::BerElement;
using mms::BerReader;
using mms::ByteView;
using mms::DataType;

// A value's text is for one line of output. Strings up to the longest an IEC 61850 type holds show whole;
// anything longer, and structures, arrays, bit and octet strings beyond the line's length, end in the
// cut mark, so that a reader never takes a cut value for the server's.
constexpr std::size_t kMaxValueText = 200;
constexpr std::size_t kMaxStringCharacters = 255;
constexpr std::string_view kCutMark = "\xE2\x80\xA6"; // U+2026, the ellipsis as one character

[[noreturn]] void fail(std::size_t offset, const std::string& what) {
    throw mms::ProtocolError("Malformed message received: " + what + " (at byte " + std::to_string(offset) +
                             ").");
}

// Cuts `text` to at most `size` octets without splitting a UTF-8 sequence, and marks that something was
// left out.
void cutText(std::string& text, std::size_t size) {
    if (text.size() > size) {
        while (size > 0 && (static_cast<std::uint8_t>(text[size]) & 0xC0) == 0x80) {
            --size;
        }
        text.resize(size);
    }
    text += kCutMark;
}

// The string in quotes with quotes, backslashes and control characters escaped; characters (UTF-8 lead
// octets) beyond kMaxStringCharacters are left out and the cut marked after the closing quote.
void appendEscaped(std::string& out, const mms::Bytes& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t characters = 0;
    std::size_t i = 0;
    for (; i < bytes.size(); ++i) {
        const std::uint8_t c = bytes[i];
        if ((c & 0xC0) != 0x80 && characters++ == kMaxStringCharacters) {
            break;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
    if (i < bytes.size()) {
        out += kCutMark;
    }
}

std::string hex(const mms::Bytes& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : bytes) {
        if (out.size() >= kMaxValueText) {
            out += kCutMark;
            break;
        }
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

std::string dateTimeText(std::int64_t seconds, std::int64_t milliseconds) {
    using namespace std::chrono;
    const sys_days day{days{seconds / 86400}};
    const year_month_day date{day};
    const std::int64_t inDay = seconds % 86400;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<long long>(inDay / 3600),
                  static_cast<long long>(inDay / 60 % 60), static_cast<long long>(inDay % 60),
                  static_cast<long long>(milliseconds));
    return text;
}

void decodeFloat(const BerElement& element, Value& value) {
    mms::requirePrimitive(element, "a floating-point value");
    const ByteView c = element.content;
    if (c.size() == 5 && c[0] == 8) {
        std::uint32_t bits = 0;
        for (std::size_t i = 1; i < 5; ++i) {
            bits = bits << 8 | c[i];
        }
        float single = 0;
        std::memcpy(&single, &bits, sizeof single);
        value.number = single;
        value.single = true;
        return;
    }
    if (c.size() == 9 && c[0] == 11) {
        std::uint64_t bits = 0;
        for (std::size_t i = 1; i < 9; ++i) {
            bits = bits << 8 | c[i];
        }
        std::memcpy(&value.number, &bits, sizeof value.number);
        return;
    }
    fail(element.offset,
         "a floating-point value of " + std::to_string(c.size()) + " octets and exponent width " +
             (c.empty() ? std::string("none") : std::to_string(c[0])) + " is not single or double");
}

std::string numberText(const Value& value) {
    char text[32];
    const auto end = value.single
                         ? std::to_chars(text, text + sizeof text, static_cast<float>(value.number)).ptr
                         : std::to_chars(text, text + sizeof text, value.number).ptr;
    return std::string(text, end);
}

std::string utcTimeText(const mms::Bytes& c) {
    const std::int64_t seconds = std::int64_t{c[0]} << 24 | c[1] << 16 | c[2] << 8 | c[3];
    // Servers keep milliseconds and write the fraction of 2^24 cut down, so only the nearest
    // millisecond gives back the stored value (.999 arrives as 0.998999953).
    const std::int64_t fraction = c[4] << 16 | c[5] << 8 | c[6];
    const std::int64_t milliseconds = (fraction * 1000 + (std::int64_t{1} << 23)) >> 24;
    return milliseconds == 1000 ? dateTimeText(seconds + 1, 0) : dateTimeText(seconds, milliseconds);
}

std::string binaryTimeText(const mms::Bytes& c) {
    const std::int64_t milliseconds = std::int64_t{c[0]} << 24 | c[1] << 16 | c[2] << 8 | c[3];
    // Days count from 1984-01-01, which is 5113 days after 1970-01-01.
    const std::int64_t day = c.size() == 6 ? 5113 + (c[4] << 8 | c[5]) : 0;
    return dateTimeText(day * 86400 + milliseconds / 1000 % 86400, milliseconds % 1000);
}

void copyContent(const BerElement& element, Value& value) {
    value.octets.assign(element.content.begin(), element.content.end());
}

} // namespace

Value decodeValue(const BerElement& element) {
    Value value;
    if (element.tag.tagClass != mms::TagClass::Context || element.tag.number < 1 || element.tag.number > 17) {
        fail(element.offset, "MMS data was expected, not " + mms::describeTag(element.tag));
    }
    value.type = static_cast<DataType>(element.tag.number);
    switch (value.type) {
    case DataType::Array:
    case DataType::Structure: {
        BerReader members = BerReader::inside(element);
        while (!members.atEnd()) {
            value.components.push_back(decodeValue(members.next()));
        }
        break;
    }
    case DataType::Boolean:
        value.boolean = mms::decodeBoolean(element);
        break;
    case DataType::BitString: {
        mms::BitString bits = mms::decodeBitString(element);
        value.bitCount = bits.bitCount;
        value.octets = std::move(bits.bits);
        break;
    }
    case DataType::Integer:
        value.integer = mms::decodeInteger(element);
        break;
    case DataType::Unsigned:
        value.unsignedInteger = mms::decodeUnsignedData(element);
        break;
    case DataType::FloatingPoint:
        decodeFloat(element, value);
        break;
    case DataType::VisibleString:
    case DataType::MmsString:
        mms::requirePrimitive(element, "a string");
        copyContent(element, value);
        break;
    case DataType::UtcTime:
        mms::requirePrimitive(element, "a UTC time");
        if (element.content.size() != 8) {
            fail(element.offset,
                 "a UTC time must have 8 octets, not " + std::to_string(element.content.size()));
        }
        copyContent(element, value);
        break;
    case DataType::BinaryTime:
        mms::requirePrimitive(element, "a binary time");
        if (element.content.size() != 4 && element.content.size() != 6) {
            fail(element.offset,
                 "a binary time must have 4 or 6 octets, not " + std::to_string(element.content.size()));
        }
        copyContent(element, value);
        break;
    default:
        mms::requirePrimitive(element, "a value");
        copyContent(element, value);
        break;
    }
    return value;
}

Value decodeValue(mms::ByteView encoding) {
    BerReader reader(encoding);
    const Value value = decodeValue(reader.next());
    if (!reader.atEnd()) {
        fail(reader.offset(), "bytes follow a value");
    }
    return value;
}

std::string formatValue(const Value& value) {
    switch (value.type) {
    case DataType::Array:
    case DataType::Structure: {
        std::string text = value.type == DataType::Array ? "[" : "{";
        bool cut = false;
        for (std::size_t i = 0; i < value.components.size(); ++i) {
            if (text.size() < kMaxValueText) {
                if (i != 0) {
                    text += ',';
                }
                text += formatValue(value.components[i]);
            } else {
                cut = true;
            }
        }
        if (cut || text.size() > kMaxValueText) {
            cutText(text, kMaxValueText);
            return text;
        }
        return text + (value.type == DataType::Array ? "]" : "}");
    }
    case DataType::Boolean:
        return value.boolean ? "true" : "false";
    case DataType::BitString: {
        std::string text;
        for (std::size_t i = 0; i < value.bitCount && i < kMaxValueText; ++i) {
            text += value.bit(i) ? '1' : '0';
        }
        if (value.bitCount > kMaxValueText) {
            text += kCutMark;
        }
        return text;
    }
    case DataType::Integer:
        return std::to_string(value.integer);
    case DataType::Unsigned:
        return std::to_string(value.unsignedInteger);
    case DataType::FloatingPoint:
        return numberText(value);
    case DataType::VisibleString:
    case DataType::MmsString: {
        std::string text;
        appendEscaped(text, value.octets);
        return text;
    }
    case DataType::UtcTime:
        return utcTimeText(value.octets);
    case DataType::BinaryTime:
        return binaryTimeText(value.octets);
    default:
        return hex(value.octets);
    }
}

} // namespace sw::iec61850

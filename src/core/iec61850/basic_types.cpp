#include "core/iec61850/basic_types.h"

#include <algorithm>
#include <unordered_map>

namespace sw::iec61850 {

const BasicType* findBasicType(std::string_view name) {
    // Looked up for every row of a list: by name, through an index made once.
    static const std::unordered_map<std::string_view, const BasicType*> kByName = [] {
        std::unordered_map<std::string_view, const BasicType*> index;
        for (const BasicType& type : kBasicTypes) {
            index.emplace(type.name, &type);
        }
        return index;
    }();
    const auto found = kByName.find(name);
    return found == kByName.end() ? nullptr : found->second;
}

std::optional<BasicType> sclBasicType(std::string_view name) {
    if (const BasicType* known = findBasicType(name)) {
        return *known;
    }
    struct Family {
        std::string_view prefix;
        mms::DataType type;
    };
    static constexpr Family kFamilies[] = {{"VisString", mms::DataType::VisibleString},
                                           {"Unicode", mms::DataType::MmsString},
                                           {"Octet", mms::DataType::OctetString}};
    for (const Family& family : kFamilies) {
        if (!name.starts_with(family.prefix)) {
            continue;
        }
        std::int32_t size = 0;
        for (const char c : name.substr(family.prefix.size())) {
            size = c >= '0' && c <= '9' && size < 100000 ? size * 10 + (c - '0') : size;
        }
        BasicType type;
        type.name = name;
        type.mmsType = family.type;
        type.size = -std::max(size, 1);
        return type;
    }
    return std::nullopt;
}

bool outsideRange(const BasicType& type, std::int64_t value) {
    return type.ranged && (value < type.low || (value >= 0 && static_cast<std::uint64_t>(value) > type.high));
}

bool outsideRange(const BasicType& type, std::uint64_t value) {
    return type.ranged && value > type.high;
}

} // namespace sw::iec61850

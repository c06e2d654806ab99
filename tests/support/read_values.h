#pragma once

#include "core/iec61850/values.h"
#include "core/mms/mms_pdu.h"

#include <string>

namespace sw::test {

// A read result's value as the program shows it; empty where none was read.
inline std::string valueText(const mms::AccessResult& result) {
    return result.data ? iec61850::formatValue(iec61850::decodeValue(*result.data)) : std::string();
}

// A read result's MMS type; Unknown where no value was read.
inline mms::DataType valueType(const mms::AccessResult& result) {
    return result.data ? iec61850::decodeValue(*result.data).type : mms::DataType::Unknown;
}

} // namespace sw::test

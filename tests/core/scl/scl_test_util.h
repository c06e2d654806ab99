#pragma once

#include "core/scl/scl_model.h"

#include <string>

namespace sw::test {

inline std::string fixture(const std::string& name) {
    return std::string(SW_FIXTURES_DIR) + "/scl/" + name;
}

// Everything the model holds, one line per object, so two loads can be compared whole.
inline void dumpAttribute(const SclDataAttribute& attribute, std::string& out) {
    out += "DA " + attribute.name() + " " + attribute.functionalConstraint() + " " + attribute.basicType() +
           " " + attribute.reference() + "\n";
    for (const auto& sub : attribute.dataAttributes()) {
        dumpAttribute(*sub, out);
    }
    out += "end\n";
}

inline void dumpObject(const SclDataObject& object, std::string& out) {
    out += "DO " + object.name() + "\n";
    for (const auto& sub : object.dataObjects()) {
        dumpObject(*sub, out);
    }
    for (const auto& attribute : object.dataAttributes()) {
        dumpAttribute(*attribute, out);
    }
    out += "end\n";
}

inline std::string dump(const SclIed& device) {
    std::string out = "IED " + device.name() + "\n";
    for (const auto& ld : device.logicalDevices()) {
        out += "LD " + ld->name() + "\n";
        for (const auto& ln : ld->logicalNodes()) {
            out +=
                "LN " + ln->prefix() + "|" + ln->lnClass() + "|" + ln->instance() + "|" + ln->lnType() + "\n";
            for (const auto& object : ln->dataObjects()) {
                dumpObject(*object, out);
            }
            for (const auto& dataSet : ln->dataSets()) {
                out +=
                    "DS " + dataSet->name() + " " + dataSet->reference() + " " + dataSet->gooseName() + "\n";
                for (std::size_t k = 0; k < dataSet->dataAttributes().size(); ++k) {
                    out += "member " + dataSet->memberReference(k) + "\n";
                }
            }
        }
    }
    return out;
}

} // namespace sw::test

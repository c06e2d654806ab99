#pragma once

#include "core/mms/mms_pdu.h"

#include <optional>
#include <string>
#include <string_view>

// IEC 61850 object references and the MMS names IEC 61850-8-1 maps them onto, both ways: a logical
// device is a domain, everything below it an item whose parts are joined by '$' with the functional
// constraint after the logical node; array elements and the components below them are alternate access.
namespace sw::iec61850 {

// "IED1LD0/GGIO1.Ind1.stVal" with fc "ST" -> domain "IED1LD0", item "GGIO1$ST$Ind1$stVal". Nothing when
// the reference has no logical device, no logical node, or the fc is empty.
std::optional<mms::ObjectName> variableName(std::string_view reference, std::string_view fc);
// "IED1LD0/LLN0.DataSet1" -> domain "IED1LD0", item "LLN0$DataSet1".
std::optional<mms::ObjectName> dataSetName(std::string_view reference);
// The GOOSE control block `gooseName` of the logical device of a data set's reference, in LLN0.
std::optional<mms::ObjectName> gooseControlName(std::string_view dataSetReference,
                                                std::string_view gooseName);
// A reference with array elements ("LD/LN.DO.DA(2).x") and its fc as a list member: the variable up to
// the first element, the rest as alternate access. Nothing when it names no variable.
std::optional<mms::ListMember> listMember(std::string_view reference, std::string_view fc);
// A list member as its reference: "LD/GGIO1$ST$Ind1$stVal" -> "LD/GGIO1.Ind1.stVal" (the fc, the second
// part of the item, dropped), followed by the part its alternate access selects:
// "LD/MHAI1$MX$HA$phsAHar" with element 9, component cVal -> "LD/MHAI1.HA.phsAHar(9).cVal".
std::string memberReference(const mms::ListMember& member);

} // namespace sw::iec61850

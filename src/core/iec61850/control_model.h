#pragma once

#include "core/mms/mms_server.h"

// The control services IEC 61850-8-1 maps onto MMS Read and Write, served for a control object's
// attributes (fc CO) under its control model (fc CF ctlModel): direct and select-before-operate with
// normal security; status-only and enhanced security are refused. A read of SBO selects and answers the
// control object's name, or an empty string when the object cannot be selected; a write of Oper
// operates (stVal follows ctlVal, a double point from a boolean), a write of Cancel ends the caller's
// selection. Other writes of a control's attributes are refused with object-access-denied.
namespace sw::iec61850 {

// Values of ctlModel.
enum class ControlModel : std::int64_t {
    StatusOnly = 0,
    DirectNormal = 1,
    SelectNormal = 2,
    DirectEnhanced = 3,
    SelectEnhanced = 4,
};

// How long a selection waits for its operate when the model gives no sboTimeout.
inline constexpr std::chrono::milliseconds kDefaultSelectTimeout{30'000};

// Makes the server serve the control services over its model; each server keeps its own selections.
void serveControls(mms::MmsServer& server);

} // namespace sw::iec61850

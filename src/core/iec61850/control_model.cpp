#include "core/iec61850/control_model.h"

#include "core/mms/data_encoders.h"

#include <map>
#include <memory>
#include <string>

namespace sw::iec61850 {

namespace {

using mms::BerElement;
using mms::BerReader;
using mms::Bytes;
using mms::DataType;
using mms::ListMember;
using mms::ObjectName;
using mms::ServedNode;
using mms::VariableRequest;
using mms::WriteDecision;

// A control object's attribute as the read or write of a variable names it: "CSWI1$CO$Pos$Oper" in
// "LD" -> node "CSWI1", object "Pos" (sub-objects joined by '$'), attribute "Oper".
struct ControlTarget {
    std::string domain;
    std::string node;
    std::string object;
    std::string attribute;
    bool whole = true; // no alternate access into the attribute

    std::string key() const { return domain + "/" + node + "$CO$" + object; }
    ObjectName sibling(std::string_view fc, std::string_view attributeName) const {
        return {domain, node + "$" + std::string(fc) + "$" + object + "$" + std::string(attributeName)};
    }
};

std::optional<ControlTarget> controlTarget(const ListMember& member) {
    const std::string& item = member.name.item;
    const std::size_t first = item.find('$');
    if (first == std::string::npos || item.compare(first, 3, "$CO") != 0 ||
        (item.size() > first + 3 && item[first + 3] != '$')) {
        return std::nullopt;
    }
    ControlTarget target;
    target.domain = member.name.domain;
    target.node = item.substr(0, first);
    target.whole = member.access.empty();
    const std::size_t last = item.rfind('$');
    if (last > first + 3) {
        target.object = item.substr(first + 4, last - first - 4);
        target.attribute = item.substr(last + 1);
    }
    return target;
}

std::optional<ControlModel> controlModelOf(mms::ServedModel& model, const ControlTarget& target) {
    const std::optional<std::int64_t> value = mms::leafInteger(model.find(target.sibling("CF", "ctlModel")));
    if (!value || *value < 0 || *value > static_cast<std::int64_t>(ControlModel::SelectEnhanced)) {
        return std::nullopt;
    }
    return static_cast<ControlModel>(*value);
}

class Controls {
public:
    std::optional<Bytes> read(const VariableRequest& request) {
        const std::optional<ControlTarget> target = controlTarget(request.member);
        if (!target || !target->whole || target->attribute != "SBO") {
            return std::nullopt;
        }
        const std::string key = target->key();
        const auto held = m_selections.find(key);
        // A selected control refuses another select, even from the association holding it, as servers do.
        const bool free = held == m_selections.end() || held->second.until <= request.now;
        if (!free || controlModelOf(request.model, *target) != ControlModel::SelectNormal) {
            return mms::visibleStringData("");
        }
        const std::optional<std::int64_t> timeout =
            mms::leafInteger(request.model.find(target->sibling("CF", "sboTimeout")));
        m_selections[key] = {request.association,
                             request.now + (timeout && *timeout > 0 ? std::chrono::milliseconds(*timeout)
                                                                    : kDefaultSelectTimeout)};
        return mms::visibleStringData(key);
    }

    WriteDecision write(const VariableRequest& request, const BerElement& data) {
        const std::optional<ControlTarget> target = controlTarget(request.member);
        if (!target) {
            return {};
        }
        constexpr WriteDecision kRefused{WriteDecision::Kind::Refused, mms::kDataObjectAccessDenied};
        if (!target->whole || (target->attribute != "Oper" && target->attribute != "Cancel") ||
            !data.tag.constructed) {
            return kRefused;
        }
        const std::string key = target->key();
        const auto held = m_selections.find(key);
        const bool selected = held != m_selections.end() && held->second.association == request.association &&
                              held->second.until > request.now;
        if (held != m_selections.end() && held->second.until <= request.now) {
            m_selections.erase(held); // expired
        }
        if (target->attribute == "Cancel") {
            if (!selected) {
                return kRefused;
            }
            m_selections.erase(key);
            return {WriteDecision::Kind::Done};
        }
        const std::optional<ControlModel> model = controlModelOf(request.model, *target);
        if (model != ControlModel::DirectNormal && !(model == ControlModel::SelectNormal && selected)) {
            return kRefused;
        }
        m_selections.erase(key); // an operate ends the selection
        operate(request.model, *target, data);
        return {WriteDecision::Kind::Done};
    }

private:
    // The status follows the operate's ctlVal, the first field of Oper.
    static void operate(mms::ServedModel& model, const ControlTarget& target, const BerElement& oper) {
        ServedNode* status = model.find(target.sibling("ST", "stVal"));
        if (status == nullptr) {
            return;
        }
        BerReader fields = BerReader::inside(oper);
        const BerElement control = fields.next();
        if (status->type == DataType::BitString && status->size == 2 && control.tag == mms::context(3) &&
            control.content.size() == 1) {
            status->value = mms::bitStringData(control.content[0] != 0 ? 1 : 2, 2); // on "10", off "01"
        } else if (mms::fitsNode(*status, control)) {
            mms::storeValue(*status, control);
        }
        if (ServedNode* time = model.find(target.sibling("ST", "t"));
            time != nullptr && time->type == DataType::UtcTime) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                std::chrono::system_clock::now().time_since_epoch());
            time->value = mms::utcTimeData(static_cast<std::uint32_t>(seconds.count()));
        }
    }

    struct Selection {
        std::uint64_t association = 0;
        std::chrono::milliseconds until{0};
    };
    std::map<std::string, Selection> m_selections; // by control object, "LD/CSWI1$CO$Pos"
};

} // namespace

void serveControls(mms::MmsServer& server) {
    auto controls = std::make_shared<Controls>();
    server.setHooks({[controls](const VariableRequest& request) { return controls->read(request); },
                     [controls](const VariableRequest& request, const BerElement& data) {
                         return controls->write(request, data);
                     }});
}

} // namespace sw::iec61850

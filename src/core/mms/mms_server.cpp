#include "core/mms/mms_server.h"

#include "core/mms/data_encoders.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace sw::mms {

namespace {

// Service error classes and codes, and data access errors.
constexpr std::uint32_t kErrorClassResource = 3;
constexpr std::uint32_t kErrorClassAccess = 7;
constexpr std::int64_t kAccessObjectNonExistent = 2;

// Reject reasons: of a confirmed request ([1]) and of a PDU that cannot be read at all ([5]).
constexpr std::uint32_t kRejectConfirmedRequest = 1;
constexpr std::uint32_t kRejectPdu = 5;
constexpr std::int64_t kUnrecognizedService = 1;
constexpr std::int64_t kInvalidArgument = 4;
constexpr std::int64_t kInvalidPdu = 1;

// A request the server refuses as a whole: rejected, or answered with a service error.
struct Refusal {
    bool reject = true;
    std::uint32_t errorClass = 0;
    std::int64_t code = 0;
};

Bytes reject(std::optional<std::uint32_t> invokeId, std::uint32_t reasonTag, std::int64_t code) {
    BerWriter out;
    out.begin(context(4, true));
    if (invokeId) {
        out.unsignedInteger(context(0), *invokeId);
    }
    out.integer(context(reasonTag), code);
    out.end();
    return out.take();
}

[[noreturn]] void invalid() {
    throw Refusal{};
}

// How far a measured value has moved after `elapsed`: a triangle of amplitude 10 over two minutes, so
// that values read a second apart differ and stay near what the model holds.
double motion(std::chrono::milliseconds elapsed) {
    const double phase = static_cast<double>(elapsed.count() % 120'000) / 60'000.0; // 0 .. 2
    return 10.0 * (phase <= 1.0 ? phase : 2.0 - phase);
}

Bytes moved(const ServedNode& node, std::chrono::milliseconds elapsed) {
    const ByteView value = node.value;
    if (node.type == DataType::FloatingPoint && value.size() == 7 && value[2] == 8) {
        std::uint32_t bits = 0;
        for (std::size_t i = 3; i < 7; ++i) {
            bits = bits << 8 | value[i];
        }
        return float32Data(std::bit_cast<float>(bits) + static_cast<float>(motion(elapsed)));
    }
    if (node.type == DataType::Integer) {
        const std::optional<std::int64_t> base = leafInteger(&node);
        if (base && *base > -1'000'000'000 && *base < 1'000'000'000) {
            return integerData(*base + static_cast<std::int64_t>(std::lround(motion(elapsed))));
        }
    }
    return Bytes(value.begin(), value.end());
}

void writeTypeDescription(BerWriter& out, const ServedNode& node) {
    switch (node.type) {
    case DataType::Structure:
        out.begin(context(2, true));
        out.begin(context(1, true));
        for (const ServedNode& component : node.components) {
            out.begin(kSequence);
            out.text(context(0), component.name);
            out.begin(context(1, true));
            writeTypeDescription(out, component);
            out.end();
            out.end();
        }
        out.end();
        out.end();
        return;
    case DataType::Array:
        out.begin(context(1, true));
        out.unsignedInteger(context(1), node.components.size());
        out.begin(context(2, true));
        if (node.components.empty()) {
            out.null(context(3)); // an array of nothing: its elements' type is not kept
        } else {
            writeTypeDescription(out, node.components.front());
        }
        out.end();
        out.end();
        return;
    case DataType::FloatingPoint:
        out.begin(context(7, true));
        out.unsignedInteger(kInteger, node.size == 64 ? 64 : 32);
        out.unsignedInteger(kInteger, node.size == 64 ? 11 : 8);
        out.end();
        return;
    case DataType::BitString:
    case DataType::Integer:
    case DataType::Unsigned:
    case DataType::OctetString:
    case DataType::VisibleString:
    case DataType::MmsString:
        out.integer(context(static_cast<std::uint32_t>(node.type)), node.size);
        return;
    case DataType::BinaryTime:
        out.boolean(context(12), node.size == 6);
        return;
    default:
        out.null(context(static_cast<std::uint32_t>(node.type)));
        return;
    }
}

std::string visibleName(const BerElement& element, const ServerLimits& limits) {
    std::string text = decodeVisibleString(element);
    if (text.size() > limits.maxNameLength) {
        invalid();
    }
    return text;
}

ObjectName objectName(const BerElement& element, const ServerLimits& limits) {
    ObjectName name = decodeObjectName(element);
    if (name.domain.size() > limits.maxNameLength || name.item.size() > limits.maxNameLength) {
        invalid();
    }
    return name;
}

// The variables of a list of variables: each a name and perhaps an alternate access.
std::vector<ListMember> variableList(const BerElement& list, const ServerLimits& limits) {
    std::vector<ListMember> members;
    BerReader variables = BerReader::inside(list);
    while (!variables.atEnd()) {
        if (members.size() == limits.maxVariables) {
            invalid();
        }
        BerReader variable = BerReader::inside(variables.expect(kSequence, "a variable"));
        BerReader specification = BerReader::inside(variable.expect(context(0, true), "a variable name"));
        ListMember member;
        member.name = objectName(specification.next(), limits);
        BerElement access;
        if (variable.nextIf(context(5, true), access)) {
            member.access = decodeAlternateAccess(access);
        }
        if (!specification.atEnd() || !variable.atEnd()) {
            invalid();
        }
        members.push_back(std::move(member));
    }
    return members;
}
} // namespace

MmsServer::MmsServer(ServedModel model, ServerLimits limits)
    : MmsServer(std::function<ServedModel()>(), limits) {
    m_model = std::move(model);
    m_model.index();
}

MmsServer::MmsServer(std::function<ServedModel()> makeModel, ServerLimits limits)
    : m_makeModel(std::move(makeModel)), m_limits(limits) {
    const auto start = std::chrono::steady_clock::now();
    m_clock = [start] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                     start);
    };
}

Bytes MmsServer::initiate(ByteView request, Association& association) const {
    std::uint64_t proposed = m_limits.maxPduSize;
    std::uint64_t outstandingCalling = 5;
    std::uint64_t outstandingCalled = 5;
    std::uint64_t nesting = kProposedNestingLevel;
    try {
        BerReader top(request);
        BerReader fields = BerReader::inside(top.expect(context(8, true), "the initiate request"));
        while (!fields.atEnd()) {
            const BerElement field = fields.next();
            if (field.tag == context(0)) {
                proposed = decodeUnsigned(field);
            } else if (field.tag == context(1)) {
                outstandingCalling = decodeUnsigned(field);
            } else if (field.tag == context(2)) {
                outstandingCalled = decodeUnsigned(field);
            } else if (field.tag == context(3)) {
                nesting = decodeUnsigned(field);
            }
        }
    } catch (const ProtocolError&) {
        // initiate-ErrorPDU: class initiate, code other
        return {0xAA, 0x05, 0xA0, 0x03, 0x88, 0x01, 0x00};
    }
    // The smaller of the two sizes, and never below what one variable's answer needs.
    association.maxPduSize =
        static_cast<std::uint32_t>(std::clamp<std::uint64_t>(proposed, 1024, m_limits.maxPduSize));
    // getNameList, read, write, getVariableAccessAttributes, getNamedVariableListAttributes, conclude.
    static constexpr std::uint8_t kServices[] = {0x4E, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0x10};
    InitiateParameters granted;
    granted.maxPduSize = association.maxPduSize;
    granted.outstandingCalling = std::clamp<std::uint64_t>(outstandingCalling, 1, 5);
    granted.outstandingCalled = std::clamp<std::uint64_t>(outstandingCalled, 1, 5);
    granted.nestingLevel = std::min<std::uint64_t>(nesting, kProposedNestingLevel);
    granted.services = kServices;
    return initiatePdu(true, granted);
}

Bytes MmsServer::answer(ByteView pdu, Association& association) {
    std::optional<std::uint32_t> invokeId;
    try {
        BerReader top(pdu);
        const BerElement element = top.next();
        if (!top.atEnd()) {
            return reject(std::nullopt, kRejectPdu, kInvalidPdu);
        }
        if (element.tag == context(11)) { // conclude
            association.concluded = true;
            return {0x8C, 0x00};
        }
        if (element.tag != context(0, true)) {
            return reject(std::nullopt, kRejectPdu, 0); // unknown PDU type
        }
        BerReader fields = BerReader::inside(element);
        const std::uint64_t id = decodeUnsigned(fields.expect(kInteger, "the invoke ID"));
        if (id > 0xFFFFFFFF) {
            return reject(std::nullopt, kRejectPdu, kInvalidPdu);
        }
        invokeId = static_cast<std::uint32_t>(id);
        const BerElement service = fields.next();
        if (!fields.atEnd()) {
            return reject(invokeId, kRejectConfirmedRequest, kInvalidArgument);
        }
        const std::lock_guard lock(m_mutex);
        if (association.id == 0) {
            association.id = ++m_associations;
        }
        m_caller = association.id;
        completeModel();
        return confirmed(*invokeId, service,
                         association.maxPduSize == 0 ? m_limits.maxPduSize : association.maxPduSize);
    } catch (const Refusal& refusal) {
        if (!refusal.reject && invokeId) {
            return confirmedErrorPdu(*invokeId, refusal.errorClass, refusal.code);
        }
        return reject(invokeId, kRejectConfirmedRequest, kInvalidArgument);
    } catch (const ProtocolError&) {
        return invokeId ? reject(invokeId, kRejectConfirmedRequest, kInvalidArgument)
                        : reject(std::nullopt, kRejectPdu, kInvalidPdu);
    }
}

Bytes MmsServer::confirmed(std::uint32_t invokeId, const BerElement& service, std::uint32_t maxPduSize) {
    if (service.tag.tagClass != TagClass::Context || !service.tag.constructed) {
        return reject(invokeId, kRejectConfirmedRequest, kUnrecognizedService);
    }
    Bytes reply;
    switch (service.tag.number) {
    case kGetNameList:
        reply = getNameList(invokeId, service, maxPduSize);
        break;
    case kRead:
        reply = read(invokeId, service);
        break;
    case kWrite:
        reply = write(invokeId, service);
        break;
    case kGetVariableAccessAttributes:
        reply = variableAttributes(invokeId, service);
        break;
    case kGetNamedVariableListAttributes:
        reply = listAttributes(invokeId, service);
        break;
    default:
        return reject(invokeId, kRejectConfirmedRequest, kUnrecognizedService);
    }
    if (reply.size() > maxPduSize) {
        return confirmedErrorPdu(invokeId, kErrorClassResource, 0); // the answer would not fit
    }
    return reply;
}

Bytes MmsServer::getNameList(std::uint32_t invokeId, const BerElement& service, std::uint32_t maxPduSize) {
    BerReader body = BerReader::inside(service);
    BerReader objectClass = BerReader::inside(body.expect(context(0, true), "the object class"));
    const std::int64_t kind = decodeInteger(objectClass.expect(context(0), "the basic object class"));
    BerReader scope = BerReader::inside(body.expect(context(1, true), "the scope"));
    const BerElement scopeElement = scope.next();
    BerElement after;
    const std::string continueAfter = body.nextIf(context(2), after) ? visibleName(after, m_limits) : "";
    if (!body.atEnd() || !scope.atEnd() || !objectClass.atEnd()) {
        invalid();
    }
    std::vector<std::string> listed;
    const std::vector<std::string>* names = &listed;
    if (scopeElement.tag == context(1)) {
        ServedDomain* domain = m_model.domain(visibleName(scopeElement, m_limits));
        if (domain == nullptr) {
            throw Refusal{false, kErrorClassAccess, kAccessObjectNonExistent};
        }
        if (kind == 0) {
            domain->listNames();
            names = &domain->names;
        } else if (kind == 2) {
            for (const auto& [name, members] : domain->lists) {
                listed.push_back(name);
            }
        }
    } else if (scopeElement.tag == context(0) && kind == 9) {
        for (const ServedDomain& domain : m_model.domains) {
            listed.push_back(domain.name);
        }
    } else if (scopeElement.tag != context(0) && scopeElement.tag != context(2)) {
        invalid();
    }
    auto first = continueAfter.empty() ? names->begin()
                                       : std::upper_bound(names->begin(), names->end(), continueAfter);
    // Names while the answer stays within the negotiated size, with room for its envelope.
    std::size_t room = maxPduSize > 32 ? maxPduSize - 32 : 0;
    auto last = first;
    while (last != names->end() && static_cast<std::size_t>(last - first) < m_limits.maxNamesPerPage) {
        const std::size_t size = last->size() + (last->size() < 128 ? 2 : 4);
        if (size > room) {
            break;
        }
        room -= size;
        ++last;
    }
    const bool more = last != names->end();
    return confirmedResponsePdu(invokeId, [&](BerWriter& out) {
        out.begin(context(1, true));
        out.begin(context(0, true));
        for (auto it = first; it != last; ++it) {
            out.text(kVisibleString, *it);
        }
        out.end();
        if (!more) {
            out.boolean(context(1), false); // true is the default and left out
        }
        out.end();
    });
}

void MmsServer::encodeValue(BerWriter& out, const ServedNode& node) const {
    if (node.type == DataType::Structure || node.type == DataType::Array) {
        out.begin(context(static_cast<std::uint32_t>(node.type), true));
        for (const ServedNode& component : node.components) {
            encodeValue(out, component);
        }
        out.end();
    } else {
        if (node.moving) {
            out.raw(moved(node, m_clock()));
        } else {
            out.raw(node.value);
        }
    }
}

void MmsServer::readResult(BerWriter& out, const ListMember& member) {
    const ServedNode* node = selectPart(m_model.find(member.name), member.access);
    if (node == nullptr) {
        out.integer(context(0), kDataObjectNonExistent);
        return;
    }
    if (m_hooks.read) {
        if (const std::optional<Bytes> answered = m_hooks.read(request(member))) {
            out.raw(*answered);
            return;
        }
    }
    encodeValue(out, *node);
}

Bytes MmsServer::read(std::uint32_t invokeId, const BerElement& service) {
    BerReader body = BerReader::inside(service);
    BerElement element;
    body.nextIf(context(0), element); // whether the answer names the variables again: it never does
    BerReader specification = BerReader::inside(body.expect(context(1, true), "the variable access"));
    const BerElement which = specification.next();
    if (!specification.atEnd() || !body.atEnd()) {
        invalid();
    }
    std::vector<ListMember> members;
    if (which.tag == context(0, true)) {
        members = variableList(which, m_limits);
    } else if (which.tag == context(1, true)) {
        BerReader listName = BerReader::inside(which);
        const ObjectName name = objectName(listName.next(), m_limits);
        const ServedDomain* domain = m_model.domain(name.domain);
        if (domain == nullptr || domain->lists.count(name.item) == 0) {
            throw Refusal{false, kErrorClassAccess, kAccessObjectNonExistent};
        }
        members = domain->lists.at(name.item);
    } else {
        invalid();
    }
    return confirmedResponsePdu(invokeId, [&](BerWriter& out) {
        out.begin(context(4, true));
        out.begin(context(1, true));
        for (const ListMember& member : members) {
            readResult(out, member);
        }
        out.end();
        out.end();
    });
}

Bytes MmsServer::write(std::uint32_t invokeId, const BerElement& service) {
    BerReader body = BerReader::inside(service);
    const std::vector<ListMember> members =
        variableList(body.expect(context(0, true), "the list of variables"), m_limits);
    BerReader data = BerReader::inside(body.expect(context(0, true), "the list of data"));
    std::vector<BerElement> values;
    while (!data.atEnd() && values.size() <= members.size()) {
        values.push_back(data.next());
    }
    if (values.size() != members.size() || !data.atEnd() || !body.atEnd()) {
        invalid();
    }
    return confirmedResponsePdu(invokeId, [&](BerWriter& out) {
        out.begin(context(5, true));
        for (std::size_t i = 0; i < members.size(); ++i) {
            ServedNode* node = selectPart(m_model.find(members[i].name), members[i].access);
            if (node == nullptr) {
                out.integer(context(0), kDataObjectNonExistent);
                continue;
            }
            if (!fitsNode(*node, values[i])) {
                out.integer(context(0), kDataTypeInconsistent);
                continue;
            }
            const WriteDecision decision =
                m_hooks.write ? m_hooks.write(request(members[i]), values[i]) : WriteDecision{};
            if (decision.kind == WriteDecision::Kind::Refused) {
                out.integer(context(0), decision.error);
                continue;
            }
            if (decision.kind == WriteDecision::Kind::Store) {
                storeValue(*node, values[i]);
            }
            out.null(context(1));
        }
        out.end();
    });
}

Bytes MmsServer::variableAttributes(std::uint32_t invokeId, const BerElement& service) {
    BerReader body = BerReader::inside(service);
    BerReader name = BerReader::inside(body.expect(context(0, true), "the variable name"));
    const ServedNode* node = m_model.find(objectName(name.next(), m_limits));
    if (!name.atEnd() || !body.atEnd()) {
        invalid();
    }
    if (node == nullptr) {
        throw Refusal{false, kErrorClassAccess, kAccessObjectNonExistent};
    }
    return confirmedResponsePdu(invokeId, [&](BerWriter& out) {
        out.begin(context(6, true));
        out.primitive(context(0), Bytes{0x00});
        out.begin(context(2, true));
        writeTypeDescription(out, *node);
        out.end();
        out.end();
    });
}

Bytes MmsServer::listAttributes(std::uint32_t invokeId, const BerElement& service) {
    BerReader body = BerReader::inside(service);
    const ObjectName name = objectName(body.next(), m_limits);
    if (!body.atEnd()) {
        invalid();
    }
    const ServedDomain* domain = m_model.domain(name.domain);
    if (domain == nullptr || domain->lists.count(name.item) == 0) {
        throw Refusal{false, kErrorClassAccess, kAccessObjectNonExistent};
    }
    return confirmedResponsePdu(invokeId, [&](BerWriter& out) {
        out.begin(context(12, true));
        out.primitive(context(0), Bytes{0x00});
        out.begin(context(1, true));
        for (const ListMember& member : domain->lists.at(name.item)) {
            out.begin(kSequence);
            out.begin(context(0, true));
            encodeObjectName(out, member.name);
            out.end();
            if (!member.access.empty()) {
                out.begin(context(5, true));
                encodeAlternateAccess(out, member.access);
                out.end();
            }
            out.end();
        }
        out.end();
        out.end();
    });
}

VariableRequest MmsServer::request(const ListMember& member) {
    return {m_model, member, m_caller, m_clock()};
}

void MmsServer::setHooks(ServiceHooks hooks) {
    const std::lock_guard lock(m_mutex);
    m_hooks = std::move(hooks);
}

void MmsServer::completeModel() {
    if (m_makeModel) {
        m_model = m_makeModel();
        m_model.index();
        m_makeModel = nullptr;
    }
}

Bytes MmsServer::value(const ObjectName& name) {
    const std::lock_guard lock(m_mutex);
    completeModel();
    const ServedNode* node = m_model.find(name);
    if (node == nullptr) {
        return {};
    }
    BerWriter out;
    encodeValue(out, *node);
    return out.take();
}

} // namespace sw::mms

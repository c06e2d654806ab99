#include "mms_server_double.h"

#include "loopback_socket.h"

#include "core/mms/data_encoders.h"
#include "core/mms/mms_listener.h"
#include "core/mms/server_connection.h"

#include <algorithm>
#include <chrono>
#include <functional>

namespace sw::test {

using mms::BerElement;
using mms::BerReader;
using mms::BerWriter;
using mms::Bytes;
using mms::ByteView;
using mms::context;
using mms::DataType;
using mms::ObjectName;
using mms::ServedNode;

namespace {

constexpr std::uint32_t kReadService = 4;

Bytes encoded(const std::function<void(BerWriter&)>& write) {
    BerWriter out;
    write(out);
    return out.take();
}

// The identifier, length and content of an element read from `outer`.
ByteView whole(ByteView outer, const BerElement& element) {
    return outer.subspan(element.offset, element.contentOffset - element.offset + element.content.size());
}

// The narrowest of 8, 16, 32 and 64 bits that holds `octets` octets.
std::int32_t integerWidth(std::size_t octets) {
    std::int32_t bits = 8;
    while (bits < 64 && static_cast<std::size_t>(bits) < octets * 8) {
        bits *= 2;
    }
    return bits;
}

// The size a server declares for a leaf holding this value: what the value shows of its type.
std::int32_t leafSize(DataType type, const BerElement& data) {
    const ByteView content = data.content;
    switch (type) {
    case DataType::BitString:
        return content.empty() ? 0 : static_cast<std::int32_t>((content.size() - 1) * 8 - content[0]);
    case DataType::Integer:
        return integerWidth(content.size());
    case DataType::Unsigned: // a leading zero octet only keeps the value positive
        return integerWidth(content.size() > 1 && content[0] == 0 ? content.size() - 1 : content.size());
    case DataType::FloatingPoint:
        return content.size() == 5 ? 32 : 64;
    case DataType::OctetString:
    case DataType::VisibleString:
    case DataType::MmsString:
        return -static_cast<std::int32_t>(std::max<std::size_t>(255, content.size()));
    case DataType::BinaryTime:
        return static_cast<std::int32_t>(content.size());
    default:
        return 0;
    }
}

// A node holding `data`: a structure's or an array's components in turn, or a leaf. Bytes that are not
// MMS Data stay a leaf of no known type and are served as they are.
ServedNode node(std::string name, ByteView data) {
    ServedNode out;
    out.name = std::move(name);
    try {
        BerReader reader(data);
        const BerElement element = reader.next();
        const bool known = element.tag.tagClass == mms::TagClass::Context && element.tag.number <= 17;
        out.type = known ? static_cast<DataType>(element.tag.number) : DataType::Unknown;
        if ((out.type == DataType::Structure || out.type == DataType::Array) && element.tag.constructed) {
            BerReader components = BerReader::inside(element);
            while (!components.atEnd()) {
                const BerElement component = components.next();
                out.components.push_back(node("", whole(data, component)));
            }
            out.size = out.type == DataType::Array ? static_cast<std::int32_t>(out.components.size()) : 0;
            return out;
        }
        out.size = leafSize(out.type, element);
    } catch (const mms::ProtocolError&) {
        out.type = DataType::Unknown;
    }
    out.value = data;
    return out;
}

// The component of `components` named `name`, added when it is not there. The model's items come in
// order, so the parts of one item are together and a part already made is the last one.
ServedNode& part(std::vector<ServedNode>& components, const std::string& name) {
    if (components.empty() || components.back().name != name) {
        ServedNode structure;
        structure.name = name;
        components.push_back(std::move(structure));
    }
    return components.back();
}

mms::ServedModel servedModel(const MmsServerDouble::Model& model) {
    std::map<std::string, mms::ServedDomain> domains;
    for (const auto& [name, items] : model.leaves) {
        mms::ServedDomain& domain = domains[name];
        for (const auto& [item, data] : items) {
            std::vector<ServedNode>* components = &domain.variables;
            std::size_t start = 0;
            for (std::size_t cut = item.find('$'); cut != std::string::npos; cut = item.find('$', start)) {
                components = &part(*components, item.substr(start, cut - start)).components;
                start = cut + 1;
            }
            components->push_back(node(item.substr(start), data));
        }
    }
    for (const auto& [name, lists] : model.dataSets) {
        domains[name].lists = lists;
    }
    mms::ServedModel served;
    for (auto& [name, domain] : domains) {
        domain.name = name;
        served.domains.push_back(std::move(domain));
    }
    return served;
}

mms::ServerLimits limits(const MmsServerDouble::Options& options) {
    mms::ServerLimits limits;
    limits.maxPduSize = options.maxPduSize;
    limits.maxTpduSizeCode = options.tpduSizeCode;
    limits.maxNamesPerPage = options.namesPerPage;
    return limits;
}

// The variables a confirmed service names: those of a Read's or a Write's list, the one of
// GetVariableAccessAttributes, the list of GetNamedVariableListAttributes.
std::vector<ObjectName> namesOf(const BerElement& service) {
    std::vector<ObjectName> names;
    BerReader body = BerReader::inside(service);
    BerElement list;
    if (service.tag == context(4, true)) { // [1] the variable access, then [0] its list of variables
        BerElement specification;
        while (!body.atEnd() && !body.nextIf(context(1, true), specification)) {
            body.next();
        }
        BerReader inside = BerReader::inside(specification);
        list = inside.next();
    } else if (service.tag == context(5, true)) {
        list = body.next();
    }
    if (list.tag == context(0, true)) {
        BerReader variables = BerReader::inside(list);
        while (!variables.atEnd()) {
            BerReader variable = BerReader::inside(variables.next());
            BerReader name = BerReader::inside(variable.next());
            names.push_back(mms::decodeObjectName(name.next()));
        }
    } else if (service.tag == context(6, true)) {
        BerReader name = BerReader::inside(body.next());
        names.push_back(mms::decodeObjectName(name.next()));
    } else if (service.tag == context(12, true)) {
        names.push_back(mms::decodeObjectName(body.next()));
    }
    return names;
}

// The server's Read answer without the results of the variables named in `leftOut`, as a server sends
// that cannot read them; any other answer as it is.
Bytes withoutResults(const Bytes& answer, const std::vector<ObjectName>& read,
                     const std::vector<std::string>& leftOut) {
    BerReader top(answer);
    const BerElement pdu = top.next();
    if (pdu.tag != context(1, true)) {
        return answer;
    }
    BerReader fields = BerReader::inside(pdu);
    const auto invokeId = static_cast<std::uint32_t>(mms::decodeUnsigned(fields.expect(mms::kInteger, "ID")));
    const BerElement service = fields.next();
    if (service.tag != context(4, true)) {
        return answer;
    }
    BerReader body = BerReader::inside(service);
    BerReader results = BerReader::inside(body.expect(context(1, true), "the results"));
    return mms::confirmedResponsePdu(invokeId, [&](BerWriter& out) {
        out.begin(context(4, true));
        out.begin(context(1, true));
        for (std::size_t i = 0; !results.atEnd(); ++i) {
            const BerElement result = results.next();
            if (i >= read.size() ||
                std::find(leftOut.begin(), leftOut.end(), read[i].item) == leftOut.end()) {
                out.raw(whole(answer, result));
            }
        }
        out.end();
        out.end();
    });
}

// Counts a connection as open for as long as it lives.
class OpenConnection {
public:
    explicit OpenConnection(std::shared_ptr<ConnectionGauge> gauge) : m_gauge(std::move(gauge)) {
        if (m_gauge) {
            m_gauge->opened();
        }
    }
    ~OpenConnection() {
        if (m_gauge) {
            m_gauge->closed();
        }
    }
    OpenConnection(const OpenConnection&) = delete;
    OpenConnection& operator=(const OpenConnection&) = delete;

private:
    std::shared_ptr<ConnectionGauge> m_gauge;
};

} // namespace

void ConnectionGauge::opened() {
    {
        const std::lock_guard lock(m_mutex);
        ++m_total;
        m_most = std::max(m_most, ++m_open);
    }
    m_accepted.notify_all();
}

void ConnectionGauge::closed() {
    const std::lock_guard lock(m_mutex);
    --m_open;
}

std::size_t ConnectionGauge::mostAtOnce() const {
    const std::lock_guard lock(m_mutex);
    return m_most;
}

bool ConnectionGauge::waitForAccepted(std::size_t count, std::stop_token stop) const {
    std::unique_lock lock(m_mutex);
    return m_accepted.wait(lock, stop, [&] { return m_total >= count; });
}

MmsServerDouble::MmsServerDouble(Model model, Options options)
    : m_options(std::move(options)), m_server(servedModel(model), limits(m_options)) {
    m_listener = listenOnLoopback(m_port, "the MMS test server");
    m_thread = std::thread([this] {
        mms::serveConnections(m_listener, m_stop, std::chrono::milliseconds(20),
                              [this](const Socket& client) { converse(client); });
    });
}

MmsServerDouble::~MmsServerDouble() {
    m_stop = true;
    m_thread.join();
}

unsigned short MmsServerDouble::unusedPort() {
    return unusedLoopbackPort();
}

void MmsServerDouble::converse(const Socket& client) {
    const OpenConnection open(m_options.connections);
    if (m_options.behaviour != Behaviour::Serve) {
        holdUnanswered(client, m_options.behaviour == Behaviour::RawAnswer ? m_options.rawAnswer : Bytes{});
        return;
    }
    bool asked = false;
    std::size_t answered = 0;
    mms::serveAssociation(
        client, m_stop, m_server, [&](ByteView pdu, mms::MmsServer::Association& association) {
            if (!asked) {
                asked = true;
                ++m_associations;
            }
            const std::optional<Request> request = record(pdu);
            if (request && m_options.hangUpAfter != 0 && answered++ == m_options.hangUpAfter) {
                throw mms::ConnectionEnded{};
            }
            const Bytes answer = m_server.answer(pdu, association);
            if (request && request->service == kReadService && !m_options.leftOutOfReads.empty()) {
                return withoutResults(answer, request->names, m_options.leftOutOfReads);
            }
            return answer;
        });
}

void MmsServerDouble::holdUnanswered(const Socket& client, const Bytes& answer) {
    mms::ServerConnection connection(client, m_stop, std::chrono::milliseconds(20));
    connection.tpdu(); // the transport connection request
    if (!answer.empty()) {
        connection.send(answer);
    }
    for (;;) {
        connection.tpdu(); // until the client or the server goes
    }
}

std::optional<MmsServerDouble::Request> MmsServerDouble::record(ByteView pdu) {
    BerElement service;
    try {
        BerReader top(pdu);
        const BerElement element = top.next();
        if (element.tag == context(11)) {
            ++m_concludes;
        }
        if (element.tag != context(0, true)) {
            return std::nullopt;
        }
        BerReader fields = BerReader::inside(element);
        fields.expect(mms::kInteger, "the invoke ID");
        service = fields.next();
    } catch (const mms::ProtocolError&) {
        return std::nullopt; // no request: the server rejects the PDU
    }
    Request request;
    request.service = service.tag.number;
    try {
        request.names = namesOf(service);
    } catch (const mms::ProtocolError&) {
        // The service is recorded whatever its names; the server answers what it cannot read.
    }
    if (request.service == kReadService) {
        ++m_readRequests;
    }
    const std::lock_guard lock(m_requestsMutex);
    m_requests.push_back(request);
    return request;
}

std::vector<MmsServerDouble::Request> MmsServerDouble::requests() const {
    const std::lock_guard lock(m_requestsMutex);
    return m_requests;
}

Bytes MmsServerDouble::boolean(bool value) {
    return {0x83, 0x01, static_cast<std::uint8_t>(value ? 0xFF : 0x00)};
}

Bytes MmsServerDouble::integer(std::int64_t value) {
    return mms::integerData(value);
}

Bytes MmsServerDouble::unsignedValue(std::uint64_t value) {
    return encoded([&](BerWriter& out) { out.unsignedInteger(context(6), value); });
}

Bytes MmsServerDouble::unsigned8(std::uint8_t value) {
    return mms::unsignedData(value, 8);
}

Bytes MmsServerDouble::float32(float value) {
    return mms::float32Data(value);
}

Bytes MmsServerDouble::bitString(const std::string& bits) {
    Bytes packed((bits.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (bits[i] == '1') {
            packed[i / 8] = static_cast<std::uint8_t>(packed[i / 8] | (0x80 >> (i % 8)));
        }
    }
    return encoded([&](BerWriter& out) { out.bitString(context(4), packed, bits.size()); });
}

Bytes MmsServerDouble::visibleString(const std::string& text) {
    return mms::visibleStringData(text);
}

Bytes MmsServerDouble::octetString(const Bytes& octets) {
    return mms::octetStringData(octets);
}

mms::ListMember MmsServerDouble::arrayElement(const std::string& domain, const std::string& item,
                                              std::uint32_t index,
                                              const std::vector<std::string>& components) {
    mms::ListMember member{{domain, item}, {{true, index, {}}}};
    for (const std::string& component : components) {
        member.access.push_back({false, 0, component});
    }
    return member;
}

Bytes MmsServerDouble::structure(const std::vector<Bytes>& members) {
    return encoded([&](BerWriter& out) {
        out.begin(context(2, true));
        for (const Bytes& member : members) {
            out.raw(member);
        }
        out.end();
    });
}

Bytes MmsServerDouble::utcTime(std::uint32_t seconds, std::uint32_t milliseconds) {
    return mms::utcTimeData(seconds, static_cast<std::uint32_t>((std::uint64_t{milliseconds} << 24) / 1000));
}

} // namespace sw::test

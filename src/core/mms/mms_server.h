#pragma once

#include "core/mms/mms_pdu.h"
#include "core/mms/osi_stack.h"
#include "core/mms/served_model.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The server side of the MMS stack: the answers to the confirmed services a client asks for (GetNameList,
// Read, Write, GetVariableAccessAttributes, GetNamedVariableListAttributes), initiate and conclude. Pure
// functions of PDUs and the model: the listener (mms_listener.h) carries them over TCP, the fuzz target feeds
// them anything. Every request is checked before it is answered: a malformed one is rejected, an unknown name
// answered as missing.
namespace sw::mms {

// One variable of a Read or Write as the layer above the stack sees it.
struct VariableRequest {
    ServedModel& model;
    const ListMember& member;
    std::uint64_t association = 0;    // the asking association's id
    std::chrono::milliseconds now{0}; // the server's clock
};

// What the layer above makes of a write whose value fits the variable.
struct WriteDecision {
    enum class Kind { Store, Done, Refused };
    Kind kind = Kind::Store; // Done: taken by the layer above, nothing more to store
    std::int64_t error = 0;  // the data access error of a refused write
};

// Data access errors a server answers for one variable.
inline constexpr std::int64_t kDataObjectAccessDenied = 3;
inline constexpr std::int64_t kDataTypeInconsistent = 7;
inline constexpr std::int64_t kDataObjectNonExistent = 10;

// The rules of the layer above on reads and writes of single variables (controls, write access). The
// server calls them with its lock held, one request at a time, so their own state needs no lock.
struct ServiceHooks {
    // The Data a read answers in place of the served value, or nothing to serve the value.
    std::function<std::optional<Bytes>(const VariableRequest& request)> read;
    // Decides a write before the value is stored.
    std::function<WriteDecision(const VariableRequest& request, const BerElement& data)> write;
};

// The limits the server holds every request to.
struct ServerLimits {
    std::uint32_t maxPduSize = kProposedMaxPduSize; // the largest PDU the server grants
    std::size_t maxVariables = 10'000;              // per Read or Write
    std::size_t maxNameLength = 255;                // domain and item names
    // The largest TPDU the transport grants, as its size code (2 to this power octets): a device with
    // small buffers grants less, and sends its larger messages in more pieces.
    std::uint8_t maxTpduSizeCode = osi::kServerTpduSizeCode;
    // The most names one GetNameList answer holds, however many more would fit its size: a device that
    // pages its names in small steps makes the client ask again and again.
    std::size_t maxNamesPerPage = std::numeric_limits<std::size_t>::max();
};

class MmsServer {
public:
    // One association's state as the initiate left it.
    struct Association {
        std::uint32_t maxPduSize = 0; // 0: not initiated
        bool concluded = false;
        std::uint64_t id = 0; // given by the server at its first request; owns the controls it selects
    };

    explicit MmsServer(ServedModel model, ServerLimits limits = {});
    // A server whose model `makeModel` makes when a client first asks for anything of it, so that many
    // servers start at once and only those in use hold a model. `makeModel` runs on the thread of that
    // request and must stay callable until then.
    explicit MmsServer(std::function<ServedModel()> makeModel, ServerLimits limits = {});

    // The initiate response (or initiate error) to an initiate request.
    Bytes initiate(ByteView request, Association& association) const;
    // The answer to one PDU of the data phase: a confirmed response or error, a reject, or the conclude
    // response; never throws for what the client sent.
    Bytes answer(ByteView pdu, Association& association);

    // Installs the rules of the layer above; before any association asks.
    void setHooks(ServiceHooks hooks);
    // Time since the start as the moving values and the hooks see it; tests set their own.
    void setClock(std::function<std::chrono::milliseconds()> clock) { m_clock = std::move(clock); }
    // The current encoding of a variable or component (moving values at this time), or empty.
    Bytes value(const ObjectName& name);
    const ServerLimits& limits() const { return m_limits; }

private:
    Bytes confirmed(std::uint32_t invokeId, const BerElement& service, std::uint32_t maxPduSize);
    Bytes getNameList(std::uint32_t invokeId, const BerElement& service, std::uint32_t maxPduSize);
    Bytes read(std::uint32_t invokeId, const BerElement& service);
    Bytes write(std::uint32_t invokeId, const BerElement& service);
    Bytes variableAttributes(std::uint32_t invokeId, const BerElement& service);
    Bytes listAttributes(std::uint32_t invokeId, const BerElement& service);
    void encodeValue(BerWriter& out, const ServedNode& node) const;
    // Makes the model unless that is done; called with the mutex held.
    void completeModel();
    // The result of one list member or variable of a Read: its data or a data access error.
    void readResult(BerWriter& out, const ListMember& member);

    VariableRequest request(const ListMember& member);

    mutable std::mutex m_mutex;
    ServedModel m_model;
    std::function<ServedModel()> m_makeModel; // set until the model is made
    ServerLimits m_limits;
    std::function<std::chrono::milliseconds()> m_clock;
    ServiceHooks m_hooks;
    std::uint64_t m_associations = 0; // ids given so far
    std::uint64_t m_caller = 0;       // the association of the request being answered
};

} // namespace sw::mms

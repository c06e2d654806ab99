#include "core/live/live_check.h"

#include "core/access/access_file.h"
#include "core/access/access_schema.h"
#include "core/common/ip_address.h"
#include "core/common/numbers.h"
#include "core/iec61850/basic_types.h"
#include "core/iec61850/references.h"
#include "core/iec61850/values.h"
#include "core/mms/ber.h"
#include "core/mms/mms_pdu.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace sw::live {

using mms::AccessResult;
using mms::DataType;
using mms::MmsClient;
using mms::MmsStopped;
using mms::NamedVariableList;
using mms::ObjectName;
using mms::Outcome;
using mms::VariableAttributes;

namespace {

using access::DataSetColumn;
using access::MemberColumn;
using access::VariableColumn;
using iec61850::dataSetName;
using iec61850::formatValue;
using iec61850::gooseControlName;
using iec61850::memberReference;
using iec61850::Value;
using iec61850::variableName;

std::string_view kindWord(RowKind kind) {
    switch (kind) {
    case RowKind::Variable:
        return "var";
    case RowKind::DataSet:
        return "ds";
    case RowKind::Goose:
        return "goose";
    }
    return "?";
}

std::string_view statusWord(LiveStatus status) {
    switch (status) {
    case LiveStatus::Ok:
        return "ok";
    case LiveStatus::Missing:
        return "missing";
    case LiveStatus::WrongType:
        return "type";
    case LiveStatus::Differs:
        return "differs";
    case LiveStatus::Unreachable:
        return "unreachable";
    case LiveStatus::Error:
        return "error";
    case LiveStatus::Invalid:
        return "invalid";
    case LiveStatus::NotChecked:
        return "stopped";
    }
    return "?";
}

// A row's server as a canonical "a.b.c.d" and a port, or the reason it names none.
struct Server {
    std::string address;
    std::uint16_t port = 0;
    friend auto operator<=>(const Server&, const Server&) = default;
};

std::optional<Server> serverOf(const LiveRow& row, std::string& reason) {
    std::array<std::string, 4> parts;
    if (!checkIpAddress(row.address, parts)) {
        reason = "\"" + row.address + "\" is not an IPv4 address";
        return std::nullopt;
    }
    const std::optional<std::int32_t> port = parseInteger(row.port);
    if (!port || *port < 1 || *port > 65535) {
        reason = "port \"" + row.port + "\" is not a number from 1 to 65535";
        return std::nullopt;
    }
    Server server;
    for (const std::string& part : parts) {
        server.address +=
            (server.address.empty() ? "" : ".") + std::to_string(parseInteger(part).value_or(0));
    }
    server.port = static_cast<std::uint16_t>(*port);
    return server;
}

// Reading a control's select attribute selects the control, and a server may act on a read of its
// other control attributes alike: such variables are looked up, never read.
bool readHasEffect(const LiveRow& row) {
    auto sameWord = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return (x | 0x20) == (y | 0x20); // letters only: the words compared are letters
               });
    };
    if (sameWord(row.fc, "CO")) {
        return true;
    }
    // One pass over the reference, looking only at parts as long as a control's attribute names.
    const std::string_view reference = row.reference;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= reference.size(); ++i) {
        if (i < reference.size() && reference[i] != '.' && reference[i] != '/') {
            continue;
        }
        const std::string_view part = reference.substr(start, i - start);
        if (part.size() >= 3 && part.size() <= 6) {
            for (const std::string_view control : {"SBO", "SBOw", "Oper", "Cancel"}) {
                if (sameWord(part, control)) {
                    return true;
                }
            }
        }
        start = i + 1;
    }
    return false;
}

// Whether an integer read lies outside the values of the row's type: the server's type is wider.
bool outsideDeclaredRange(const iec61850::BasicType& type, const Value& value) {
    return (value.type == DataType::Integer && iec61850::outsideRange(type, value.integer)) ||
           (value.type == DataType::Unsigned && iec61850::outsideRange(type, value.unsignedInteger));
}

// Judges a variable's type as the server gives it, and its value where one was read, against the row's
// basic type. `shown` stands in the result where no value was read (a control, an unreadable variable).
void judgeType(const LiveRow& row, DataType found, const Value* value, std::string shown,
               LiveResult& result) {
    const std::optional<iec61850::BasicType> expected = iec61850::sclBasicType(row.bType);
    if (expected && found != expected->mmsType) {
        result.status = LiveStatus::WrongType;
        result.detail = std::string(dataTypeName(expected->mmsType)) + " " + std::string(dataTypeName(found));
    } else if (expected && value != nullptr && outsideDeclaredRange(*expected, *value)) {
        result.status = LiveStatus::WrongType;
        result.detail = row.bType + " " + formatValue(*value);
    } else {
        result.status = LiveStatus::Ok;
        result.detail = value != nullptr ? formatValue(*value) : std::move(shown);
    }
}

void checkVariables(MmsClient& client, const std::vector<LiveRow>& rows,
                    const std::vector<std::size_t>& indexes, std::vector<LiveResult>& results) {
    std::vector<std::size_t> asked;
    std::vector<ObjectName> names;
    asked.reserve(indexes.size());
    names.reserve(indexes.size());
    std::vector<std::pair<std::size_t, ObjectName>> controls;
    for (const std::size_t i : indexes) {
        if (auto name = variableName(rows[i].reference, rows[i].fc)) {
            if (readHasEffect(rows[i])) {
                controls.emplace_back(i, std::move(*name));
            } else {
                asked.push_back(i);
                names.push_back(std::move(*name));
            }
        } else {
            results[i].status = LiveStatus::Invalid;
            results[i].detail = "reference \"" + rows[i].reference + "\" with fc \"" + rows[i].fc +
                                "\" names no MMS variable";
        }
    }
    const std::vector<AccessResult> read = client.readMany(names);
    for (std::size_t k = 0; k < asked.size(); ++k) {
        LiveResult& result = results[asked[k]];
        if (read[k].data) {
            try {
                const Value value = iec61850::decodeValue(*read[k].data);
                judgeType(rows[asked[k]], value.type, &value, {}, result);
            } catch (const mms::ProtocolError& error) {
                result.status = LiveStatus::Error;
                result.detail = error.what();
            }
            continue;
        }
        if (read[k].objectMissing()) {
            result.status = LiveStatus::Missing;
            continue;
        }
        // Readable or not, the variable may exist: its attributes tell.
        const Outcome<VariableAttributes> attributes = client.getVariableAccessAttributes(names[k]);
        if (!attributes.value || !read[k].unusable.empty()) {
            const bool missing = !attributes.value && attributes.error.objectMissing();
            result.status = missing ? LiveStatus::Missing : LiveStatus::Error;
            result.detail = missing ? "" : read[k].errorText();
            continue;
        }
        judgeType(rows[asked[k]], attributes.value->type, nullptr,
                  "(not readable: " + read[k].errorText() + ")", result);
    }
    for (const auto& [i, name] : controls) {
        LiveResult& result = results[i];
        const Outcome<VariableAttributes> attributes = client.getVariableAccessAttributes(name);
        if (!attributes.value) {
            const bool missing = attributes.error.objectMissing() && attributes.unusable.empty();
            result.status = missing ? LiveStatus::Missing : LiveStatus::Error;
            result.detail = missing ? "" : attributes.errorText();
            continue;
        }
        judgeType(rows[i], attributes.value->type, nullptr, "(a control: not read)", result);
    }
}

void checkDataSet(MmsClient& client, const LiveRow& row, LiveResult& result) {
    const std::optional<ObjectName> name = dataSetName(row.reference);
    if (!name) {
        result.status = LiveStatus::Invalid;
        result.detail = "reference \"" + row.reference + "\" names no data set";
        return;
    }
    const Outcome<NamedVariableList> list = client.getNamedVariableListAttributes(*name);
    if (!list.value) {
        const bool missing = list.error.objectMissing() && list.unusable.empty();
        result.status = missing ? LiveStatus::Missing : LiveStatus::Error;
        result.detail = missing ? "" : list.errorText();
        return;
    }
    std::vector<std::string> served;
    for (const mms::ListMember& member : list.value->members) {
        served.push_back(memberReference(member));
    }
    // An expected member is there when a member of the server names it or an object above it: a
    // component (".cVal") or an element of an array ("(7)") of it. The server sends the values in its
    // members' order and the converter takes each by its place, so the expected members must come in
    // that order too: each is looked for from the member the one before it was found at.
    const auto covers = [](const std::string& member, const std::string& expected) {
        return expected == member ||
               (expected.size() > member.size() && expected.compare(0, member.size(), member) == 0 &&
                (expected[member.size()] == '.' || expected[member.size()] == '('));
    };
    std::vector<std::string> absent;
    std::string outOfOrder;
    std::size_t from = 0;
    const std::string* previous = nullptr;
    for (const std::string& expected : row.memberReferences) {
        const auto matches = [&](const std::string& member) { return covers(member, expected); };
        const auto at =
            std::find_if(served.begin() + static_cast<std::ptrdiff_t>(from), served.end(), matches);
        if (at != served.end()) {
            from = static_cast<std::size_t>(at - served.begin());
            previous = &expected;
        } else if (std::none_of(served.begin(), served.end(), matches)) {
            absent.push_back(expected);
        } else if (outOfOrder.empty() && previous != nullptr) {
            outOfOrder = expected + " comes before " + *previous;
        }
    }
    if (absent.empty() && outOfOrder.empty()) {
        result.status = LiveStatus::Ok;
        result.detail = std::to_string(served.size());
        return;
    }
    result.status = LiveStatus::Differs;
    if (!absent.empty()) {
        result.detail = "without";
        for (const std::string& member : absent) {
            result.detail += " " + member;
        }
    }
    if (!outOfOrder.empty()) {
        result.detail += (result.detail.empty() ? "" : "; ") + std::string("order: ") + outOfOrder;
    }
}

// The attributes of a GOOSE control block the check reads (reading them has no effect on the server);
// the first says which data set the block publishes. Not every server has all of them.
constexpr std::array<std::string_view, 5> kGooseAttributes = {"DatSet", "GoEna", "GoID", "AppID",
                                                              "DstAddress"};

// The value read of an attribute, or nothing where none was read or it could not be decoded.
std::optional<Value> decodedValue(const AccessResult& result) {
    try {
        return result.data ? std::optional(iec61850::decodeValue(*result.data)) : std::nullopt;
    } catch (const mms::ProtocolError&) {
        return std::nullopt;
    }
}

void checkGooseControls(MmsClient& client, const std::vector<LiveRow>& rows,
                        const std::vector<std::size_t>& indexes, std::vector<LiveResult>& results) {
    std::vector<std::size_t> asked;
    std::vector<ObjectName> names;
    for (const std::size_t i : indexes) {
        const auto block = gooseControlName(rows[i].reference, rows[i].gooseName);
        if (block && dataSetName(rows[i].reference)) {
            asked.push_back(i);
            for (const std::string_view attribute : kGooseAttributes) {
                names.push_back({block->domain, block->item + "$" + std::string(attribute)});
            }
        } else {
            results[i].status = LiveStatus::Invalid;
            results[i].detail = "GOOSE name \"" + rows[i].gooseName + "\" of \"" + rows[i].reference +
                                "\" names no control block";
        }
    }
    const std::vector<AccessResult> read = client.readMany(names);
    for (std::size_t k = 0; k < asked.size(); ++k) {
        LiveResult& result = results[asked[k]];
        const AccessResult* attributes = read.data() + k * kGooseAttributes.size();
        const AccessResult& datSet = attributes[0];
        if (std::all_of(attributes, attributes + kGooseAttributes.size(),
                        [](const AccessResult& attribute) { return attribute.objectMissing(); })) {
            result.status = LiveStatus::Missing;
            continue;
        }
        Value published;
        try {
            if (!datSet.data) {
                result.status = datSet.objectMissing() ? LiveStatus::Differs : LiveStatus::Error;
                result.detail = datSet.objectMissing() ? "without DatSet" : "DatSet: " + datSet.errorText();
                continue;
            }
            published = iec61850::decodeValue(*datSet.data);
        } catch (const mms::ProtocolError& error) {
            result.status = LiveStatus::Error;
            result.detail = "DatSet: " + std::string(error.what());
            continue;
        }
        // The server names the data set in MMS form, as "LD/LLN0$DataSet1".
        const std::string name = dataSetName(rows[asked[k]].reference)->text();
        Value expected;
        expected.type = DataType::VisibleString;
        expected.octets.assign(name.begin(), name.end());
        if (published != expected) {
            result.status = LiveStatus::Differs;
            result.detail = (published.type == DataType::VisibleString && published.octets.empty()
                                 ? std::string("publishes no data set")
                                 : "publishes " + formatValue(published)) +
                            ", not " + formatValue(expected);
            continue;
        }
        result.status = LiveStatus::Ok;
        for (std::size_t a = 1; a < kGooseAttributes.size(); ++a) {
            if (const std::optional<Value> value = decodedValue(attributes[a])) {
                result.detail += (result.detail.empty() ? "" : " ") + std::string(kGooseAttributes[a]) + "=" +
                                 formatValue(*value);
            }
        }
    }
}

} // namespace

namespace {

// A row of the list as the check needs it, from the cells of a file's item or of a table's row.
template <class Cells> LiveRow variableRow(const Cells& cells, std::size_t number) {
    LiveRow row;
    row.kind = RowKind::Variable;
    row.row = number;
    row.address = cells[VariableColumn::IPAddress];
    row.port = cells[VariableColumn::Port];
    row.reference = cells[VariableColumn::Reference];
    row.fc = cells[VariableColumn::fc];
    row.bType = cells[VariableColumn::bType];
    return row;
}

template <class Cells> LiveRow dataSetRow(const Cells& cells, std::size_t number) {
    LiveRow row;
    row.kind = RowKind::DataSet;
    row.row = number;
    row.address = cells[DataSetColumn::IPAddress];
    row.port = cells[DataSetColumn::Port];
    row.reference = cells[DataSetColumn::Reference];
    row.gooseName = cells[DataSetColumn::GooseName];
    return row;
}

// Adds a data set's row and, where the converter is to receive the data set by GOOSE, its control
// block's.
void addDataSet(std::vector<LiveRow>& rows, LiveRow&& row, bool enGoose) {
    const bool goose = enGoose && !row.gooseName.empty();
    rows.push_back(std::move(row));
    if (goose) {
        LiveRow block = rows.back();
        block.kind = RowKind::Goose;
        block.memberReferences.clear();
        rows.push_back(std::move(block));
    }
}

// The rows straight from the file's items, without keeping every cell of the list as text.
class RowCollector final : public access::AccessFileVisitor {
public:
    explicit RowCollector(std::vector<LiveRow>& rows) : m_rows(rows) {}

    void outline(const access::AccessFileOutline& outline) override {
        m_variableCount = outline.variableCount;
        m_dataSetCount = outline.dataSetCount;
        m_rows.reserve(outline.variableCount + 2 * outline.dataSetCount);
    }
    void catalogItem(const access::RowView<access::CatalogColumn::Count>&, std::size_t) override {}
    void variable(const access::RowView<VariableColumn::Count>& item, std::size_t number) override {
        if (!access::isBlankTableRow(m_variableCount, item, VariableColumn::Index)) {
            m_rows.push_back(variableRow(item, number));
        }
    }
    void dataSet(const access::RowView<DataSetColumn::Count>& item, std::size_t number, bool,
                 std::size_t memberCount) override {
        finishDataSet();
        if (access::isBlankTableRow(m_dataSetCount, item, DataSetColumn::Index)) {
            return;
        }
        m_dataSet = dataSetRow(item, number);
        m_dataSet->memberReferences.reserve(memberCount);
        m_enGoose = access::flagValue(item[DataSetColumn::EnGoose]).value_or(false);
    }
    void member(const access::RowView<MemberColumn::Count>& item, std::size_t, std::size_t) override {
        if (m_dataSet && !item[MemberColumn::Reference].empty()) {
            m_dataSet->memberReferences.emplace_back(item[MemberColumn::Reference]);
        }
    }
    void finishDataSet() {
        if (m_dataSet) {
            addDataSet(m_rows, std::move(*m_dataSet), m_enGoose);
            m_dataSet.reset();
        }
    }

private:
    std::vector<LiveRow>& m_rows;
    std::size_t m_variableCount = 0;
    std::size_t m_dataSetCount = 0;
    std::optional<LiveRow> m_dataSet; // the data set whose members are being read
    bool m_enGoose = false;
};

} // namespace

std::vector<LiveRow> liveRows(const access::AccessFile& file) {
    // A table whose only row has no "Index" is the editor's empty table: it names no server.
    const bool noVariables = access::isBlankTable(file.variables, VariableColumn::Index);
    const bool noDataSets = access::isBlankTable(file.dataSets, DataSetColumn::Index);
    std::vector<LiveRow> rows;
    rows.reserve(file.variables.size() + 2 * file.dataSets.size());
    for (std::size_t i = 0; i < (noVariables ? 0 : file.variables.size()); ++i) {
        rows.push_back(variableRow(file.variables[i], i + 1));
    }
    for (std::size_t i = 0; i < (noDataSets ? 0 : file.dataSets.size()); ++i) {
        const auto& cells = file.dataSets[i];
        LiveRow row = dataSetRow(cells, i + 1);
        for (const auto& member : cells.members) {
            if (!member[MemberColumn::Reference].empty()) {
                row.memberReferences.push_back(member[MemberColumn::Reference]);
            }
        }
        addDataSet(rows, std::move(row), access::flagValue(cells[DataSetColumn::EnGoose]).value_or(false));
    }
    return rows;
}

std::vector<LiveRow> liveRows(const std::filesystem::path& accessFile) {
    std::vector<LiveRow> rows;
    RowCollector collector(rows);
    access::visitAccessFile(accessFile, collector);
    collector.finishDataSet();
    return rows;
}

std::vector<LiveResult> runLiveCheck(const std::vector<LiveRow>& rows, const LiveCheckOptions& options,
                                     const LiveProgress& progress, std::stop_token stop) {
    std::vector<LiveResult> results(rows.size());
    std::vector<Server> order;
    std::map<Server, std::size_t> known;
    std::vector<std::vector<std::size_t>> groups; // the rows of order[k]
    // Rows mostly come in runs of one server: a row with the address and port of the one before it
    // joins the same group without its address being read again.
    const LiveRow* previous = nullptr;
    std::size_t previousGroup = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        results[i].kind = rows[i].kind;
        results[i].row = rows[i].row;
        if (previous != nullptr && rows[i].address == previous->address && rows[i].port == previous->port) {
            groups[previousGroup].push_back(i);
            continue;
        }
        previous = nullptr;
        std::string reason;
        std::optional<Server> server = serverOf(rows[i], reason);
        if (server && options.simulatedPort) {
            const std::optional<std::uint16_t> port = options.simulatedPort(rows[i]);
            server = port ? std::optional<Server>(Server{"127.0.0.1", *port}) : std::nullopt;
            reason = "no simulated device stands for " + rows[i].address;
        }
        if (server) {
            auto [it, added] = known.try_emplace(*server, order.size());
            if (added) {
                order.push_back(*server);
                groups.emplace_back();
            }
            groups[it->second].push_back(i);
            // A simulated device may be chosen by the row's reference, so each row is asked for its own.
            previous = options.simulatedPort ? nullptr : &rows[i];
            previousGroup = it->second;
        } else {
            results[i].status = LiveStatus::Unreachable;
            results[i].detail = reason;
        }
    }

    LiveCount count;
    count.rows = rows.size();
    count.servers = order.size();
    count.rowsDone = rows.size();
    for (const auto& members : groups) {
        count.rowsDone -= members.size();
    }
    if (progress) {
        progress(count);
    }

    // A stop from the caller, or an unexpected fault in one worker, stops them all.
    std::stop_source stopAll;
    const std::stop_callback forward(stop, [&stopAll] { stopAll.request_stop(); });
    const std::stop_token workerStop = stopAll.get_token();
    std::mutex mutex; // guards count, fault and the progress calls
    std::exception_ptr fault;
    std::atomic<std::size_t> next{0};

    // Each server's rows are checked by one worker over one association; each worker writes only the
    // results of its server's rows.
    const auto checkServer = [&](const Server& server, const std::vector<std::size_t>& members) {
        MmsClient client;
        bool associated = false;
        try {
            client.connect(server.address, server.port, options.timeouts, workerStop);
            associated = true;
            std::vector<std::size_t> variables;
            std::vector<std::size_t> gooses;
            for (const std::size_t i : members) {
                if (rows[i].kind == RowKind::Variable) {
                    variables.push_back(i);
                } else if (rows[i].kind == RowKind::Goose) {
                    gooses.push_back(i);
                }
            }
            checkVariables(client, rows, variables, results);
            for (const std::size_t i : members) {
                if (rows[i].kind == RowKind::DataSet) {
                    checkDataSet(client, rows[i], results[i]);
                }
            }
            checkGooseControls(client, rows, gooses, results);
            client.conclude();
        } catch (const MmsStopped&) {
            return false;
        } catch (const ConfigError& error) {
            // What was checked before the fault stands; the rest of this server's rows could not be. A
            // server that took the association was reached: what broke it off is an error, not
            // unreachability.
            for (const std::size_t i : members) {
                if (results[i].status == LiveStatus::NotChecked) {
                    results[i].status = associated ? LiveStatus::Error : LiveStatus::Unreachable;
                    results[i].detail =
                        associated ? "the association broke off: " + std::string(error.what()) : error.what();
                }
            }
        }
        return true;
    };
    const auto work = [&] {
        try {
            for (;;) {
                const std::size_t k = next.fetch_add(1);
                if (k >= order.size() || workerStop.stop_requested() || !checkServer(order[k], groups[k])) {
                    return;
                }
                const std::lock_guard lock(mutex);
                count.rowsDone += groups[k].size();
                ++count.serversDone;
                if (progress && !workerStop.stop_requested()) {
                    progress(count);
                }
            }
        } catch (...) {
            const std::lock_guard lock(mutex);
            if (!fault) {
                fault = std::current_exception();
            }
            stopAll.request_stop();
        }
    };

    const std::size_t workers = std::min(order.size(), std::max<std::size_t>(options.parallel, 1));
    if (workers == 1) {
        work(); // no thread for a single server
    } else if (workers > 1) {
        std::vector<std::jthread> threads;
        threads.reserve(workers);
        for (std::size_t w = 0; w < workers; ++w) {
            threads.emplace_back(work);
        }
    } // the threads are joined here
    if (fault) {
        std::rethrow_exception(fault);
    }
    return results;
}

std::string resultLine(const LiveResult& result) {
    std::string line = std::string(kindWord(result.kind)) + " " + std::to_string(result.row) + " " +
                       std::string(statusWord(result.status));
    if (!result.detail.empty()) {
        line += " " + result.detail;
    }
    return line;
}

} // namespace sw::live

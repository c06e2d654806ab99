// Serving devices from their SCL, against a yardstick measured in the same run:
// - every IED of a 100 MB SCD simulated in one process, as "simulate PROJECT" serves a catalog naming
//   them all: the peak memory of that process, once every device has made its model, against one that
//   only loads the same IEDs (goal: at most 2 times), and the time until the last device answers a first
//   request against the load time (goal: at most 1.5 times);
// - a batched read of 5 000 variables of one simulated device by the client core, against the same
//   reads answered by a server that replays answers it recorded before (the connection, the layers and
//   the client alone; no server can answer faster).
// The program exits with 1 when a goal is missed.

#include "scl_file_generator.h"

#include "core/common/atomic_file.h"
#include "core/live/simulation.h"
#include "core/mms/mms_client.h"
#include "core/mms/mms_listener.h"
#include "core/mms/server_connection.h"
#include "core/scl/scl_model.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

std::filesystem::path g_folder; // holds the SCD as a project's catalog folder holds its files
const char* const kScdName = "substation.scd";
std::vector<std::string> g_iedNames;

constexpr double kMaxMemoryRatio = 2.0;
constexpr double kMaxStartRatio = 1.5;
bool g_goalMissed = false;

// The fastest of the runs stands for each side: the others met a busy machine.
struct Best {
    double value = -1;
    void add(double v) { value = value < 0 ? v : std::min(value, v); }
};

struct ChildResult {
    double seconds = -1; // the work's own time, as the child measured it
    long peakKb = -1;    // the child's peak resident size
};

// `work` run in a child process of its own, so that its peak memory is its own; `work` gives the seconds
// its measured part took, or a negative number when it failed. The parent holds no threads and little
// memory when it forks.
ChildResult inChild(const std::function<double()>& work) {
    int channel[2];
    if (pipe(channel) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        const double elapsed = work();
        (void)!write(channel[1], &elapsed, sizeof elapsed);
        _exit(0); // the models are not taken down: the measure ends with the work
    }
    close(channel[1]);
    ChildResult result;
    double elapsed = -1;
    if (pid > 0 && read(channel[0], &elapsed, sizeof elapsed) == static_cast<ssize_t>(sizeof elapsed)) {
        result.seconds = elapsed;
    }
    close(channel[0]);
    int status = 0;
    rusage usage{};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
        result.peakKb = usage.ru_maxrss;
    }
    return result;
}

double loadAll() {
    const auto start = Clock::now();
    const auto ieds = sw::SclIed::loadIeds(g_folder / kScdName, g_iedNames);
    const bool loaded = std::all_of(ieds.begin(), ieds.end(), [](const auto& ied) { return ied != nullptr; });
    return loaded ? seconds(Clock::now() - start) : -1;
}

// The whole catalog served: the time until its last device has answered a first request; then every
// device's model is made, as clients asking each device would make it, so that the peak memory is that
// of the whole catalog in use.
double serveAll() {
    const auto start = Clock::now();
    std::vector<sw::access::CatalogRow> catalog;
    for (const std::string& name : g_iedNames) {
        sw::access::CatalogRow row;
        row.cells[sw::access::CatalogColumn::FileName] = kScdName;
        row.cells[sw::access::CatalogColumn::IEDName] = name;
        catalog.push_back(std::move(row));
    }
    sw::live::SimulatedCatalog simulation(g_folder, catalog);
    if (simulation.devices().size() != g_iedNames.size()) {
        return -1;
    }
    sw::mms::MmsClient client;
    client.connect("127.0.0.1", simulation.devices().back().served->port(), sw::mms::Timeouts{});
    const auto domains = client.getNameList(sw::mms::ObjectClass::Domain, "");
    client.close();
    if (!domains.value || domains.value->empty()) {
        return -1;
    }
    const double elapsed = seconds(Clock::now() - start);
    for (const sw::live::SimulatedCatalog::Device& device : simulation.devices()) {
        device.served->server().value(sw::mms::ObjectName{});
    }
    return elapsed;
}

void serveVersusLoad(benchmark::State& state) {
    Best load;
    Best serve;
    Best loadKb;
    Best serveKb;
    for (auto _ : state) {
        const ChildResult loaded = inChild(loadAll);
        const ChildResult served = inChild(serveAll);
        if (loaded.seconds < 0 || served.seconds < 0 || loaded.peakKb < 0 || served.peakKb < 0) {
            state.SkipWithError("a child process failed");
            g_goalMissed = true;
            return;
        }
        load.add(loaded.seconds);
        serve.add(served.seconds);
        loadKb.add(static_cast<double>(loaded.peakKb));
        serveKb.add(static_cast<double>(served.peakKb));
        state.SetIterationTime(served.seconds);
    }
    const double memoryRatio = serveKb.value / loadKb.value;
    const double startRatio = serve.value / load.value;
    state.counters["ieds"] = static_cast<double>(g_iedNames.size());
    state.counters["load_ms"] = load.value * 1e3;
    state.counters["serve_ms"] = serve.value * 1e3;
    state.counters["load_MB"] = loadKb.value / 1024;
    state.counters["serve_MB"] = serveKb.value / 1024;
    state.counters["memory_ratio"] = memoryRatio;
    state.counters["start_ratio"] = startRatio;
    if (memoryRatio > kMaxMemoryRatio || startRatio > kMaxStartRatio) {
        std::fprintf(stderr, "load %.0f ms, %.0f MB; serve %.0f ms, %.0f MB\n", load.value * 1e3,
                     loadKb.value / 1024, serve.value * 1e3, serveKb.value / 1024);
        g_goalMissed = true;
        state.SkipWithError("serving takes more than its goal against loading");
    }
}

// The names of up to `wanted` leaves of the model, structure by structure as a client would list them.
void collectLeaves(const sw::mms::ServedNode& node, const std::string& name, const std::string& domain,
                   std::size_t wanted, std::vector<sw::mms::ObjectName>& out) {
    if (out.size() == wanted || node.type == sw::mms::DataType::Array) {
        return;
    }
    if (node.type != sw::mms::DataType::Structure) {
        out.push_back({domain, name});
        return;
    }
    for (const sw::mms::ServedNode& component : node.components) {
        collectLeaves(component, name + "$" + component.name, domain, wanted, out);
    }
}

// Answers each request with the answer the real server gave the same bytes the first time.
class ReplayServer {
public:
    explicit ReplayServer(sw::mms::MmsServer& server) : m_server(server) {
        std::string reason;
        m_listener = sw::platform::listenTcp(sw::live::kLoopbackAddress, m_port, reason);
        m_thread = std::thread([this] {
            sw::mms::serveConnections(m_listener, m_stop, std::chrono::milliseconds(50),
                                      [this](const sw::platform::SocketHandle& client) {
                                          sw::mms::serveAssociation(
                                              client, m_stop, m_server,
                                              [this](sw::mms::ByteView pdu, auto& association) {
                                                  return answer(pdu, association);
                                              });
                                      });
        });
    }
    ~ReplayServer() {
        m_stop = true;
        m_thread.join();
    }
    std::uint16_t port() const { return m_port; }

private:
    sw::mms::Bytes answer(sw::mms::ByteView pdu, sw::mms::MmsServer::Association& association) {
        const std::lock_guard lock(m_mutex);
        const sw::mms::Bytes key(pdu.begin(), pdu.end());
        auto found = m_answers.find(key);
        if (found == m_answers.end()) {
            found = m_answers.emplace(key, m_server.answer(pdu, association)).first;
        }
        return found->second;
    }

    sw::mms::MmsServer& m_server;
    std::mutex m_mutex;
    std::map<sw::mms::Bytes, sw::mms::Bytes> m_answers;
    sw::platform::SocketHandle m_listener;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// One association reading every name in as few requests as the negotiated size allows.
double timedRead(std::uint16_t port, const std::vector<sw::mms::ObjectName>& names, std::size_t& values) {
    sw::mms::MmsClient client;
    client.connect("127.0.0.1", port, sw::mms::Timeouts{});
    const auto start = Clock::now();
    const std::vector<sw::mms::AccessResult> results = client.readMany(names);
    const double t = seconds(Clock::now() - start);
    client.conclude();
    values = static_cast<std::size_t>(std::count_if(
        results.begin(), results.end(), [](const auto& result) { return result.data.has_value(); }));
    return t;
}

void batchedRead(benchmark::State& state) {
    const auto ieds = sw::SclIed::loadIeds(g_folder / kScdName, {g_iedNames[1]});
    sw::live::SimulatedDevice device(*ieds.front(), sw::live::kLoopbackAddress, 0);
    std::vector<sw::mms::ObjectName> names;
    const sw::mms::ServedModel model = sw::live::simulatedModel(*ieds.front());
    for (const sw::mms::ServedDomain& domain : model.domains) {
        for (const sw::mms::ServedNode& variable : domain.variables) {
            collectLeaves(variable, variable.name, domain.name, 5'000, names);
        }
    }
    ReplayServer replay(device.server());
    std::size_t values = 0;
    timedRead(replay.port(), names, values); // records the answers
    Best ours;
    Best replayed;
    for (auto _ : state) {
        replayed.add(timedRead(replay.port(), names, values));
        const double t = timedRead(device.port(), names, values);
        ours.add(t);
        state.SetIterationTime(t);
    }
    state.counters["variables"] = static_cast<double>(names.size());
    state.counters["values"] = static_cast<double>(values);
    state.counters["replayed_ms"] = replayed.value * 1e3;
    state.counters["served_ms"] = ours.value * 1e3;
    state.counters["served_per_replayed"] = ours.value / replayed.value;
    if (values != names.size()) {
        g_goalMissed = true;
        state.SkipWithError("a variable had no value");
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "sw40512-simulation-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    g_folder = pattern;
    sw::writeFileAtomically(g_folder / kScdName, sw::bench::generateScd(100u * 1024 * 1024));
    for (const sw::SclIedSummary& ied : sw::listIeds(g_folder / kScdName)) {
        g_iedNames.push_back(ied.name);
    }

    // The children are forked before any thread of the other benchmark exists.
    benchmark::RegisterBenchmark("serve_every_ied_of_scd", serveVersusLoad)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("batched_read_5000_variables", batchedRead)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
    if (g_goalMissed) {
        std::fprintf(stderr, "Serving missed a goal against its yardstick (see the counters above).\n");
        return 1;
    }
    return 0;
}

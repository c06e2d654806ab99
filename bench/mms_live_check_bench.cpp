// The live check of N variables (100, 1 000 and 5 000) against one MMS server on 127.0.0.1 (the test
// server), against the bare read loop over the same server: connect, read all the variables in as few
// requests as the agreed size allows, conclude. The check adds to those reads only the mapping of each
// row to its MMS name, the typed judgement of each value and the result line's text; the goal is at most
// 1.1 times the loop at every N.
#include "core/live/live_check.h"
#include "core/mms/mms_client.h"

#include "mms_server_double.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using sw::test::MmsServerDouble;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Whether every variable was read: no error, refusal or unusable answer stands in a result.
bool allRead(const std::vector<sw::mms::AccessResult>& results, std::size_t count) {
    return results.size() == count && std::all_of(results.begin(), results.end(), [](const auto& result) {
               return result.error < 0 && !result.refused && result.unusable.empty();
           });
}

// Each iteration runs the loop and the check back to back, so the ratio does not depend on the machine's
// speed; the fastest run of each is kept, the slower ones having met a busy machine.
void BM_LiveCheckVersusReadLoop(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    MmsServerDouble::Model model;
    std::vector<sw::mms::ObjectName> names;
    std::vector<sw::live::LiveRow> rows;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string node = "GGIO" + std::to_string(i / 100 + 1);
        const std::string object = "Ind" + std::to_string(i % 100 + 1);
        model.add("IED1LD0", node + "$ST$" + object + "$stVal", MmsServerDouble::boolean(i % 2 == 0));
        names.push_back({"IED1LD0", node + "$ST$" + object + "$stVal"});
        sw::live::LiveRow row;
        row.row = i + 1;
        row.address = "127.0.0.1";
        row.reference = "IED1LD0/" + node + "." + object + ".stVal";
        row.fc = "ST";
        row.bType = "BOOLEAN";
        rows.push_back(std::move(row));
    }
    MmsServerDouble server(std::move(model));
    for (sw::live::LiveRow& row : rows) {
        row.port = std::to_string(server.port());
    }
    const sw::live::LiveCheckOptions options;

    double loopBest = -1;
    double checkBest = -1;
    for (auto _ : state) {
        auto start = Clock::now();
        sw::mms::MmsClient loop;
        loop.connect("127.0.0.1", server.port(), sw::mms::Timeouts{});
        const std::vector<sw::mms::AccessResult> read = loop.readMany(names);
        loop.conclude();
        const double loopSeconds = secondsSince(start);
        if (!allRead(read, count)) {
            state.SkipWithError("the read loop did not read every variable");
            return;
        }

        start = Clock::now();
        const auto results = sw::live::runLiveCheck(rows, options);
        const double checkSeconds = secondsSince(start);
        for (const auto& result : results) {
            if (result.status != sw::live::LiveStatus::Ok) {
                state.SkipWithError(
                    ("the check did not find a variable: " + sw::live::resultLine(result)).c_str());
                return;
            }
        }
        loopBest = loopBest < 0 ? loopSeconds : std::min(loopBest, loopSeconds);
        checkBest = checkBest < 0 ? checkSeconds : std::min(checkBest, checkSeconds);
        state.SetIterationTime(checkSeconds);
    }
    state.counters["loop_ms"] = 1000 * loopBest;
    state.counters["check_ms"] = 1000 * checkBest;
    state.counters["loop_us_per_variable"] = 1e6 * loopBest / static_cast<double>(count);
    state.counters["check_over_loop"] = checkBest / loopBest;
}
BENCHMARK(BM_LiveCheckVersusReadLoop)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();

// Working with a substation file, against a yardstick measured in the same run on the same file:
// listing the IEDs of a 100 MB SCD and loading three named IEDs of it, each against one bare parse of
// the file as the loader parses it; listing a file of 20 000 small IEDs against one of 10 000 (each
// IED's address is found through an index, so the ratio stays near 2; the program exits 1 above 3);
// and searching the tree of a 40 MB ICD's device against loading that device.

#include "scl_file_generator.h"

#include "core/common/atomic_file.h"
#include "core/scl/scl_model.h"
#include "core/scl/scl_search.h"
#include "core/xml/xml_baseline.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

std::filesystem::path g_scd;
std::filesystem::path g_icd;
std::filesystem::path g_manyIeds[2]; // 10 000 and 20 000 small IEDs

// Listing twice the IEDs may take at most this many times as long: linear growth gives 2.
constexpr double kMaxDoublingRatio = 3.0;
bool g_growthTooSteep = false;

template <class Work> double timed(Work&& work) {
    const auto start = Clock::now();
    work();
    return seconds(Clock::now() - start);
}

// The fastest of the iterations stands for each side: the others met a busy machine.
struct Best {
    double value = -1;
    void add(double seconds) { value = value < 0 ? seconds : std::min(value, seconds); }
};

void listVersusParse(benchmark::State& state) {
    Best parse;
    Best list;
    std::size_t ieds = 0;
    for (auto _ : state) {
        parse.add(timed([] { sw::xml::baseline::parseFileInPlace(g_scd, sw::limits::kSclFile); }));
        const double t = timed([&ieds] { ieds = sw::listIeds(g_scd).size(); });
        list.add(t);
        state.SetIterationTime(t);
    }
    state.counters["ieds"] = static_cast<double>(ieds);
    state.counters["parse_ms"] = parse.value * 1e3;
    state.counters["list_ms"] = list.value * 1e3;
    state.counters["list_per_parse"] = list.value / parse.value;
}

void threeIedsVersusParse(benchmark::State& state) {
    const std::vector<sw::SclIedSummary> ieds = sw::listIeds(g_scd);
    // The first, one in the middle and the last: the picks are spread over the file.
    const std::vector<std::string> picks{ieds.front().name, ieds[ieds.size() / 2].name, ieds.back().name};
    Best parse;
    Best load;
    std::size_t objects = 0;
    for (auto _ : state) {
        parse.add(timed([] { sw::xml::baseline::parseFileInPlace(g_scd, sw::limits::kSclFile); }));
        const double t = timed([&] {
            const auto devices = sw::SclIed::loadIeds(g_scd, picks);
            objects = 0;
            for (const auto& device : devices) {
                objects += device->objectCount();
            }
        });
        load.add(t);
        state.SetIterationTime(t);
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["parse_ms"] = parse.value * 1e3;
    state.counters["load3_ms"] = load.value * 1e3;
    state.counters["load3_per_parse"] = load.value / parse.value;
}

void manyIedsDoubled(benchmark::State& state) {
    Best half;
    Best full;
    std::size_t ieds = 0;
    for (auto _ : state) {
        half.add(timed([] { sw::listIeds(g_manyIeds[0]); }));
        const double t = timed([&ieds] { ieds = sw::listIeds(g_manyIeds[1]).size(); });
        full.add(t);
        state.SetIterationTime(t);
    }
    const double ratio = full.value / half.value;
    state.counters["ieds"] = static_cast<double>(ieds);
    state.counters["10k_ms"] = half.value * 1e3;
    state.counters["20k_ms"] = full.value * 1e3;
    state.counters["20k_per_10k"] = ratio;
    if (ratio > kMaxDoublingRatio) {
        g_growthTooSteep = true;
        state.SkipWithError("listing grows faster than the number of IEDs");
    }
}

// The reference of a leaf deep in the middle of the device, or a text given.
std::string searchText(const sw::SclIed& device, const char* text) {
    if (text != nullptr) {
        return text;
    }
    const auto* ld = device.logicalDevices()[device.logicalDevices().size() / 2];
    const sw::SclObject* at = ld->logicalNodes()[ld->logicalNodes().size() / 2];
    while (at->treeChildCount() > 0) {
        at = at->treeChild(at->treeChildCount() - 1 -
                           (at->kind() == sw::SclKind::LN ? at->treeChildCount() / 2 : 0));
    }
    return static_cast<const sw::SclDataAttribute*>(at)->reference();
}

// A deep attribute named whole (nullptr), and a text found under thousands of nodes.
void searchVersusLoad(benchmark::State& state, const char* text) {
    Best load;
    Best search;
    std::size_t matches = 0;
    std::size_t objects = 0;
    for (auto _ : state) {
        std::unique_ptr<sw::SclIed> device;
        load.add(timed([&device] { device = std::make_unique<sw::SclIed>(g_icd); }));
        const std::string wanted = searchText(*device, text);
        const double t = timed([&] { matches = sw::SclSearch(*device, wanted).matches().size(); });
        search.add(t);
        objects = device->objectCount();
        state.SetIterationTime(t);
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["matches"] = static_cast<double>(matches);
    state.counters["load_ms"] = load.value * 1e3;
    state.counters["search_ms"] = search.value * 1e3;
    state.counters["search_per_load"] = search.value / load.value;
}

} // namespace

int main(int argc, char** argv) {
    std::string pattern = (std::filesystem::temp_directory_path() / "sw40512-ieds-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = pattern;
    g_scd = folder / "substation.scd";
    g_icd = folder / "big.icd";
    sw::writeFileAtomically(g_scd, sw::bench::generateScd(100u * 1024 * 1024));
    sw::writeFileAtomically(g_icd, sw::bench::generateIcd(sw::bench::IcdShape{}));
    for (int k = 0; k < 2; ++k) {
        g_manyIeds[k] = folder / ("ieds" + std::to_string(k) + ".scd");
        sw::writeFileAtomically(g_manyIeds[k], sw::bench::generateManyIeds(10'000 * (k + 1)));
    }

    benchmark::RegisterBenchmark("list_ieds_of_scd", listVersusParse)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("load_three_ieds_of_scd", threeIedsVersusParse)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("list_20000_ieds_against_10000", manyIedsDoubled)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("search_deep_attribute", searchVersusLoad, nullptr)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("search_common_name", searchVersusLoad, "phsc.cval.MAG")
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (g_growthTooSteep) {
        std::fprintf(stderr, "Listing 20 000 IEDs took more than %.0f times as long as 10 000.\n",
                     kMaxDoublingRatio);
        return 1;
    }
    return 0;
}

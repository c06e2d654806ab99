// Loading an SCL file into the device model against a bare pugixml parse of the same bytes, in the
// same run, on generated files: a big single-IED ICD whose templates expand under every logical node,
// a big SCD whose first IED is small, and hostile files that the loader refuses (types doubling at
// every level, chains of long names). Each file is also measured at half its size, to show that the
// cost grows no faster than the file.
//
// Whole processes are measured too, because releasing a big model counts for what a user waits for:
// the companion's "tree --count" against a process that only parses the file, and the peak memory of
// a process that only loads against one that only parses.

#include "scl_file_generator.h"

#include "core/common/atomic_file.h"
#include "core/common/config_error.h"
#include "core/common/file_reading.h"
#include "core/scl/scl_model.h"
#include "core/xml/xml_baseline.h"

#include "child_run.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The fastest of a few runs: the others met a busy machine.
ChildRun bestOf(int runs, const std::vector<std::string>& args) {
    ChildRun best;
    for (int k = 0; k < runs; ++k) {
        const ChildRun run = runChild(args);
        if (best.seconds < 0 || (run.seconds >= 0 && run.seconds < best.seconds)) {
            best = run;
        }
    }
    return best;
}

std::string selfPath() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

// A generated file at its full size and at half of it.
struct Shape {
    const char* name;
    bool refused; // the loader is expected to refuse the file
    int iterations;
    std::string (*generate)(bool half);
};

const Shape kShapes[] = {
    {"single_ied_icd", false, 3,
     [](bool half) {
         sw::bench::IcdShape shape;
         shape.lDevices = half ? shape.lDevices / 2 : shape.lDevices;
         return sw::bench::generateIcd(shape);
     }},
    {"many_ied_scd", false, 2,
     [](bool half) { return sw::bench::generateScd((half ? 100u : 200u) * 1024 * 1024); }},
    // Thirty levels of doubling in 7.6 KB: two thousand million objects.
    {"doubling_types_refused", true, 200,
     [](bool half) { return sw::bench::generateDoublingTypes(30, half ? 3800 : 7600); }},
    // 198 levels of 5 KB names in 1.4 MB: refused at the first long name.
    {"long_name_chain_refused", true, 20,
     [](bool half) {
         return sw::bench::generateNameChain(half ? 99 : 198, 5000, (half ? 700u : 1400u) * 1024);
     }},
    // The same chain with names of the longest allowed size: refused for the text it would expand into.
    {"deep_name_chain_refused", true, 20,
     [](bool half) { return sw::bench::generateNameChain(198, 255, (half ? 700u : 1400u) * 1024); }},
};

struct Sample {
    const Shape* shape = nullptr;
    std::filesystem::path file;
    std::filesystem::path halfFile;
    ChildRun load;  // this program's --load-once
    ChildRun parse; // this program's --parse-once
    ChildRun tree;  // the companion's tree --count
    ChildRun halfTree;
};

// Loads the bytes of the file; a refusal counts as the end of the load.
std::size_t loadOrRefuse(const std::filesystem::path& file) {
    try {
        return sw::SclIed(file).objectCount();
    } catch (const sw::ConfigError&) {
        return 0;
    }
}

// Whole processes, all run before anything big is held here: a child starts with the peak of the
// process that spawned it as its own.
void measureProcesses(Sample& sample) {
    const std::string self = selfPath();
    sample.load = runChild({self, "--load-once", sample.file.string()});
    sample.parse = bestOf(3, {self, "--parse-once", sample.file.string()});
    sample.tree = bestOf(3, {SW_CLI_PATH, "tree", "--count", sample.file.string()});
    sample.halfTree = bestOf(3, {SW_CLI_PATH, "tree", "--count", sample.halfFile.string()});
}

void loadVersusParse(benchmark::State& state, const Sample* sample) {
    const std::string bytes = sw::readFileBytes(sample->file, sw::limits::kSclFile);
    double parse = 0;
    double load = 0;
    double halfLoad = 0;
    double destroy = 0;
    std::size_t objects = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        sw::xml::baseline::parse(bytes);
        const auto t1 = Clock::now();
        std::unique_ptr<sw::SclIed> device;
        try {
            device = std::make_unique<sw::SclIed>(sample->file);
        } catch (const sw::ConfigError&) {
        }
        const auto t2 = Clock::now();
        objects = device ? device->objectCount() : 0;
        device.reset();
        const auto t3 = Clock::now();
        benchmark::DoNotOptimize(loadOrRefuse(sample->halfFile));
        const auto t4 = Clock::now();

        parse += seconds(t1 - t0);
        load += seconds(t2 - t1);
        destroy += seconds(t3 - t2);
        halfLoad += seconds(t4 - t3);
        state.SetIterationTime(seconds(t2 - t1));
    }
    const double n = static_cast<double>(state.iterations());
    const double mb = 1024.0 * 1024.0;
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / mb;
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["parse_ms"] = parse / n * 1e3;
    state.counters["load_ms"] = load / n * 1e3;
    state.counters["destroy_ms"] = destroy / n * 1e3;
    state.counters["load_per_parse"] = load / parse;
    // Twice the bytes should cost no more than twice the time.
    state.counters["load_full_per_half"] = load / halfLoad;
    state.counters["peak_MB"] = static_cast<double>(sample->load.peakKb) / 1024.0;
    state.counters["document_peak_MB"] = static_cast<double>(sample->parse.peakKb) / 1024.0;
    state.counters["process_tree_count_ms"] = sample->tree.seconds * 1e3;
    state.counters["process_parse_ms"] = sample->parse.seconds * 1e3;
    state.counters["process_tree_per_parse"] = sample->tree.seconds / sample->parse.seconds;
    state.counters["process_full_per_half"] = sample->tree.seconds / sample->halfTree.seconds;
    // A refused file must have been refused in every process, a sound one loaded.
    const int expectedExit = sample->shape->refused ? 1 : 0;
    state.counters["exit_codes_as_expected"] =
        sample->load.exitCode == expectedExit && sample->tree.exitCode == expectedExit &&
                sample->halfTree.exitCode == expectedExit && sample->parse.exitCode == 0
            ? 1
            : 0;
    if (objects != 0) {
        // The allowance: twice the file plus 150 bytes per model object.
        state.counters["budget_MB"] =
            (2.0 * static_cast<double>(bytes.size()) + 150.0 * static_cast<double>(objects)) / mb;
        state.counters["peak_bytes_per_object"] =
            static_cast<double>(sample->load.peakKb) * 1024.0 / static_cast<double>(objects);
        state.counters["model_bytes_per_object"] =
            static_cast<double>(sample->load.peakKb - sample->parse.peakKb) * 1024.0 /
            static_cast<double>(objects);
    }
}

int singleShot(const std::string& mode, const char* file) {
    for (const Shape& shape : kShapes) {
        if (mode == std::string("--generate=") + shape.name ||
            mode == std::string("--generate-half=") + shape.name) {
            sw::writeFileAtomically(file, shape.generate(mode.rfind("--generate-half=", 0) == 0));
            return 0;
        }
    }
    if (mode == "--load-once") {
        try {
            const sw::SclIed device{std::filesystem::path(file)};
            std::printf("%zu\n", device.objectCount());
        } catch (const sw::ConfigError& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
        return 0;
    }
    // The document alone, read the way the loader reads it: the difference is the model's own memory.
    sw::xml::baseline::parseFileInPlace(file, sw::limits::kSclFile);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strncmp(argv[1], "--", 2) == 0 && std::strncmp(argv[1], "--benchmark", 11) != 0) {
        return singleShot(argv[1], argv[2]);
    }

    std::string pattern = (std::filesystem::temp_directory_path() / "sw40512-scl-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = pattern;
    // Generated by children, so that this process never holds a big file before it measures others.
    const std::string self = selfPath();
    std::vector<std::unique_ptr<Sample>> samples;
    for (const Shape& shape : kShapes) {
        auto sample = std::make_unique<Sample>();
        sample->shape = &shape;
        sample->file = folder / (std::string(shape.name) + ".scd");
        sample->halfFile = folder / (std::string(shape.name) + "_half.scd");
        if (runChild({self, std::string("--generate=") + shape.name, sample->file.string()}).exitCode != 0 ||
            runChild({self, std::string("--generate-half=") + shape.name, sample->halfFile.string()})
                    .exitCode != 0) {
            std::fprintf(stderr, "Cannot generate %s\n", shape.name);
            return 1;
        }
        samples.push_back(std::move(sample));
    }
    for (auto& sample : samples) {
        measureProcesses(*sample);
        benchmark::RegisterBenchmark(sample->shape->name, loadVersusParse, sample.get())
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(sample->shape->iterations);
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}

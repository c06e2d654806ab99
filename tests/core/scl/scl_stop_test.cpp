#include "core/common/work_stopped.h"
#include "core/scl/scl_model.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory_resource>
#include <stop_token>
#include <string>

namespace sw {
namespace {

// One logical device of `nodes` generic I/O nodes besides LLN0, each with a few data objects, and a
// data set of LLN0 over the first of them.
std::string manyNodes(std::size_t nodes) {
    std::string scl = R"(<SCL><IED name="Dev"><AccessPoint name="AP"><Server><LDevice inst="LD">)"
                      R"(<LN0 lnClass="LLN0" lnType="L0"><DataSet name="All">)"
                      R"(<FCDA ldInst="LD" lnClass="GGIO" lnInst="1" doName="Ind1" daName="stVal" fc="ST"/>)"
                      R"(</DataSet></LN0>)";
    for (std::size_t n = 1; n <= nodes; ++n) {
        scl += R"(<LN lnClass="GGIO" inst=")" + std::to_string(n) + R"(" lnType="G"/>)";
    }
    scl += R"(</LDevice></Server></AccessPoint></IED><DataTypeTemplates><LNodeType id="L0" lnClass="LLN0"/>)"
           R"(<LNodeType id="G" lnClass="GGIO">)";
    for (int k = 1; k <= 5; ++k) {
        scl += R"(<DO name="Ind)" + std::to_string(k) + R"(" type="S"/>)";
    }
    return scl + R"(</LNodeType><DOType id="S"><DA name="stVal" bType="BOOLEAN" fc="ST"/>)"
                 R"(<DA name="q" bType="Quality" fc="ST"/><DA name="t" bType="Timestamp" fc="ST"/></DOType>)"
                 R"(</DataTypeTemplates></SCL>)";
}

// What the device's arena takes from the system, block by block; when given a stop source, it asks
// the load to stop at the first block, that is once the building has begun.
class ArenaBlocks : public std::pmr::memory_resource {
public:
    explicit ArenaBlocks(std::stop_source* stopAtFirst = nullptr) : m_stopAtFirst(stopAtFirst) {}

    std::size_t blocks = 0;
    std::size_t bytesHeld = 0;

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        ++blocks;
        bytesHeld += bytes;
        if (m_stopAtFirst != nullptr) {
            m_stopAtFirst->request_stop();
        }
        return std::pmr::new_delete_resource()->allocate(bytes, alignment);
    }
    void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override {
        bytesHeld -= bytes;
        std::pmr::new_delete_resource()->deallocate(block, bytes, alignment);
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }

    std::stop_source* m_stopAtFirst;
};

// The arena of every device made in the scope draws from `resource`.
class ArenaFrom {
public:
    explicit ArenaFrom(std::pmr::memory_resource* resource)
        : m_previous(std::pmr::set_default_resource(resource)) {}
    ~ArenaFrom() { std::pmr::set_default_resource(m_previous); }
    ArenaFrom(const ArenaFrom&) = delete;
    ArenaFrom& operator=(const ArenaFrom&) = delete;

private:
    std::pmr::memory_resource* m_previous;
};

TEST(SclStop, EveryWayOfLoadingGivenAStoppedTokenThrowsWorkStopped) {
    const std::string bytes = manyNodes(3);
    const test::TempDir dir;
    const std::filesystem::path file = dir.path() / "many.icd";
    test::writeFile(file, bytes);
    std::stop_source cancel;
    cancel.request_stop();
    const std::stop_token stop = cancel.get_token();
    const struct {
        const char* what;
        std::function<void()> load;
    } loads[] = {
        {"loadIeds of a file", [&] { SclIed::loadIeds(file, {""}, {}, stop); }},
        {"loadIeds of bytes", [&] { SclIed::loadIeds(bytes, "many.icd", {""}, {}, stop); }},
        {"listIeds of a file", [&] { listIeds(file, stop); }},
        {"listIeds of bytes", [&] { listIeds(bytes, "many.icd", stop); }},
    };
    for (const auto& each : loads) {
        EXPECT_THROW(each.load(), WorkStopped) << each.what;
    }
}

TEST(SclStop, ALoadStoppedWhileItBuildsEndsSoonAndKeepsNothingOfTheDevice) {
    const std::string bytes = manyNodes(400);
    ArenaBlocks whole;
    {
        const ArenaFrom scope(&whole);
        const auto devices = SclIed::loadIeds(bytes, "many.icd", {""});
        ASSERT_EQ(devices.size(), 1u);
        EXPECT_EQ(devices[0]->logicalDevices()[0]->logicalNodes().size(), 401u);
    }

    std::stop_source cancel;
    ArenaBlocks stopped(&cancel);
    {
        const ArenaFrom scope(&stopped);
        EXPECT_THROW(SclIed::loadIeds(bytes, "many.icd", {""}, {}, cancel.get_token()), WorkStopped);
    }
    ASSERT_GT(stopped.blocks, 0u) << "the stop came once the building had begun";
    EXPECT_LT(stopped.blocks, whole.blocks) << "the building went on to the end after the stop";
    EXPECT_EQ(stopped.bytesHeld, 0u) << "part of the stopped device was kept";
}

} // namespace
} // namespace sw

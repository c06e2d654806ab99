#pragma once

#include "core/scl/data_set_member_resolver.h"
#include "core/scl/first_match_index.h"
#include "core/scl/scl_model.h"
#include "core/scl/scl_templates.h"

#include <pugixml.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sw {

// An SCL file parsed once, for listing its IEDs or building several of them.
struct SclDocument {
    pugi::xml_document document;
    SclSource source;
    bool missing = false; // the file does not exist: nothing was parsed

    // Parses the file (a regular file within the SCL size limit) or the bytes; throws ConfigError, or
    // WorkStopped when `stop` was requested before or during the parse (the parse itself runs to its end).
    void parseFile(const std::filesystem::path& file, std::stop_token stop = {});
    void parseBuffer(std::string_view bytes, const std::string& displayName, std::stop_token stop = {});

    pugi::xml_node scl() const;
    // The IED elements in document order.
    std::vector<pugi::xml_node> ieds() const;
    // The IED at `position` (from 0) among those of that name; the first IED of all for an empty name.
    pugi::xml_node ied(std::string_view name, std::size_t position = 0) const;
    // The access points of an IED element of this document that the Communication section connects, in
    // document order. A ConnectedAP names its IED by name alone: where IEDs share a name, the k-th
    // ConnectedAP of that name and access point goes to the k-th IED of the name (to the last one when
    // there are fewer IEDs). The section is read once, on the first call, whatever the number of IEDs.
    const std::vector<SclAddress>& addressesOf(pugi::xml_node ied) const;

private:
    void indexAddresses() const;
    mutable bool m_addressesIndexed = false;
    mutable std::unordered_map<const void*, std::vector<SclAddress>> m_addresses; // by IED element
};

// Builds a SclIed from an SCL document: one IED, in two passes (objects and types first, data
// sets after the whole IED exists, so a member may name a later logical device).
class SclLoader {
public:
    SclLoader(SclIed& device, const SclLoadLimits& limits);
    ~SclLoader();

    // Each throws WorkStopped soon after `stop` is requested, leaving the device to be dropped.
    void decodeDevice(const std::filesystem::path& file, std::stop_token stop = {});
    void decodeBuffer(std::string_view bytes, const std::string& displayName, std::stop_token stop = {});
    // Builds the device from `ied` of a parsed document; the document outlives the call.
    void decodeIed(const SclDocument& document, pugi::xml_node ied, std::stop_token stop = {});

private:
    void decodeServer(pugi::xml_node scl, pugi::xml_node ied);
    void decodeLogicalDevice(SclLogicalDevice& ld, pugi::xml_node element, bool dataSetPass);
    void decodeLogicalNode(SclLogicalNode& ln, pugi::xml_node element);
    void decodeDataSets(SclLogicalNode& ln, pugi::xml_node element);
    void decodeGooseControls(SclLogicalNode& ln, pugi::xml_node element);
    void decodeReportControl(const SclLogicalNode& ln, pugi::xml_node element);
    void decodeDataObject(SclDataObject& object, ObjectTemplate& element, std::size_t depth);
    // The values a node's instance gives its attributes (DOI, SDI and DAI with a Val), over the types'.
    void decodeInstanceValues(SclLogicalNode& ln, pugi::xml_node element);
    template <class Parent> void decodeInstanceValues(Parent& parent, pugi::xml_node element);
    void decodeAttribute(SclDataAttribute& attribute, AttributeTemplate& element,
                         const std::string* inheritedFc, std::size_t depth);
    void decodeDataSet(SclDataSet& dataSet, pugi::xml_node element);
    // Counts what the IED's logical nodes expand into and refuses the file before anything is built
    // when that breaks a limit or is out of all proportion to the file's size.
    void checkExpansion(pugi::xml_node server);
    [[noreturn]] void tooDeep() const;
    [[noreturn]] void tooManyObjects() const;

    template <class T> T* create(SclObject& parent, std::size_t index, std::size_t depth);
    // Room for up to capacity entries in the device's arena; the list is cut to what was filled.
    template <class T> std::span<T*> reserveList(std::size_t capacity);
    const std::string* pooled(pugi::xml_node element, const char* attribute);

    SclIed& m_device;
    // The EnumType of each enumeration of the node being built, while its instance gives values.
    bool m_nodeHasValues = false;
    std::unordered_map<const SclDataAttribute*, std::string_view> m_enumTypes;
    StringPool& m_pool;
    SclLoadLimits m_limits;
    std::stop_token m_stop;
    SclSource m_source;
    std::unique_ptr<TemplateIndex> m_templates;
    DataSetMemberResolver m_members;
    FirstMatchIndex m_dataSetByName; // the GOOSE blocks' data sets, scoped by node
};

} // namespace sw

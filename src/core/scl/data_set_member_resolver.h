#pragma once

#include "core/scl/first_match_index.h"
#include "core/scl/scl_model.h"
#include "core/scl/scl_templates.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sw {

class StringPool;

// Finds the attribute each FCDA of a device's data sets names. It runs once the whole device is built,
// so that a member may name a later logical device; where names repeat, the first object in document
// order counts, and every scope is indexed at most once, so a device of many members stays linear.
class DataSetMemberResolver {
public:
    // `source` is read at every call: the loader sets it before the first one.
    DataSetMemberResolver(const SclIed& device, StringPool& pool, const SclSource& source);

    // The member an FCDA names; for one the model does not hold, the FCDA as written.
    SclDataSetMember resolve(pugi::xml_node fcda);

private:
    // An element of an array on a member's path: the array's data object or attribute and the index.
    struct ArrayElement {
        const SclObject* array = nullptr;
        std::uint32_t index = 0;
    };
    // The attribute an FCDA names, or null; a dotted doName or daName is a path from the first part.
    // `elements` receives the array elements the path names, in path order.
    const SclDataAttribute* findMember(pugi::xml_node fcda, bool& wholeObject,
                                       std::vector<ArrayElement>& elements);
    // The attribute's reference with "(index)" after each array of `elements`.
    static std::string elementReference(const SclDataAttribute& attribute,
                                        const std::vector<ArrayElement>& elements);
    // The node with the FCDA's prefix, class and instance; for LLN0 the class alone.
    const SclLogicalNode* findMemberNode(const SclLogicalDevice& ld, pugi::xml_node fcda);
    static std::string nodeKey(std::string_view prefix, std::string_view lnClass, std::string_view inst);

    const SclIed& m_device;
    StringPool& m_pool;
    const SclSource& m_source;
    FirstMatchIndex m_firstMatch;
    std::unordered_map<const SclLogicalDevice*, std::unordered_map<std::string, const SclLogicalNode*>>
        m_nodeByName;
};

} // namespace sw

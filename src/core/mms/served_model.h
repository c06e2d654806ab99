#pragma once

#include "core/mms/ber.h"
#include "core/mms/mms_pdu.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The model a server serves: logical devices holding named variables (structures, arrays and leaves
// kept as their MMS Data encodings) and named variable lists.
namespace sw::mms {

// A leaf's value as a whole MMS Data encoding. Nearly every encoding is short and kept inside the node;
// a longer one (a text, a long octet string) on the heap. A model holds millions of them.
class LeafEncoding {
public:
    LeafEncoding() = default;
    LeafEncoding(ByteView bytes) { assign(bytes); } // NOLINT(google-explicit-constructor): a value's bytes
    LeafEncoding(const Bytes& bytes) : LeafEncoding(ByteView(bytes)) {}
    LeafEncoding(const LeafEncoding& other) { assign(other.view()); }
    LeafEncoding(LeafEncoding&& other) noexcept;
    LeafEncoding& operator=(const LeafEncoding& other);
    LeafEncoding& operator=(LeafEncoding&& other) noexcept;
    ~LeafEncoding() { release(); }

    ByteView view() const { return {m_size <= kInline ? m_inline : m_heap, m_size}; }
    operator ByteView() const { return view(); } // NOLINT(google-explicit-constructor)
    std::size_t size() const { return m_size; }
    std::uint8_t operator[](std::size_t i) const { return view()[i]; }
    bool operator==(const LeafEncoding& other) const;

private:
    static constexpr std::size_t kInline = 12;
    void assign(ByteView bytes);
    void release();

    std::uint32_t m_size = 0;
    union {
        std::uint8_t m_inline[kInline] = {};
        std::uint8_t* m_heap;
    };
};

// One variable of the model or a component of one. A leaf holds its value as a whole MMS Data encoding.
struct ServedNode {
    std::string name; // the component's name; empty for an array's elements
    DataType type = DataType::Structure;
    bool moving = false; // a measured value: reads see it move with time
    // Bits of a bit string, integer or unsigned; octets of an octet or visible string (negative: at
    // most that many); 32 or 64 for a floating point number; elements of an array.
    std::int32_t size = 0;
    std::vector<ServedNode> components; // a structure's components in order; an array's elements
    LeafEncoding value;                 // a leaf's MMS Data encoding

    const ServedNode* component(std::string_view name) const;
    ServedNode* component(std::string_view name);
};

// A logical device: its variables (the logical nodes) by name and its named variable lists.
struct ServedDomain {
    std::string name;
    std::vector<ServedNode> variables;
    std::map<std::string, std::vector<ListMember>> lists;
    // Every variable and component name, sorted; made by listNames() when a client first asks for the
    // names, so that a model nobody browses does not hold them.
    std::vector<std::string> names;

    void listNames();
};

struct ServedModel {
    std::vector<ServedDomain> domains;

    // Sorts domains and variables; call once the model is complete.
    void index();
    const ServedDomain* domain(std::string_view name) const;
    ServedDomain* domain(std::string_view name);
    // The node an item names ("GGIO1$ST$Ind1$stVal"), or null.
    ServedNode* find(const ObjectName& name);
};

// The part of a node the alternate access steps select, or null.
ServedNode* selectPart(ServedNode* node, std::span<const AccessStep> steps);
// Whether `data` is a value of the node's type and size, to be written in its place.
bool fitsNode(const ServedNode& node, const BerElement& data);
// Writes a value that fits the node in its place; a written value no longer moves.
void storeValue(ServedNode& node, const BerElement& data);
// The value of an integer or unsigned leaf, or nothing.
std::optional<std::int64_t> leafInteger(const ServedNode* node);

} // namespace sw::mms

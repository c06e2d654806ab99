#include "core/mms/served_model.h"

#include <algorithm>
#include <cstring>

namespace sw::mms {

namespace {

void collectNames(const ServedNode& node, const std::string& prefix, std::vector<std::string>& names) {
    if (node.type != DataType::Structure) {
        return; // array elements and leaves have no names of their own
    }
    for (const ServedNode& component : node.components) {
        std::string name = prefix + "$" + component.name; // a copy: the list grows below
        names.push_back(name);
        collectNames(component, name, names);
    }
}

template <class Node> Node* findComponent(std::vector<Node>& components, std::string_view name) {
    for (Node& component : components) {
        if (component.name == name) {
            return &component;
        }
    }
    return nullptr;
}

} // namespace

// The part of a node the steps select, or null.
ServedNode* selectPart(ServedNode* node, std::span<const AccessStep> steps) {
    for (const AccessStep& step : steps) {
        if (node == nullptr) {
            return nullptr;
        }
        if (step.isIndex) {
            node = node->type == DataType::Array && step.index < node->components.size()
                       ? &node->components[step.index]
                       : nullptr;
        } else {
            node = node->type == DataType::Structure ? node->component(step.component) : nullptr;
        }
    }
    return node;
}

// Whether `data` is a value of the node's type, to be written in its place.
bool fitsNode(const ServedNode& node, const BerElement& data) {
    if (data.tag.tagClass != TagClass::Context || data.tag.number != static_cast<std::uint32_t>(node.type)) {
        return false;
    }
    const std::size_t length = data.content.size();
    const auto limit = static_cast<std::size_t>(node.size < 0 ? -std::int64_t{node.size} : node.size);
    switch (node.type) {
    case DataType::Structure:
    case DataType::Array: {
        if (!data.tag.constructed) {
            return false;
        }
        BerReader members = BerReader::inside(data);
        for (const ServedNode& component : node.components) {
            if (members.atEnd() || !fitsNode(component, members.next())) {
                return false;
            }
        }
        return members.atEnd();
    }
    case DataType::Boolean:
        return length == 1;
    case DataType::BitString:
        return length >= 1 && data.content[0] < 8 &&
               (length - 1) * 8 - (length > 1 ? data.content[0] : 0) <= limit &&
               (node.size < 0 || (length - 1) * 8 - data.content[0] == limit);
    case DataType::Integer:
    case DataType::Unsigned:
        return length >= 1 && length <= limit / 8 + 1;
    case DataType::FloatingPoint:
        return length == (node.size == 64 ? 9u : 5u);
    case DataType::OctetString:
    case DataType::VisibleString:
    case DataType::MmsString:
        return length <= limit && (node.size < 0 || node.type != DataType::OctetString || length == limit);
    case DataType::UtcTime:
        return length == 8;
    case DataType::BinaryTime:
        return length == 4 || length == 6;
    default:
        return !data.tag.constructed;
    }
}

void storeValue(ServedNode& node, const BerElement& data) {
    if (node.type == DataType::Structure || node.type == DataType::Array) {
        BerReader members = BerReader::inside(data);
        for (ServedNode& component : node.components) {
            storeValue(component, members.next());
        }
        return;
    }
    BerWriter out;
    out.primitive(data.tag, data.content);
    node.value = out.take();
    node.moving = false; // a written value stays as written
}

std::optional<std::int64_t> leafInteger(const ServedNode* node) {
    if (node == nullptr || (node->type != DataType::Integer && node->type != DataType::Unsigned)) {
        return std::nullopt;
    }
    try {
        BerReader reader(node->value.view());
        const BerElement element = reader.next();
        return node->type == DataType::Integer ? decodeInteger(element)
                                               : static_cast<std::int64_t>(decodeUnsignedData(element));
    } catch (const ProtocolError&) {
        return std::nullopt;
    }
}

const ServedNode* ServedNode::component(std::string_view wanted) const {
    return findComponent(const_cast<std::vector<ServedNode>&>(components), wanted);
}

ServedNode* ServedNode::component(std::string_view wanted) {
    return findComponent(components, wanted);
}

LeafEncoding::LeafEncoding(LeafEncoding&& other) noexcept : m_size(other.m_size) {
    std::memcpy(m_inline, other.m_inline, kInline); // the inline bytes or the heap pointer
    other.m_size = 0;
}

LeafEncoding& LeafEncoding::operator=(const LeafEncoding& other) {
    if (this != &other) {
        release();
        assign(other.view());
    }
    return *this;
}

LeafEncoding& LeafEncoding::operator=(LeafEncoding&& other) noexcept {
    if (this != &other) {
        release();
        m_size = other.m_size;
        std::memcpy(m_inline, other.m_inline, kInline);
        other.m_size = 0;
    }
    return *this;
}

bool LeafEncoding::operator==(const LeafEncoding& other) const {
    const ByteView a = view();
    const ByteView b = other.view();
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

void LeafEncoding::assign(ByteView bytes) {
    m_size = static_cast<std::uint32_t>(bytes.size());
    if (m_size > kInline) {
        m_heap = new std::uint8_t[m_size];
    }
    if (!bytes.empty()) {
        std::memcpy(m_size <= kInline ? m_inline : m_heap, bytes.data(), bytes.size());
    }
}

void LeafEncoding::release() {
    if (m_size > kInline) {
        delete[] m_heap;
    }
    m_size = 0;
}

void ServedModel::index() {
    std::sort(domains.begin(), domains.end(),
              [](const ServedDomain& a, const ServedDomain& b) { return a.name < b.name; });
    for (ServedDomain& domain : domains) {
        std::sort(domain.variables.begin(), domain.variables.end(),
                  [](const ServedNode& a, const ServedNode& b) { return a.name < b.name; });
        domain.names.clear();
    }
}

void ServedDomain::listNames() {
    if (!names.empty() || variables.empty()) {
        return;
    }
    for (const ServedNode& variable : variables) {
        names.push_back(variable.name);
        collectNames(variable, variable.name, names);
    }
    std::sort(names.begin(), names.end());
}

const ServedDomain* ServedModel::domain(std::string_view name) const {
    return const_cast<ServedModel*>(this)->domain(name);
}

ServedDomain* ServedModel::domain(std::string_view name) {
    const auto found = std::lower_bound(domains.begin(), domains.end(), name,
                                        [](const ServedDomain& d, std::string_view n) { return d.name < n; });
    return found != domains.end() && found->name == name ? &*found : nullptr;
}

ServedNode* ServedModel::find(const ObjectName& name) {
    ServedDomain* holder = domain(name.domain);
    if (holder == nullptr) {
        return nullptr;
    }
    std::string_view rest = name.item;
    const std::size_t cut = rest.find('$');
    const std::string_view first = rest.substr(0, cut);
    const auto found =
        std::lower_bound(holder->variables.begin(), holder->variables.end(), first,
                         [](const ServedNode& node, std::string_view n) { return node.name < n; });
    if (found == holder->variables.end() || found->name != first) {
        return nullptr;
    }
    ServedNode* node = &*found;
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    while (node != nullptr && cut != std::string_view::npos) {
        const std::size_t next = rest.find('$');
        node = node->type == DataType::Structure ? node->component(rest.substr(0, next)) : nullptr;
        if (next == std::string_view::npos) {
            break;
        }
        rest = rest.substr(next + 1);
    }
    return node;
}

} // namespace sw::mms

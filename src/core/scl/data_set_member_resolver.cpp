#include "core/scl/data_set_member_resolver.h"

#include "core/scl/string_pool.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace sw {

DataSetMemberResolver::DataSetMemberResolver(const SclIed& device, StringPool& pool, const SclSource& source)
    : m_device(device), m_pool(pool), m_source(source) {}

namespace {

template <class Visit> bool eachDoPreOrder(SclList<SclDataObject> list, Visit& visit) {
    for (const SclDataObject* object : list) {
        if (!visit(*object) || !eachDoPreOrder(object->dataObjects(), visit)) {
            return false;
        }
    }
    return true;
}

template <class Visit> bool eachDaPreOrder(SclList<SclDataAttribute> list, Visit& visit) {
    for (const SclDataAttribute* attribute : list) {
        if (!visit(*attribute) || !eachDaPreOrder(attribute->dataAttributes(), visit)) {
            return false;
        }
    }
    return true;
}

// The next part of a dotted name: "mag.f" gives "mag", then "f".
std::string_view nextPart(std::string_view& path) {
    const std::size_t dot = path.find('.');
    const std::string_view part = path.substr(0, dot);
    path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
    return part;
}

template <class T> const T* childNamed(SclList<T> list, std::string_view name) {
    for (const T* each : list) {
        if (each->name() == name) {
            return each;
        }
    }
    return nullptr;
}

// An array index as SCL writes one, in "ix" or between parentheses: decimal digits only.
std::optional<std::uint32_t> arrayIndex(std::string_view text) {
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// One part of a doName or daName: "phsAHar(7)" names element 7 of the array phsAHar.
struct NamePart {
    std::string_view name;
    std::optional<std::uint32_t> index;
    bool valid = true;
};

NamePart namePart(std::string_view part) {
    NamePart out{part, std::nullopt};
    const std::size_t open = part.find('(');
    if (open == std::string_view::npos) {
        out.valid = part.find(')') == std::string_view::npos;
        return out;
    }
    out.name = part.substr(0, open);
    out.index = part.back() == ')' ? arrayIndex(part.substr(open + 1, part.size() - open - 2)) : std::nullopt;
    out.valid = out.index.has_value();
    return out;
}

bool withinArray(const SclObject& object, std::uint32_t index) {
    return object.arraySize() != 0 &&
           (object.arraySize() == SclObject::kUnknownArraySize || index < object.arraySize());
}

const std::string& nameOf(const SclObject& object) {
    return object.kind() == SclKind::DO ? static_cast<const SclDataObject&>(object).name()
                                        : static_cast<const SclDataAttribute&>(object).name();
}

} // namespace

SclDataSetMember DataSetMemberResolver::resolve(pugi::xml_node fcda) {
    SclDataSetMember member;
    std::vector<ArrayElement> elements;
    member.attribute = findMember(fcda, member.wholeObject, elements);
    if (member.attribute != nullptr && !elements.empty()) {
        member.elementReference = m_pool.intern(elementReference(*member.attribute, elements));
    }
    if (member.attribute == nullptr) {
        std::string written(m_source.name(fcda, "ldInst"));
        written += '/';
        written += m_source.name(fcda, "prefix");
        written += m_source.name(fcda, "lnClass");
        written += m_source.name(fcda, "lnInst");
        written += '.';
        written += m_source.name(fcda, "doName");
        if (const std::string_view daName = m_source.name(fcda, "daName"); !daName.empty()) {
            written += '.';
            written += daName;
        }
        if (const std::string_view ix = m_source.name(fcda, "ix"); !ix.empty()) {
            written += " ix ";
            written += ix;
        }
        written += " [";
        written += m_source.name(fcda, "fc");
        written += ']';
        member.written = m_pool.intern(written);
    }
    return member;
}

std::string DataSetMemberResolver::elementReference(const SclDataAttribute& attribute,
                                                    const std::vector<ArrayElement>& elements) {
    std::vector<const SclObject*> chain;
    const SclObject* at = &attribute;
    while (at != nullptr && (at->kind() == SclKind::DA || at->kind() == SclKind::DO)) {
        chain.push_back(at);
        at = at->parent();
    }
    std::string out =
        at != nullptr && at->kind() == SclKind::LN ? static_cast<const SclLogicalNode*>(at)->reference() : "";
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        out += '.';
        out += nameOf(**it);
        for (const ArrayElement& element : elements) {
            if (element.array == *it) {
                out += '(' + std::to_string(element.index) + ')';
            }
        }
    }
    return out;
}

const SclLogicalNode* DataSetMemberResolver::findMemberNode(const SclLogicalDevice& ld, pugi::xml_node fcda) {
    const std::string_view lnClass = m_source.name(fcda, "lnClass");
    if (lnClass == "LLN0") {
        // There is one LLN0 per logical device; its prefix and instance are empty whatever an FCDA says.
        const std::string* key = m_pool.find(lnClass);
        return key == nullptr ? nullptr
                              : m_firstMatch.find<SclLogicalNode>(
                                    &ld, key,
                                    [&ld](auto visit) {
                                        for (const SclLogicalNode* each : ld.logicalNodes()) {
                                            if (!visit(*each)) {
                                                return false;
                                            }
                                        }
                                        return true;
                                    },
                                    [](const SclLogicalNode& each) { return &each.lnClass(); });
    }
    // Indexed by the whole node name once per logical device; the first node of each name counts.
    auto& nodes = m_nodeByName[&ld];
    if (nodes.empty()) {
        for (const SclLogicalNode* ln : ld.logicalNodes()) {
            nodes.try_emplace(nodeKey(ln->prefix(), ln->lnClass(), ln->instance()), ln);
        }
    }
    const auto found =
        nodes.find(nodeKey(m_source.name(fcda, "prefix"), lnClass, m_source.name(fcda, "lnInst")));
    return found == nodes.end() ? nullptr : found->second;
}

std::string DataSetMemberResolver::nodeKey(std::string_view prefix, std::string_view lnClass,
                                           std::string_view inst) {
    // A separator no name holds, so that "A"+"BCD" and "AB"+"CD" stay apart.
    std::string key(prefix);
    key += '\n';
    key += lnClass;
    key += '\n';
    key += inst;
    return key;
}

const SclDataAttribute* DataSetMemberResolver::findMember(pugi::xml_node fcda, bool& wholeObject,
                                                          std::vector<ArrayElement>& elements) {
    // A text missing from the pool names no object of the model; an empty one names none either.
    auto key = [this](std::string_view text) -> const std::string* {
        return text.empty() ? nullptr : m_pool.find(text);
    };
    // An element of an array is named by an index after the array's name, "phsAHar(7)", or by "ix",
    // which belongs to the first array on the path. Where both are written they must agree.
    const SclObject* firstArray = nullptr;
    const auto step = [&](const SclObject& object, const NamePart& part) {
        if (part.index) {
            if (!withinArray(object, *part.index)) {
                return false;
            }
            elements.push_back({&object, *part.index});
        } else if (firstArray == nullptr && object.arraySize() != 0) {
            firstArray = &object;
        }
        return true;
    };
    const std::string* ldInst = key(m_source.name(fcda, "ldInst"));
    std::string_view doPath = m_source.name(fcda, "doName");
    NamePart part = namePart(nextPart(doPath));
    const std::string* doName = key(part.name);
    if (ldInst == nullptr || doName == nullptr || !part.valid) {
        return nullptr;
    }

    const SclList<SclLogicalDevice> lDevices = m_device.logicalDevices();
    const SclLogicalDevice* ld = m_firstMatch.find<SclLogicalDevice>(
        &m_device, ldInst,
        [&lDevices](auto visit) {
            for (const SclLogicalDevice* each : lDevices) {
                if (!visit(*each)) {
                    return false;
                }
            }
            return true;
        },
        [](const SclLogicalDevice& each) { return &each.name(); });
    if (ld == nullptr) {
        return nullptr;
    }
    const SclLogicalNode* ln = findMemberNode(*ld, fcda);
    if (ln == nullptr) {
        return nullptr;
    }
    // The first part of a path anywhere in the node, as a plain name is found; each further part among
    // the sub-data objects of the one before.
    const SclDataObject* object = m_firstMatch.find<SclDataObject>(
        ln, doName, [ln](auto visit) { return eachDoPreOrder(ln->dataObjects(), visit); },
        [](const SclDataObject& each) { return &each.name(); });
    for (;;) {
        if (object == nullptr || !step(*object, part)) {
            return nullptr;
        }
        if (doPath.empty()) {
            break;
        }
        part = namePart(nextPart(doPath));
        object = part.valid ? childNamed(object->dataObjects(), part.name) : nullptr;
    }
    const SclDataAttribute* attribute = nullptr;
    std::string_view daPath = m_source.name(fcda, "daName");
    if (daPath.empty()) {
        wholeObject = true;
        attribute = object->firstAttribute();
    } else {
        part = namePart(nextPart(daPath));
        const std::string* daKey = part.valid ? key(part.name) : nullptr;
        if (daKey == nullptr) {
            return nullptr;
        }
        attribute = m_firstMatch.find<SclDataAttribute>(
            object, daKey, [object](auto visit) { return eachDaPreOrder(object->dataAttributes(), visit); },
            [](const SclDataAttribute& each) { return &each.name(); });
        for (;;) {
            if (attribute == nullptr || !step(*attribute, part)) {
                return nullptr;
            }
            if (daPath.empty()) {
                break;
            }
            part = namePart(nextPart(daPath));
            attribute = part.valid ? childNamed(attribute->dataAttributes(), part.name) : nullptr;
        }
    }
    if (const std::string_view ixText = m_source.name(fcda, "ix"); !ixText.empty()) {
        const std::optional<std::uint32_t> ix = arrayIndex(ixText);
        if (!ix) {
            return nullptr;
        }
        if (!elements.empty()) {
            return elements.front().index == *ix ? attribute : nullptr;
        }
        if (firstArray == nullptr || !withinArray(*firstArray, *ix)) {
            return nullptr;
        }
        elements.push_back({firstArray, *ix});
    }
    return attribute;
}

} // namespace sw

#include "core/scl/scl_loader.h"

#include "core/common/path_text.h"
#include "core/common/trim.h"

#include "core/common/config_error.h"
#include "core/common/numbers.h"
#include "core/common/work_stopped.h"
#include "core/scl/string_pool.h"
#include "core/xml/xml.h"

#include <algorithm>
#include <initializer_list>
#include <new>
#include <optional>
#include <system_error>
#include <type_traits>

namespace sw {

namespace {

pugi::xml_node firstChildNamed(pugi::xml_node parent, std::string_view name) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && hasLocalName(child, name)) {
            return child;
        }
    }
    return {};
}

// Calls visit on every element child with the given local name, in document order; comments and
// other names are passed over.
template <class Visit> void forEachChild(pugi::xml_node parent, std::string_view name, Visit visit) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && hasLocalName(child, name)) {
            visit(child);
        }
    }
}

std::size_t countChildren(pugi::xml_node parent, std::string_view name) {
    std::size_t count = 0;
    forEachChild(parent, name, [&count](pugi::xml_node) { ++count; });
    return count;
}

// Saturating, without compiler built-ins, which MSVC lacks.
std::uint64_t add(std::uint64_t a, std::uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

std::uint64_t multiply(std::uint64_t a, std::uint64_t b) {
    return a != 0 && b > UINT64_MAX / a ? UINT64_MAX : a * b;
}

// Small files get a fixed allowance, so that a tiny file with a few rich types is never refused.
constexpr std::uint64_t kMinObjectAllowance = 100'000;
constexpr std::uint64_t kMinTextAllowance = 16u * 1024 * 1024;

// Whether to stop is looked at once every 4096 objects built: well under a millisecond of work.
constexpr std::size_t kStopCheckMask = 4096 - 1;

bool isLogicalNode(pugi::xml_node node) {
    return node.type() == pugi::node_element && (hasLocalName(node, "LN0") || hasLocalName(node, "LN"));
}

template <class T> T* findNamed(std::span<T*> list, std::string_view name) {
    for (T* each : list) {
        if (each->name() == name) {
            return each;
        }
    }
    return nullptr;
}

} // namespace

void SclDocument::parseFile(const std::filesystem::path& file, std::stop_token stop) {
    throwIfStopped(stop);
    source.displayName = utf8Of(file);
    source.file = file;
    std::error_code error;
    if (!std::filesystem::exists(file, error) && !error) {
        missing = true;
        return;
    }
    xml::loadFileFast(document, file, limits::kSclFile);
    throwIfStopped(stop);
    const auto size = std::filesystem::file_size(file, error);
    source.size = error ? 0 : static_cast<std::size_t>(size);
}

void SclDocument::parseBuffer(std::string_view bytes, const std::string& displayName, std::stop_token stop) {
    throwIfStopped(stop);
    source.displayName = displayName;
    source.bytes = bytes;
    source.size = bytes.size();
    xml::loadBuffer(document, bytes, displayName);
    throwIfStopped(stop);
}

pugi::xml_node SclDocument::scl() const {
    return firstChildNamed(document, "SCL");
}

std::vector<pugi::xml_node> SclDocument::ieds() const {
    std::vector<pugi::xml_node> found;
    forEachChild(scl(), "IED", [&found](pugi::xml_node ied) { found.push_back(ied); });
    return found;
}

pugi::xml_node SclDocument::ied(std::string_view name, std::size_t position) const {
    for (pugi::xml_node child = scl().first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && hasLocalName(child, "IED") &&
            (name.empty() || source.name(child, "name") == name) && position-- == 0) {
            return child;
        }
    }
    return {};
}

const std::vector<SclAddress>& SclDocument::addressesOf(pugi::xml_node ied) const {
    static const std::vector<SclAddress> kNone;
    if (!m_addressesIndexed) {
        indexAddresses();
        m_addressesIndexed = true;
    }
    const auto found = m_addresses.find(ied.internal_object());
    return found == m_addresses.end() ? kNone : found->second;
}

void SclDocument::indexAddresses() const {
    // The IEDs of each name in document order, and how many ConnectedAPs of a name and access point
    // were seen: both by hash, so that a file of many IEDs costs one pass.
    std::unordered_map<std::string_view, std::vector<const void*>> iedsByName;
    forEachChild(scl(), "IED", [&](pugi::xml_node ied) {
        iedsByName[source.name(ied, "name")].push_back(ied.internal_object());
    });
    std::unordered_map<std::string, std::size_t> seen;
    forEachChild(firstChildNamed(scl(), "Communication"), "SubNetwork", [&](pugi::xml_node subNetwork) {
        forEachChild(subNetwork, "ConnectedAP", [&](pugi::xml_node connected) {
            const std::string_view iedName = source.name(connected, "iedName");
            const auto named = iedsByName.find(iedName);
            if (iedName.empty() || named == iedsByName.end()) {
                return;
            }
            const std::string_view accessPoint = source.name(connected, "apName");
            std::string key(iedName);
            key += '\0';
            key += accessPoint;
            const std::size_t occurrence = seen[key]++;
            const void* owner = named->second[std::min(occurrence, named->second.size() - 1)];
            SclAddress& address = m_addresses[owner].emplace_back();
            address.subNetwork = source.name(subNetwork, "name");
            address.accessPoint = accessPoint;
            forEachChild(firstChildNamed(connected, "Address"), "P", [&](pugi::xml_node p) {
                if (address.ip.empty() && std::string_view(p.attribute("type").value()) == "IP") {
                    const std::string_view ip = trimmedBy(p.child_value(), [](char c) {
                        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
                    });
                    // Nothing longer than a name is a usable address; a hostile file gets no further.
                    address.ip = ip.substr(0, std::min(ip.size(), SclSource::kMaxNameLength));
                }
            });
        });
    });
}

SclLoader::SclLoader(SclIed& device, const SclLoadLimits& limits)
    : m_device(device), m_pool(*device.m_pool), m_limits(limits), m_members(device, m_pool, m_source) {}

SclLoader::~SclLoader() = default;

void SclLoader::decodeDevice(const std::filesystem::path& file, std::stop_token stop) {
    SclDocument document;
    document.parseFile(file, stop);
    if (!document.missing) {
        decodeIed(document, document.ied({}), stop);
    }
}

void SclLoader::decodeBuffer(std::string_view bytes, const std::string& displayName, std::stop_token stop) {
    SclDocument document;
    document.parseBuffer(bytes, displayName, stop);
    decodeIed(document, document.ied({}), stop);
}

void SclLoader::decodeIed(const SclDocument& document, pugi::xml_node ied, std::stop_token stop) {
    m_stop = std::move(stop);
    throwIfStopped(m_stop);
    m_source = document.source;
    if (!ied) {
        return;
    }
    decodeServer(document.scl(), ied);
    m_device.m_addresses = document.addressesOf(ied);
    // The server built is the one of the first access point: its address comes first.
    const std::string_view firstAccessPoint = m_source.name(firstChildNamed(ied, "AccessPoint"), "name");
    for (const SclAddress& address : m_device.m_addresses) {
        if (!address.ip.empty() && address.accessPoint == firstAccessPoint) {
            m_device.m_ipAddress = address.ip;
            break;
        }
    }
    for (const SclAddress& address : m_device.m_addresses) {
        if (m_device.m_ipAddress.empty() && !address.ip.empty()) {
            m_device.m_ipAddress = address.ip;
        }
    }
}

void SclLoader::decodeServer(pugi::xml_node scl, pugi::xml_node ied) {
    const pugi::xml_node templates = firstChildNamed(scl, "DataTypeTemplates");
    if (!templates) {
        return;
    }
    m_device.m_name = pooled(ied, "name");
    const pugi::xml_node server = firstChildNamed(firstChildNamed(ied, "AccessPoint"), "Server");
    if (!server) {
        return;
    }
    m_templates = std::make_unique<TemplateIndex>(templates, m_pool, m_source);
    checkExpansion(server);

    auto& lDevices = m_device.m_listLDevice;
    lDevices = reserveList<SclLogicalDevice>(countChildren(server, "LDevice"));
    std::size_t count = 0;
    forEachChild(server, "LDevice", [&](pugi::xml_node element) {
        SclLogicalDevice* ld = create<SclLogicalDevice>(m_device, count, 0);
        decodeLogicalDevice(*ld, element, false);
        lDevices[count++] = ld;
    });
    std::size_t k = 0;
    forEachChild(server, "LDevice", [&](pugi::xml_node element) {
        if (k < lDevices.size()) {
            decodeLogicalDevice(*lDevices[k], element, true);
        }
        ++k;
    });
}

void SclLoader::checkExpansion(pugi::xml_node server) {
    const std::uint64_t fileBytes = m_source.size;
    const std::uint64_t objectLimit = std::min<std::uint64_t>(
        m_limits.maxObjects, std::max(kMinObjectAllowance, multiply(m_limits.objectsPerFileByte, fileBytes)));
    const std::uint64_t textLimit =
        std::max(kMinTextAllowance, multiply(m_limits.textPerFileByte, fileBytes));
    const std::size_t iedName = m_device.m_name->size();
    std::uint64_t objects = 0;
    std::uint64_t text = 0;
    forEachChild(server, "LDevice", [&](pugi::xml_node ld) {
        const std::size_t ldReference = iedName + m_source.name(ld, "inst").size();
        objects = add(objects, 1);
        text = add(text, ldReference);
        for (pugi::xml_node ln = ld.first_child(); ln; ln = ln.next_sibling()) {
            if (!isLogicalNode(ln)) {
                continue;
            }
            throwIfStopped(m_stop);
            const std::size_t lnReference = ldReference + 1 + m_source.name(ln, "prefix").size() +
                                            m_source.name(ln, "lnClass").size() +
                                            m_source.name(ln, "inst").size();
            Expansion below;
            const std::string_view lnType = m_source.name(ln, "lnType");
            LNodeTypeTemplate* type = lnType.empty() ? nullptr : m_templates->lNodeType(lnType);
            if (type != nullptr) {
                below = m_templates->countLNodeType(*type, m_limits.maxDepth, objectLimit);
            }
            if (below.height > m_limits.maxDepth) {
                tooDeep();
            }
            const std::uint64_t nodeObjects = add(1, below.objects);
            objects = add(objects, nodeObjects);
            text = add(text, add(multiply(lnReference, nodeObjects), below.text));
        }
    });
    if (objects > objectLimit && objectLimit == m_limits.maxObjects) {
        tooManyObjects();
    }
    const std::string size = std::to_string(fileBytes);
    if (objects > objectLimit) {
        throw ConfigError(ErrorCode::SclTooManyObjects,
                          {m_source.displayName, std::to_string(objectLimit), size});
    }
    if (text > textLimit) {
        throw ConfigError(ErrorCode::SclTooMuchText,
                          {m_source.displayName, std::to_string(objects), std::to_string(textLimit), size});
    }
}

void SclLoader::tooDeep() const {
    throw ConfigError(ErrorCode::SclTooDeep, {m_source.displayName, std::to_string(m_limits.maxDepth)});
}

void SclLoader::tooManyObjects() const {
    throw ConfigError(ErrorCode::SclModelTooLarge,
                      {m_source.displayName, std::to_string(m_limits.maxObjects)});
}

void SclLoader::decodeLogicalDevice(SclLogicalDevice& ld, pugi::xml_node element, bool dataSetPass) {
    ld.m_name = pooled(element, "inst");
    auto& nodes = ld.m_listLN;
    if (!dataSetPass) {
        std::size_t count = 0;
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
            if (isLogicalNode(child)) {
                ++count;
            }
        }
        nodes = reserveList<SclLogicalNode>(count);
    }
    std::size_t k = 0;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (!isLogicalNode(child)) {
            continue;
        }
        throwIfStopped(m_stop);
        if (!dataSetPass) {
            SclLogicalNode* ln = create<SclLogicalNode>(ld, k, 0);
            decodeLogicalNode(*ln, child);
            nodes[k] = ln;
        } else if (k < nodes.size()) {
            decodeDataSets(*nodes[k], child);
        }
        ++k;
    }
}

void SclLoader::decodeLogicalNode(SclLogicalNode& ln, pugi::xml_node element) {
    ln.m_lnClass = pooled(element, "lnClass");
    ln.m_lnType = pooled(element, "lnType");
    ln.m_prefix = pooled(element, "prefix");
    ln.m_inst = pooled(element, "inst");
    if (ln.m_lnType->empty()) {
        return;
    }
    LNodeTypeTemplate* type = m_templates->lNodeType(*ln.m_lnType);
    if (type == nullptr) {
        return;
    }
    m_nodeHasValues = static_cast<bool>(firstChildNamed(element, "DOI"));
    ln.m_listDO = reserveList<SclDataObject>(type->dataObjects.size());
    std::size_t count = 0;
    for (ObjectTemplate& dataObject : type->dataObjects) {
        SclDataObject* object = create<SclDataObject>(ln, count, 1);
        decodeDataObject(*object, dataObject, 1);
        ln.m_listDO[count++] = object;
    }
    if (m_nodeHasValues) {
        decodeInstanceValues(ln, element);
        m_enumTypes.clear();
    }
}

void SclLoader::decodeInstanceValues(SclLogicalNode& ln, pugi::xml_node element) {
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || !hasLocalName(child, "DOI")) {
            continue;
        }
        const std::string_view name = m_source.name(child, "name");
        for (SclDataObject* object : ln.m_listDO) {
            if (object->name() == name) {
                decodeInstanceValues(*object, child);
                break;
            }
        }
    }
}

template <class Parent> void SclLoader::decodeInstanceValues(Parent& parent, pugi::xml_node element) {
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        const bool sdi = child.type() == pugi::node_element && hasLocalName(child, "SDI");
        // An array element's value (ix) is not kept: the elements share one attribute.
        if ((!sdi && (child.type() != pugi::node_element || !hasLocalName(child, "DAI"))) ||
            child.attribute("ix")) {
            continue;
        }
        const std::string_view name = m_source.name(child, "name");
        if constexpr (std::is_same_v<Parent, SclDataObject>) {
            if (sdi) {
                if (SclDataObject* object = findNamed(parent.m_listDO, name)) {
                    decodeInstanceValues(*object, child);
                    continue;
                }
            }
        }
        SclDataAttribute* attribute = findNamed(parent.m_listDA, name);
        if (attribute == nullptr) {
            continue;
        }
        if (sdi) {
            decodeInstanceValues(*attribute, child);
        } else {
            const auto enumType = m_enumTypes.find(attribute);
            if (const std::string* value = m_templates->initialValue(
                    child, enumType == m_enumTypes.end() ? std::string_view() : enumType->second)) {
                m_device.m_initialValues[attribute] = value;
            }
        }
    }
}

void SclLoader::decodeDataObject(SclDataObject& object, ObjectTemplate& element, std::size_t depth) {
    object.m_name = element.name;
    object.m_arraySize = element.arraySize;
    DoTypeTemplate* type = m_templates->resolve(element);
    if (type == nullptr) {
        return;
    }
    // A sub-data object whose type is already being expanded above would repeat forever: left out.
    type->memo.onPath = true;
    std::span<SclDataObject*> subObjects = reserveList<SclDataObject>(type->subObjects.size());
    std::size_t count = 0;
    for (ObjectTemplate& sub : type->subObjects) {
        const DoTypeTemplate* subType = m_templates->resolve(sub);
        if (subType != nullptr && subType->memo.onPath) {
            continue;
        }
        SclDataObject* child = create<SclDataObject>(object, count, depth + 1);
        decodeDataObject(*child, sub, depth + 1);
        subObjects[count++] = child;
    }
    object.m_listDO = subObjects.first(count);
    object.m_listDA = reserveList<SclDataAttribute>(type->attributes.size());
    count = 0;
    for (AttributeTemplate& attributeElement : type->attributes) {
        SclDataAttribute* child = create<SclDataAttribute>(object, count, depth + 1);
        decodeAttribute(*child, attributeElement, StringPool::empty(), depth + 1);
        object.m_listDA[count++] = child;
    }
    type->memo.onPath = false;
}

void SclLoader::decodeAttribute(SclDataAttribute& attribute, AttributeTemplate& element,
                                const std::string* inheritedFc, std::size_t depth) {
    attribute.m_name = element.name;
    attribute.m_arraySize = element.arraySize;
    attribute.m_bType = element.bType;
    attribute.m_fc = element.fc != nullptr ? element.fc : inheritedFc;
    if (element.value != nullptr) {
        m_device.m_initialValues[&attribute] = element.value;
    }
    if (m_nodeHasValues && !element.followsType && !element.typeId.empty()) {
        m_enumTypes[&attribute] = element.typeId;
    }
    DaTypeTemplate* type = m_templates->resolve(element);
    if (type == nullptr) {
        return;
    }
    type->memo.onPath = true;
    std::span<SclDataAttribute*> subAttributes = reserveList<SclDataAttribute>(type->attributes.size());
    std::size_t count = 0;
    for (AttributeTemplate& sub : type->attributes) {
        const DaTypeTemplate* subType = m_templates->resolve(sub);
        if (subType != nullptr && subType->memo.onPath) {
            continue;
        }
        SclDataAttribute* child = create<SclDataAttribute>(attribute, count, depth + 1);
        decodeAttribute(*child, sub, attribute.m_fc, depth + 1);
        subAttributes[count++] = child;
    }
    attribute.m_listDA = subAttributes.first(count);
    type->memo.onPath = false;
}

void SclLoader::decodeDataSets(SclLogicalNode& ln, pugi::xml_node element) {
    ln.m_lnClass = pooled(element, "lnClass");
    if (*element.attribute("lnType").value() == '\0') {
        return;
    }
    ln.m_listDataSet = reserveList<SclDataSet>(countChildren(element, "DataSet"));
    std::size_t count = 0;
    forEachChild(element, "DataSet", [&](pugi::xml_node dataSetElement) {
        SclDataSet* dataSet = create<SclDataSet>(ln, count, 0);
        decodeDataSet(*dataSet, dataSetElement);
        ln.m_listDataSet[count++] = dataSet;
    });
    forEachChild(element, "GSEControl", [&](pugi::xml_node control) { decodeGooseControls(ln, control); });
    forEachChild(element, "ReportControl", [&](pugi::xml_node control) { decodeReportControl(ln, control); });
}

void SclLoader::decodeReportControl(const SclLogicalNode& ln, pugi::xml_node element) {
    SclReportControl block;
    block.node = &ln;
    block.name = m_source.name(element, "name");
    if (block.name.empty()) {
        return;
    }
    block.dataSet = m_source.name(element, "datSet");
    block.reportId = m_source.name(element, "rptID");
    const auto number = [&element](const char* attribute, std::uint32_t fallback) {
        const std::optional<double> value = parseFloat(element.attribute(attribute).value(), '.');
        return value && *value >= 0 && *value <= 4294967295.0 ? static_cast<std::uint32_t>(*value) : fallback;
    };
    block.confRev = number("confRev", 0);
    block.bufferTime = number("bufTime", 0);
    block.integrityPeriod = number("intgPd", 0);
    block.buffered = std::string_view(element.attribute("buffered").value()) == "true";
    block.indexed = std::string_view(element.attribute("indexed").value()) != "false";
    const auto bits = [](pugi::xml_node flags, std::initializer_list<std::pair<const char*, int>> names) {
        std::uint64_t set = 0;
        for (const auto& [name, bit] : names) {
            set |= std::string_view(flags.attribute(name).value()) == "true" ? std::uint64_t{1} << bit : 0;
        }
        return set;
    };
    block.triggers = bits(firstChildNamed(element, "TrgOps"),
                          {{"dchg", 1}, {"qchg", 2}, {"dupd", 3}, {"period", 4}, {"gi", 5}});
    block.options = bits(firstChildNamed(element, "OptFields"), {{"seqNum", 1},
                                                                 {"timeStamp", 2},
                                                                 {"reasonCode", 3},
                                                                 {"dataSet", 4},
                                                                 {"dataRef", 5},
                                                                 {"bufOvfl", 6},
                                                                 {"entryID", 7},
                                                                 {"configRef", 8}});
    // Every instance is served: a bound keeps a hostile max from making millions.
    if (const pugi::xml_node enabled = firstChildNamed(element, "RptEnabled")) {
        const std::optional<double> max = parseFloat(enabled.attribute("max").value(), '.');
        block.instances = max && *max >= 1 ? static_cast<std::uint32_t>(std::min(*max, 99.0)) : 1;
    }
    m_device.m_reportControls.push_back(std::move(block));
}

void SclLoader::decodeGooseControls(SclLogicalNode& ln, pugi::xml_node element) {
    const std::string_view name = m_source.name(element, "name");
    const std::string_view dataSetName = m_source.name(element, "datSet");
    if (name.empty() || dataSetName.empty()) {
        return;
    }
    const std::string* key = m_pool.find(dataSetName);
    if (key == nullptr) {
        return;
    }
    // Only this node's data sets; when two blocks name one data set the later one wins.
    const SclDataSet* dataSet = m_dataSetByName.find<SclDataSet>(
        &ln, key,
        [&ln](auto visit) {
            for (const SclDataSet* each : ln.m_listDataSet) {
                if (!visit(*each)) {
                    return false;
                }
            }
            return true;
        },
        [](const SclDataSet& each) { return &each.name(); });
    if (dataSet != nullptr) {
        ln.m_listDataSet[dataSet->indexInList()]->m_gooseName = m_pool.intern(name);
    }
}

void SclLoader::decodeDataSet(SclDataSet& dataSet, pugi::xml_node element) {
    dataSet.m_name = pooled(element, "name");
    const std::size_t capacity = countChildren(element, "FCDA");
    std::span<const SclDataAttribute*> found = reserveList<const SclDataAttribute>(capacity);
    std::span<const std::string*> references = reserveList<const std::string>(capacity);
    std::span<SclDataSetMember> members;
    if (capacity > 0) {
        void* room =
            m_device.m_arena.allocate(capacity * sizeof(SclDataSetMember), alignof(SclDataSetMember));
        members = {static_cast<SclDataSetMember*>(room), capacity};
    }
    std::size_t count = 0;
    std::size_t foundCount = 0;
    forEachChild(element, "FCDA", [&](pugi::xml_node fcda) {
        SclDataSetMember& member = *::new (&members[count++]) SclDataSetMember(m_members.resolve(fcda));
        if (member.attribute != nullptr) {
            references[foundCount] = member.elementReference;
            found[foundCount++] = member.attribute;
        }
    });
    dataSet.m_listDA = found.first(foundCount);
    dataSet.m_listReference = references.first(foundCount);
    dataSet.m_members = members.first(count);
}

template <class T> T* SclLoader::create(SclObject& parent, std::size_t index, std::size_t depth) {
    // The expansion was counted before building; these hold however the two ever come to differ.
    if (depth > m_limits.maxDepth) {
        tooDeep();
    }
    if (++m_device.m_objectCount > m_limits.maxObjects) {
        tooManyObjects();
    }
    // One node of a big type expands into millions of objects: Cancel is looked at within it too.
    if ((m_device.m_objectCount & kStopCheckMask) == 0) {
        throwIfStopped(m_stop);
    }
    // Never destroyed one by one: the objects hold nothing that needs releasing, and the arena goes
    // with the device.
    T* object = ::new (m_device.m_arena.allocate(sizeof(T), alignof(T))) T();
    object->m_parent = &parent;
    object->m_index = static_cast<std::uint32_t>(index);
    return object;
}

template <class T> std::span<T*> SclLoader::reserveList(std::size_t capacity) {
    if (capacity == 0) {
        return {};
    }
    void* room = m_device.m_arena.allocate(capacity * sizeof(T*), alignof(T*));
    return {static_cast<T**>(room), capacity};
}

const std::string* SclLoader::pooled(pugi::xml_node element, const char* attribute) {
    return m_pool.intern(m_source.name(element, attribute));
}

} // namespace sw

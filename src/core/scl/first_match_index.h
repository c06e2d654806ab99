#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

namespace sw {

// Finds the first object with a given name in a scope (a logical device's nodes, a node's data objects
// in pre-order, a data object's attributes in pre-order). Small scopes are scanned; a scope whose scan
// runs long is indexed once, keeping the first object of each name, so resolving many data-set
// members stays linear however big the scope.
class FirstMatchIndex {
public:
    // forEach(visit) calls visit(object) in the scope's order until visit returns false; key(object)
    // is the pooled name compared with wanted.
    template <class Obj, class ForEach, class Key>
    const Obj* find(const void* scope, const std::string* wanted, ForEach forEach, Key key);

private:
    static constexpr std::size_t kScanLimit = 32;
    std::unordered_map<const void*, std::unordered_map<const std::string*, const void*>> m_maps;
};

template <class Obj, class ForEach, class Key>
const Obj* FirstMatchIndex::find(const void* scope, const std::string* wanted, ForEach forEach, Key key) {
    auto lookup = [wanted](const std::unordered_map<const std::string*, const void*>& map) -> const Obj* {
        auto hit = map.find(wanted);
        return hit == map.end() ? nullptr : static_cast<const Obj*>(hit->second);
    };
    if (auto indexed = m_maps.find(scope); indexed != m_maps.end()) {
        return lookup(indexed->second);
    }
    const Obj* hit = nullptr;
    std::size_t seen = 0;
    const bool complete = forEach([&](const Obj& object) {
        if (key(object) == wanted) {
            hit = &object;
            return false;
        }
        return ++seen < kScanLimit;
    });
    if (hit != nullptr || complete) {
        return hit;
    }
    auto& map = m_maps[scope];
    forEach([&](const Obj& object) {
        map.emplace(key(object), &object); // emplace keeps the first object of a name
        return true;
    });
    return lookup(map);
}

} // namespace sw

#include "core/iec61850/references.h"

#include <algorithm>

namespace sw::iec61850 {

namespace {

bool validPart(std::string_view part) {
    return !part.empty() && part.find('$') == std::string_view::npos;
}

// "LD/LN.rest" split at the slash and the first dot after it.
struct SplitReference {
    std::string_view domain;
    std::string_view node;
    std::string_view rest;
};

std::optional<SplitReference> splitReference(std::string_view reference) {
    const std::size_t slash = reference.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view domain = reference.substr(0, slash);
    const std::string_view path = reference.substr(slash + 1);
    const std::size_t dot = path.find('.');
    if (dot == std::string_view::npos || !validPart(domain) || path.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    SplitReference split{domain, path.substr(0, dot), path.substr(dot + 1)};
    if (!validPart(split.node) || split.rest.empty()) {
        return std::nullopt;
    }
    // Every dotted part must name something.
    std::size_t start = 0;
    for (;;) {
        const std::size_t next = split.rest.find('.', start);
        if (!validPart(split.rest.substr(start, next - start))) {
            return std::nullopt;
        }
        if (next == std::string_view::npos) {
            break;
        }
        start = next + 1;
    }
    return split;
}

} // namespace

std::optional<mms::ObjectName> variableName(std::string_view reference, std::string_view fc) {
    // Built in one pass over the reference, since the check names every row of a list this way: the
    // parts are checked as splitReference does while the item is written.
    if (!validPart(fc) || fc.find('.') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t slash = reference.find('/');
    if (slash == std::string_view::npos || !validPart(reference.substr(0, slash))) {
        return std::nullopt;
    }
    const std::string_view path = reference.substr(slash + 1);
    const std::size_t dot = path.find('.');
    if (dot == std::string_view::npos || !validPart(path.substr(0, dot))) {
        return std::nullopt;
    }
    const std::string_view node = path.substr(0, dot);
    const std::string_view rest = path.substr(dot + 1);
    if (node.find('/') != std::string_view::npos || rest.empty() || rest.front() == '.' ||
        rest.back() == '.') {
        return std::nullopt;
    }
    mms::ObjectName name{std::string(reference.substr(0, slash)), {}};
    name.item.reserve(path.size() + fc.size() + 2);
    name.item.append(node).append(1, '$').append(fc).append(1, '$');
    char previous = 0;
    for (const char c : rest) {
        if (c == '$' || c == '/' || (c == '.' && previous == '.')) {
            return std::nullopt; // a part names nothing, or a second logical device
        }
        name.item.push_back(c == '.' ? '$' : c);
        previous = c;
    }
    return name;
}

std::optional<mms::ObjectName> dataSetName(std::string_view reference) {
    const auto split = splitReference(reference);
    if (!split || split->rest.find('.') != std::string_view::npos) {
        return std::nullopt;
    }
    return mms::ObjectName{std::string(split->domain),
                           std::string(split->node) + "$" + std::string(split->rest)};
}

std::optional<mms::ObjectName> gooseControlName(std::string_view dataSetReference,
                                                std::string_view gooseName) {
    const auto split = splitReference(dataSetReference);
    if (!split || !validPart(gooseName) || gooseName.find('.') != std::string_view::npos) {
        return std::nullopt;
    }
    return mms::ObjectName{std::string(split->domain), "LLN0$GO$" + std::string(gooseName)};
}

std::optional<mms::ListMember> listMember(std::string_view reference, std::string_view fc) {
    const std::size_t open = reference.find('(');
    const auto name = variableName(reference.substr(0, open), fc);
    if (!name) {
        return std::nullopt;
    }
    mms::ListMember member{*name, {}};
    std::string_view rest = open == std::string_view::npos ? std::string_view() : reference.substr(open);
    while (!rest.empty()) {
        if (rest.front() == '(') {
            const std::size_t close = rest.find(')');
            if (close == std::string_view::npos) {
                return std::nullopt;
            }
            const std::string_view digits = rest.substr(1, close - 1);
            std::uint32_t index = 0;
            if (digits.empty() || digits.size() > 9 ||
                !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                return std::nullopt;
            }
            for (const char c : digits) {
                index = index * 10 + static_cast<std::uint32_t>(c - '0');
            }
            member.access.push_back({true, index, {}});
            rest.remove_prefix(close + 1);
        } else if (rest.front() == '.') {
            rest.remove_prefix(1);
            const std::size_t end = rest.find_first_of(".(");
            member.access.push_back({false, 0, std::string(rest.substr(0, end))});
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        } else {
            return std::nullopt;
        }
    }
    return member;
}

std::string memberReference(const mms::ListMember& listMember) {
    const mms::ObjectName& member = listMember.name;
    std::string out = member.domain.empty() ? std::string() : member.domain + "/";
    std::size_t part = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t next = member.item.find('$', start);
        const std::string_view piece = std::string_view(member.item).substr(start, next - start);
        if (part != 1) { // the functional constraint
            out += part == 0 ? "" : ".";
            out += piece;
        }
        ++part;
        if (next == std::string::npos) {
            break;
        }
        start = next + 1;
    }
    return out + listMember.accessText();
}

} // namespace sw::iec61850

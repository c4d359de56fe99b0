// BinaryPropertyListWriter: a Value as a binary property list ("bplist00").
//
// libplist's own binary writer is not used: it shares equal data objects only
// when their nodes' addresses happen to land in one bucket of its table, so
// one value came out as different bytes from one call to the next (and a
// list read and written again changed). Here one value always gives the same
// bytes: every number, date, text and data is written once and shared by all
// its uses, arrays and dictionaries never are, dictionary keys in their
// order. Dates keep their double exactly; reals are written as doubles.
//
// It writes what PropertyListSerialization has checked a list can hold (no
// null, text in UTF-8, dates in range, nesting within its limit). Any
// thread; no state beyond one call.
#pragma once

#include "Foundation/Value.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Foundation {

class BinaryPropertyListWriter {
public:
    static Data write(const Value&);

private:
    BinaryPropertyListWriter() = default;

    // An object of the list: the bytes of a number, date, text or data (held
    // in m_leaves), or an array's or dictionary's marker kind with the
    // objects it refers to.
    struct Object {
        const std::string* leaf = nullptr;
        unsigned containerKind = 0;
        std::uint64_t count = 0;
        std::vector<std::uint64_t> references;
    };

    std::uint64_t add(const Value&);
    std::uint64_t addLeaf(std::string bytes);
    Data bytes() const;

    std::vector<Object> m_objects;
    std::map<std::string, std::uint64_t> m_leaves;
};

} // namespace Foundation

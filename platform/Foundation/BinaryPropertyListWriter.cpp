#include "Foundation/BinaryPropertyListWriter.h"

#include "Foundation/Check.h"
#include "Foundation/UnicodeText.h"

#include <algorithm>
#include <bit>

namespace Foundation {

namespace {

// Marker kinds: the high four bits of an object's first byte.
constexpr unsigned integerKind = 0x1;
constexpr unsigned dataKind = 0x4;
constexpr unsigned asciiKind = 0x5;
constexpr unsigned utf16Kind = 0x6;
constexpr unsigned arrayKind = 0xA;
constexpr unsigned dictionaryKind = 0xD;
constexpr char falseObject = 0x08;
constexpr char trueObject = 0x09;
constexpr char realObject = 0x23; // eight bytes follow
constexpr char dateObject = 0x33; // eight bytes follow

// 1, 2, 4 or 8: the width of the unsigned big-endian number that holds `max`.
std::size_t widthFor(std::uint64_t max)
{
    return max <= 0xFF ? 1 : max <= 0xFFFF ? 2 : max <= 0xFFFFFFFF ? 4 : 8;
}

void appendBigEndian(std::string& out, std::uint64_t value, std::size_t width)
{
    for (std::size_t i = width; i-- > 0;)
        out += char((value >> (8 * i)) & 0xFF);
}

// Non-negative integers take the fewest of 1, 2, 4 or 8 bytes (read as
// unsigned); negative ones always take 8.
void appendInteger(std::string& out, std::int64_t value)
{
    auto bits = static_cast<std::uint64_t>(value);
    std::size_t width = value < 0 ? 8 : widthFor(bits);
    out += char(integerKind << 4 | unsigned(std::countr_zero(width)));
    appendBigEndian(out, bits, width);
}

// A marker with its count: in the low four bits when below 15, otherwise
// 0xF and an integer object after it.
void appendMarker(std::string& out, unsigned kind, std::uint64_t count)
{
    if (count < 15) {
        out += char(kind << 4 | unsigned(count));
        return;
    }
    out += char(kind << 4 | 0xF);
    appendInteger(out, static_cast<std::int64_t>(count));
}

void appendDouble(std::string& out, char marker, double value)
{
    out += marker;
    appendBigEndian(out, std::bit_cast<std::uint64_t>(value), 8);
}

// ASCII text as its bytes, anything else as UTF-16 big-endian.
std::string textObject(const std::string& text)
{
    std::string out;
    if (std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; })) {
        appendMarker(out, asciiKind, text.size());
        out += text;
        return out;
    }
    auto units = toUTF16(text);
    appendMarker(out, utf16Kind, units.size());
    for (char16_t unit : units)
        appendBigEndian(out, unit, 2);
    return out;
}

std::string leafObject(const Value& value)
{
    std::string out;
    if (value.isBool()) {
        out += *value.asBool() ? trueObject : falseObject;
    } else if (value.isInteger()) {
        appendInteger(out, *value.asInteger());
    } else if (value.isReal()) {
        appendDouble(out, realObject, *value.asDouble());
    } else if (auto* date = value.asDate()) {
        appendDouble(out, dateObject, date->timeIntervalSinceReferenceDate);
    } else if (auto* text = value.asString()) {
        out = textObject(*text);
    } else if (auto* data = value.asData()) {
        appendMarker(out, dataKind, data->size());
        out.append(data->begin(), data->end());
    } else {
        QS_CHECK(false, "a null value reached the binary property list writer");
    }
    return out;
}

} // namespace

Data BinaryPropertyListWriter::write(const Value& value)
{
    BinaryPropertyListWriter writer;
    writer.add(value);
    return writer.bytes();
}

std::uint64_t BinaryPropertyListWriter::addLeaf(std::string bytes)
{
    auto [place, added] = m_leaves.try_emplace(std::move(bytes), m_objects.size());
    if (added)
        m_objects.push_back(Object { &place->first, 0, 0, {} });
    return place->second;
}

std::uint64_t BinaryPropertyListWriter::add(const Value& value)
{
    auto* array = value.asArray();
    auto* dictionary = value.asDictionary();
    if (!array && !dictionary)
        return addLeaf(leafObject(value));
    // The container's place comes before its contents'; the list's root is
    // object 0.
    const std::uint64_t index = m_objects.size();
    m_objects.emplace_back();
    Object container { nullptr, array ? arrayKind : dictionaryKind, 0, {} };
    if (array) {
        container.count = array->size();
        for (auto& item : *array)
            container.references.push_back(add(item));
    } else {
        // The keys' references, then the values' in the same order.
        container.count = dictionary->size();
        std::vector<std::uint64_t> values;
        for (auto& [key, item] : *dictionary) {
            container.references.push_back(addLeaf(textObject(key)));
            values.push_back(add(item));
        }
        container.references.insert(container.references.end(), values.begin(), values.end());
    }
    m_objects[index] = std::move(container);
    return index;
}

Data BinaryPropertyListWriter::bytes() const
{
    const std::size_t referenceWidth = widthFor(m_objects.size());
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    offsets.reserve(m_objects.size());
    for (auto& object : m_objects) {
        offsets.push_back(out.size());
        if (object.leaf) {
            out += *object.leaf;
            continue;
        }
        appendMarker(out, object.containerKind, object.count);
        for (std::uint64_t reference : object.references)
            appendBigEndian(out, reference, referenceWidth);
    }
    const std::uint64_t tableOffset = out.size();
    const std::size_t offsetWidth = widthFor(tableOffset);
    for (std::uint64_t offset : offsets)
        appendBigEndian(out, offset, offsetWidth);
    // The trailer: six unused bytes, the two widths, the number of objects,
    // the root's and the offset table's place.
    out.append(6, '\0');
    out += char(offsetWidth);
    out += char(referenceWidth);
    appendBigEndian(out, m_objects.size(), 8);
    appendBigEndian(out, 0, 8);
    appendBigEndian(out, tableOffset, 8);
    return Data(out.begin(), out.end());
}

} // namespace Foundation

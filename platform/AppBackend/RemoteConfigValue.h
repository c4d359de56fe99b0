// RemoteConfigValue: one remote-configuration value and its typed views.
//
// Values are what the client holds for a key: the activated remote value,
// else the registered default, else nothing (source Static). The views
// convert the way the hosted SDK's do: a text is true when it starts with
// y/Y/t/T or a non-zero digit; a number read from text parses the text (0
// when it is not a number); data of a text is its UTF-8 bytes. A plain value.
#pragma once

#include "Foundation/Value.h"

#include <string>

namespace AppBackend {

enum class RemoteConfigSource { Remote, Default, Static };

class RemoteConfigValue {
public:
    RemoteConfigValue() = default;
    RemoteConfigValue(Foundation::Value value, RemoteConfigSource source)
        : m_value(std::move(value))
        , m_source(source)
    {
    }

    bool boolValue() const;
    // A number Value (Bool, integer or real), as NSNumber is.
    Foundation::Value numberValue() const;
    Foundation::Data dataValue() const;
    std::string stringValue() const;

    RemoteConfigSource source() const { return m_source; }
    const Foundation::Value& value() const { return m_value; }

private:
    Foundation::Value m_value;
    RemoteConfigSource m_source { RemoteConfigSource::Static };
};

} // namespace AppBackend

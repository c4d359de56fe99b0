// Selector: the name of an action method, as nibs and controls refer to it.
//
// A selector is only a name ("pipPressed:", "backPressed"); the class
// registry (ClassRegistry.h) maps it to a member function of the receiver's
// class when the action is sent. As on the platform, a trailing colon is part
// of the name: "pipPressed:" and "pipPressed" are two selectors.
#pragma once

#include <string>

namespace UIKit {

class Selector {
public:
    Selector() = default;
    explicit Selector(std::string name) : m_name(std::move(name)) { }
    explicit Selector(const char* name) : m_name(name) { }

    const std::string& name() const { return m_name; }
    bool isEmpty() const { return m_name.empty(); }
    bool operator==(const Selector&) const = default;

private:
    std::string m_name;
};

} // namespace UIKit

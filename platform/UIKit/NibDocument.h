// NibDocument: the parsed form of a nib file in Quillscope's own XML format.
//
// A nib describes objects to make (top-level objects, each with nested
// subviews), their properties, and the connections between them and the
// nib's owner. The format (documented in CONVENTIONS.md):
//
//   <nib>
//     <object class="UIView" id="view" frame="0 0 375 667" backgroundColor="#FFFFFF">
//       <object class="UIButton" id="pip" frame="20 20 44 44" image="bttn_pip"/>
//     </object>
//     <outlet source="owner" property="view" destination="view"/>
//     <action source="pip" event="touchUpInside" target="owner" selector="pipPressed:"/>
//     <constraint first="pip.top" relation="equal" second="view.safeArea.top" constant="8"/>
//   </nib>
//
// Every attribute of <object> other than `class` and `id` is a property,
// applied in the order written. "owner" names the object that instantiates
// the nib (the platform's File's Owner).
//
// Parsing only checks the shape of the document (elements, required
// attributes, unique ids, connections naming known ids); what classes,
// properties, outlets and selectors mean is checked when the nib is
// instantiated (UINib). Any thread; a document is an immutable value.
#pragma once

#include "Foundation/Error.h"
#include "UIKit/NibValue.h"

#include <string>
#include <string_view>
#include <vector>

namespace UIKit {

struct NibObjectDescription {
    std::string className;
    std::string id;               // may be empty
    std::vector<NibValue> properties;
    std::vector<NibObjectDescription> children;
    long line { 0 };
};

struct NibOutletDescription {
    std::string source;           // "owner" or an object id
    std::string property;
    std::string destination;      // "owner" or an object id
    long line { 0 };
};

struct NibActionDescription {
    std::string source;           // the control, bar button item or gesture recogniser
    std::string event;            // control event name; empty for items and recognisers
    std::string target;           // "owner" or an object id
    std::string selector;
    long line { 0 };
};

// A layout constraint: "<id>.<attribute>" or "<id>.safeArea.<attribute>" for
// each side (no second side: a constant width or height); the relation,
// multiplier, constant and priority are kept as written, parsed when the
// nib is instantiated.
struct NibConstraintDescription {
    std::string first;
    std::string second;           // may be empty
    NibValue relation;            // "equal" when not written
    NibValue multiplier;          // "1" when not written
    NibValue constant;            // "0" when not written
    NibValue priority;            // "1000" when not written
    long line { 0 };
};

struct NibDocument {
    static constexpr const char* ownerID = "owner";
    static constexpr const char* errorDomain = "UIKit.NibDocument";

    std::string name;
    std::vector<NibObjectDescription> objects;
    std::vector<NibOutletDescription> outlets;
    std::vector<NibActionDescription> actions;
    std::vector<NibConstraintDescription> constraints;

    // Parses the XML text. `name` is used in messages ("<name>:<line>").
    static Foundation::Result<NibDocument> parse(std::string_view xml, const std::string& name);
};

} // namespace UIKit

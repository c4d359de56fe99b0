/*
 * Parses a nib, an XML description of objects and of the outlets, actions and constraints between
 * them, into a NibDocument. parse reads the bytes with libxml2 and hands the root to a Parser. The
 * Parser walks the top-level elements in order, recursing into nested objects and recording each
 * id. Only after the whole tree is read are outlets, actions and constraints checked against the
 * collected ids, so they may name objects defined later. Each failure becomes an error carrying
 * the nib name and line, and the first one ends parsing.
 */
#include "UIKit/NibDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <optional>
#include <set>

namespace UIKit {

namespace {

struct DocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

// A missing attribute reads as an empty string; hasAttribute tells an absent attribute from an
// empty one.
std::string attribute(xmlNode* node, const char* name)
{
    // libxml2 returns a copy that must be released with xmlFree.
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return {};
    std::string result(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return result;
}

bool hasAttribute(xmlNode* node, const char* name)
{
    return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

bool named(xmlNode* node, const char* name)
{
    // Only element nodes match; text and comment nodes never do.
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

class Parser {
public:
    // One Parser serves one document: its id set is shared across the whole recursion.
    explicit Parser(std::string name) : m_name(std::move(name)) { }

    Foundation::Result<NibDocument> run(xmlNode* root)
    {
        NibDocument document;
        document.name = m_name;
        if (!root || !named(root, "nib"))
            return error(root, "the root element must be <nib>");
        for (xmlNode* child = root->children; child; child = child->next) {
            // Whitespace text and comments between elements are skipped.
            if (child->type != XML_ELEMENT_NODE)
                continue;
            if (named(child, "object")) {
                NibObjectDescription object;
                // parseObject leaves its error in m_error and returns false; the first error ends
                // the run.
                if (!parseObject(child, object))
                    return *m_error;
                document.objects.push_back(std::move(object));
            } else if (named(child, "outlet")) {
                NibOutletDescription outlet { attribute(child, "source"), attribute(child, "property"),
                    attribute(child, "destination"), xmlGetLineNo(child) };
                if (outlet.source.empty() || outlet.property.empty() || outlet.destination.empty())
                    return error(child, "<outlet> needs source, property and destination");
                document.outlets.push_back(std::move(outlet));
            } else if (named(child, "action")) {
                NibActionDescription action { attribute(child, "source"), attribute(child, "event"),
                    attribute(child, "target"), attribute(child, "selector"), xmlGetLineNo(child) };
                // The event may be empty; source, target and selector must not be.
                if (action.source.empty() || action.target.empty() || action.selector.empty())
                    return error(child, "<action> needs source, target and selector");
                document.actions.push_back(std::move(action));
            } else if (named(child, "constraint")) {
                long line = xmlGetLineNo(child);
                // An origin such as "Main:12" tags each value for later messages.
                std::string origin = m_name + ":" + std::to_string(line);
                auto value = [&](const char* name, const char* otherwise) {
                    // An absent attribute takes the default, while an empty one that is present
                    // stays empty; with no priority attribute the value is "1000".
                    return NibValue(name, hasAttribute(child, name) ? attribute(child, name) : otherwise, origin);
                };
                NibConstraintDescription constraint { attribute(child, "first"), attribute(child, "second"),
                    value("relation", "equal"), value("multiplier", "1"), value("constant", "0"), value("priority", "1000"), line };
                // second may be empty, for a constraint on a constant.
                if (constraint.first.empty())
                    return error(child, "<constraint> needs first");
                document.constraints.push_back(std::move(constraint));
            } else {
                // Any other element is an error, not ignored.
                return error(child, "unexpected element <" + std::string(reinterpret_cast<const char*>(child->name)) + ">");
            }
        }
        // Checked after every object is read, so forward references pass; the owner id is always
        // known.
        for (auto& outlet : document.outlets) {
            if (!known(outlet.source) || !known(outlet.destination))
                return error(outlet.line, "outlet '" + outlet.property + "' names an unknown object");
        }
        for (auto& action : document.actions) {
            if (!known(action.source) || !known(action.target))
                return error(action.line, "action '" + action.selector + "' names an unknown object");
        }
        for (auto& constraint : document.constraints) {
            for (auto* side : { &constraint.first, &constraint.second }) {
                // Only the part before the first dot names the object: "button.width" checks
                // "button". A side with no dot is checked whole, since find gives npos and substr
                // then takes everything.
                if (!side->empty() && !known(side->substr(0, side->find('.'))))
                    return error(constraint.line, "constraint '" + *side + "' names an unknown object");
            }
        }
        return document;
    }

private:
    bool parseObject(xmlNode* node, NibObjectDescription& object)
    {
        object.line = xmlGetLineNo(node);
        object.className = attribute(node, "class");
        if (object.className.empty()) {
            m_error = makeError(object.line, "<object> needs a class");
            return false;
        }
        // An object without an id stays anonymous. An id must be non-empty, must not be the
        // owner's, and must be unique across the document, nested objects included.
        if (hasAttribute(node, "id")) {
            object.id = attribute(node, "id");
            if (object.id.empty() || object.id == NibDocument::ownerID || !m_ids.insert(object.id).second) {
                m_error = makeError(object.line, "the id \"" + object.id + "\" is empty, reserved or used twice");
                return false;
            }
        }
        std::string origin = m_name + ":" + std::to_string(object.line);
        // Every other attribute becomes a property, in document order, tagged with the object's
        // origin.
        for (xmlAttr* property = node->properties; property; property = property->next) {
            std::string name(reinterpret_cast<const char*>(property->name));
            if (name == "class" || name == "id")
                continue;
            object.properties.emplace_back(name, attribute(node, name.c_str()), origin);
        }
        for (xmlNode* child = node->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            // Only <object> may appear inside <object>.
            if (!named(child, "object")) {
                m_error = makeError(xmlGetLineNo(child), "only <object> may be nested in <object>");
                return false;
            }
            NibObjectDescription nested;
            // On failure the inner call has already set m_error, so only false is passed up.
            if (!parseObject(child, nested))
                return false;
            object.children.push_back(std::move(nested));
        }
        return true;
    }

    bool known(const std::string& id) const { return id == NibDocument::ownerID || m_ids.count(id); }

    Foundation::Error makeError(long line, const std::string& message) const
    {
        // Code 1 marks structure errors, as in "Main:7: <object> needs a class"; parse uses 2 for
        // XML that fails to parse.
        return Foundation::Error::make(NibDocument::errorDomain, 1, m_name + ":" + std::to_string(line) + ": " + message);
    }
    Foundation::Error error(long line, const std::string& message) const { return makeError(line, message); }
    Foundation::Error error(xmlNode* node, const std::string& message) const
    {
        return makeError(node ? xmlGetLineNo(node) : 0, message);
    }

    std::string m_name;
    // Every id seen so far, nested objects included, for uniqueness and reference checks.
    std::set<std::string> m_ids;
    std::optional<Foundation::Error> m_error;
};

} // namespace

Foundation::Result<NibDocument> NibDocument::parse(std::string_view xml, const std::string& name)
{
    // No network access and no entity expansion: a nib is plain data.
    std::unique_ptr<xmlDoc, DocumentDeleter> document(xmlReadMemory(xml.data(), int(xml.size()), name.c_str(), nullptr,
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // When libxml2 fails, its last error supplies the message and line; the flags keep libxml2
    // from printing them itself.
    if (!document) {
        const xmlError* last = xmlGetLastError();
        std::string detail = last && last->message ? last->message : "not well-formed XML";
        // Trailing newlines and spaces are stripped so the message fits on one line.
        while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' '))
            detail.pop_back();
        long line = last ? last->line : 0;
        return Foundation::Error::make(errorDomain, 2, name + ":" + std::to_string(line) + ": " + detail);
    }
    // The XML tree is freed when parse returns; by then the Parser has copied everything it needs
    // into strings.
    return Parser(name).run(xmlDocGetRootElement(document.get()));
}

} // namespace UIKit

// UINib: a nib file of the app's resources, ready to be instantiated any
// number of times.
//
// UINib::create(name, bundle) finds "<name>.nib.xml" in the bundle (the main
// bundle when none is given) but does not read it; the first instantiate()
// reads and parses it once and keeps the parsed form. instantiate(owner)
// makes fresh objects every time: each <object> through the class registry
// (ClassRegistry.h), its properties applied in order, nested objects added as
// subviews (a cell's go into its contentView), then the outlets and actions
// connected and awakeFromNib() sent to every object made. It returns the
// top-level objects in the nib's order; nothing else keeps them alive, except
// through outlets of the owner and the view hierarchy.
//
// Faults in the app's resources stop the app with a message naming the nib
// and line: a nib file that cannot be found or parsed, an unknown class, an
// unknown property, an outlet the source object does not have, an action its
// target does not have, a subview that is not a view. Connections to "owner"
// are skipped when there is no owner.
//
// UIViewController's nib loading goes through here: a controller with a
// nibName loads "<nibName>.nib.xml" with itself as owner, and the nib must
// connect the owner's "view" outlet.
//
// Main thread only.
#pragma once

#include "Foundation/Bundle.h"
#include "UIKit/AnyObject.h"
#include "UIKit/NibDocument.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace UIKit {

class UIView;
class UIViewController;

class UINib {
public:
    static constexpr const char* fileExtension = "nib.xml";

    // nibWithNibName:bundle: (nullptr = the main bundle).
    static std::shared_ptr<UINib> create(std::string nibName, std::shared_ptr<const Foundation::Bundle> bundle = nullptr);
    // A nib from XML text in memory (tests, generated nibs).
    static std::shared_ptr<UINib> createWithXML(std::string nibName, std::string xml);

    std::vector<AnyObject> instantiate(const AnyObject& owner) const;
    std::vector<AnyObject> instantiate() const { return instantiate(nullptr); }

    const std::string& name() const { return m_name; }
    // "<UINib: Name>", as messages show it.
    std::string description() const { return "<UINib: " + m_name + ">"; }

    // The loader UIViewController uses for controllers with a nib name.
    static std::shared_ptr<UIView> loadViewControllerView(UIViewController& owner, const std::string& nibName);

private:
    UINib(std::string name, std::optional<std::filesystem::path> path, std::optional<std::string> xml);
    const NibDocument& document() const;

    std::string m_name;
    std::optional<std::filesystem::path> m_path;
    std::optional<std::string> m_xml;
    std::shared_ptr<const Foundation::Bundle> m_bundle;
    mutable std::optional<NibDocument> m_document;
};

} // namespace UIKit

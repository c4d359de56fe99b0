/*
 * Builds live objects from a nib document. UINib finds the file, or takes XML directly, and parses
 * it once on first use. instantiate() then runs an Instantiation: it makes every described object
 * depth-first through ClassRegistry, keeping those with ids. Then it sets outlets, connects
 * actions, activates constraints, and last sends awakeFromNib to every object made, so each one
 * wakes with its connections in place. The owner is named by NibDocument::ownerID. Any entry that
 * cannot be applied ends in fatalError, naming the nib and its line.
 */
#include "UIKit/UINib.h"

#include "Foundation/Check.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/MainThread.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"

#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

namespace UIKit {

namespace {

// Holds the state of one instantiate() call. byID lets outlets, actions and constraints name
// objects by id; made keeps every object in creation order, parents before their children.
struct Instantiation {
    const NibDocument& document;
    const AnyObject& owner;
    std::map<std::string, AnyObject> byID;
    std::vector<AnyObject> made;

    std::string where(long line) const { return document.name + ":" + std::to_string(line); }

    AnyObject resolve(const std::string& id) const
    {
        // The owner may be an empty AnyObject. std::map::at throws std::out_of_range for an id
        // that no object declared.
        if (id == NibDocument::ownerID)
            return owner;
        return byID.at(id);
    }

    AnyObject make(const NibObjectDescription& description)
    {
        auto& registry = ClassRegistry::shared();
        auto* info = registry.classNamed(description.className);
        // Two separate errors: the class is not registered, or it is registered but cannot be made
        // from a nib.
        if (!info)
            Foundation::fatalError("Nib " + where(description.line) + ": unknown class " + description.className);
        AnyObject object = registry.instantiate(description.className);
        if (!object)
            Foundation::fatalError("Nib " + where(description.line) + ": class " + description.className
                                   + " cannot be made from a nib");
        made.push_back(object);
        // Objects without an id are made but cannot be referenced by outlets, actions or
        // constraints.
        if (!description.id.empty())
            byID[description.id] = object;
        for (auto& property : description.properties)
            registry.setProperty(object, property);

        // Only views may hold subviews. Collection cells, table cells and header/footer views take
        // their children in their content view, as in Interface Builder.
        if (!description.children.empty()) {
            auto parent = object.as<UIView>();
            if (!parent)
                Foundation::fatalError("Nib " + where(description.line) + ": " + description.className
                                       + " is not a view and cannot hold subviews");
            std::shared_ptr<UIView> container = parent;
            if (auto cell = object.as<UICollectionViewCell>())
                container = cell->contentView();
            else if (auto row = object.as<UITableViewCell>())
                container = row->contentView();
            else if (auto header = object.as<UITableViewHeaderFooterView>())
                container = header->contentView();
            for (auto& childDescription : description.children) {
                // Children are made recursively, so made is in pre-order and child ids are known
                // before any connection is made.
                AnyObject child = make(childDescription);
                auto childView = child.as<UIView>();
                if (!childView)
                    Foundation::fatalError("Nib " + where(childDescription.line) + ": " + childDescription.className
                                           + " is not a view and cannot be a subview");
                container->addSubview(childView);
            }
        }
        return object;
    }

    void connect(const NibActionDescription& action)
    {
        AnyObject source = resolve(action.source);
        AnyObject target = resolve(action.target);
        if (!target)
            return; // no owner: the platform sends to nil, which does nothing
        Selector selector(action.selector);
        // The target's selector is checked here, at load time, not when the action is first sent.
        if (!ClassRegistry::shared().respondsToSelector(target, selector))
            Foundation::fatalError("Nib " + where(action.line) + ": " + target.className() + " has no action "
                                   + action.selector);
        // The source kind decides the wiring. A control needs a named event. A bar button item
        // takes one target and action, so a later action replaces it. A gesture recognizer adds a
        // target.
        if (auto control = source.as<UIControl>()) {
            if (action.event.empty())
                Foundation::fatalError("Nib " + where(action.line) + ": the action " + action.selector
                                       + " of a control needs an event");
            auto event = UIControl::eventNamed(action.event);
            if (!event)
                Foundation::fatalError("Nib " + where(action.line) + ": unknown control event " + action.event);
            control->addTarget(target, selector, *event);
        } else if (auto item = source.as<UIBarButtonItem>()) {
            item->setTarget(target);
            item->setAction(selector);
        } else if (auto recognizer = source.as<UIGestureRecognizer>()) {
            recognizer->addTarget(target, selector);
        } else {
            Foundation::fatalError("Nib " + where(action.line) + ": " + source.className() + " cannot send actions");
        }
    }

    // "<id>.<attribute>" or "<id>.safeArea.<attribute>": the item and its attribute.
    std::pair<LayoutItem, NSLayoutAttribute> constraintSide(const std::string& side, long line) const
    {
        // fail never returns, but it is typed to return the pair so the last line can return it.
        auto fail = [&](const std::string& why) -> std::pair<LayoutItem, NSLayoutAttribute> {
            Foundation::fatalError("Nib " + where(line) + ": constraint '" + side + "': " + why);
        };
        // The split is at the first dot, so an id cannot contain one. Example:
        // "label.safeArea.top" gives id "label" and attribute "top" on label's safe-area guide.
        auto dot = side.find('.');
        if (dot == std::string::npos)
            fail("write <id>.<attribute> or <id>.safeArea.<attribute>");
        auto view = resolve(side.substr(0, dot)).as<UIView>();
        if (!view)
            fail("it names no view");
        std::string attribute = side.substr(dot + 1);
        LayoutItem item(view);
        // rfind with position 0 is a prefix test.
        if (attribute.rfind("safeArea.", 0) == 0) {
            item = LayoutItem(view->safeAreaLayoutGuide());
            attribute = attribute.substr(std::string("safeArea.").size());
        }
        static const std::pair<const char*, NSLayoutAttribute> names[] = {
            { "left", NSLayoutAttribute::left }, { "right", NSLayoutAttribute::right }, { "top", NSLayoutAttribute::top },
            { "bottom", NSLayoutAttribute::bottom }, { "leading", NSLayoutAttribute::leading },
            { "trailing", NSLayoutAttribute::trailing }, { "width", NSLayoutAttribute::width },
            { "height", NSLayoutAttribute::height }, { "centerX", NSLayoutAttribute::centerX },
            { "centerY", NSLayoutAttribute::centerY },
        };
        for (auto& [name, value] : names) {
            if (attribute == name)
                return { item, value };
        }
        return fail("unknown attribute " + attribute);
    }

    // Activates the constraint; its first view is then laid out by constraints, as in Interface Builder.
    void constrain(const NibConstraintDescription& description)
    {
        auto [first, firstAttribute] = constraintSide(description.first, description.line);
        LayoutItem second;
        NSLayoutAttribute secondAttribute = NSLayoutAttribute::notAnAttribute;
        // A one-sided constraint must be a width or a height, for example "button.width" with
        // constant 44.
        if (!description.second.empty())
            std::tie(second, secondAttribute) = constraintSide(description.second, description.line);
        else if (firstAttribute != NSLayoutAttribute::width && firstAttribute != NSLayoutAttribute::height)
            Foundation::fatalError("Nib " + where(description.line) + ": constraint '" + description.first
                                   + "' without a second side must be a width or a height");
        // The three names are listed in the order of the relation's values, so the chosen position
        // minus one is the relation.
        auto relation = NSLayoutRelation(int(description.relation.toChoice({ "lessThanOrEqual", "equal", "greaterThanOrEqual" })) - 1);
        auto constraint = NSLayoutConstraint::create(first, firstAttribute, relation, second, secondAttribute,
            description.multiplier.toDouble(), description.constant.toDouble());
        constraint->setPriority(UILayoutPriority(description.priority.toDouble()));
        // A constrained first view stops turning its frame into constraints; a safe-area guide on
        // the first side has no view here.
        if (auto view = first.view())
            view->setTranslatesAutoresizingMaskIntoConstraints(false);
        constraint->setActive(true);
    }
};

std::optional<std::string> readFile(const std::filesystem::path& path)
{
    // Binary mode reads the bytes unchanged. A file that cannot be opened yields nullopt, which
    // document() turns into a fatal error.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

UINib::UINib(std::string name, std::optional<std::filesystem::path> path, std::optional<std::string> xml)
    : m_name(std::move(name)), m_path(std::move(path)), m_xml(std::move(xml))
{
}

std::shared_ptr<UINib> UINib::create(std::string nibName, std::shared_ptr<const Foundation::Bundle> bundle)
{
    // A null bundle means the main bundle, but m_bundle keeps the null that was passed in.
    const Foundation::Bundle& source = bundle ? *bundle : Foundation::Bundle::main();
    auto path = source.path(nibName, fileExtension);
    // A missing resource still gets a path, so the load error in document() can name its
    // directory.
    if (!path)
        path = source.resourcePath() / (nibName + "." + fileExtension); // reported when instantiated
    auto nib = std::shared_ptr<UINib>(new UINib(std::move(nibName), std::move(path), std::nullopt));
    nib->m_bundle = std::move(bundle);
    return nib;
}

std::shared_ptr<UINib> UINib::createWithXML(std::string nibName, std::string xml)
{
    return std::shared_ptr<UINib>(new UINib(std::move(nibName), std::nullopt, std::move(xml)));
}

const NibDocument& UINib::document() const
{
    // The parsed document is cached after the first call; every later instantiation reuses it.
    if (m_document)
        return *m_document;
    // XML given directly takes precedence over a path.
    std::optional<std::string> text = m_xml;
    if (!text && m_path)
        text = readFile(*m_path);
    if (!text)
        Foundation::fatalError("Could not load NIB in bundle: '" + (m_path ? m_path->parent_path().string() : std::string())
                               + "' with name '" + m_name + "'");
    auto parsed = NibDocument::parse(*text, m_name);
    if (!parsed)
        Foundation::fatalError("Could not load NIB '" + m_name + "': " + parsed.error().localizedDescription());
    m_document = std::move(parsed).value();
    return *m_document;
}

std::vector<AnyObject> UINib::instantiate(const AnyObject& owner) const
{
    requireMainThread("UINib.instantiate");
    const NibDocument& nib = document();
    // run holds references to the document and owner, which live for this call only.
    Instantiation run { nib, owner, {}, {} };

    std::vector<AnyObject> topLevel;
    // Only top-level objects are returned, in document order; subviews are reached through their
    // parents.
    for (auto& description : nib.objects)
        topLevel.push_back(run.make(description));

    auto& registry = ClassRegistry::shared();
    for (auto& outlet : nib.outlets) {
        AnyObject source = run.resolve(outlet.source);
        // Outlets whose source is an empty owner are skipped, just as actions to an empty target
        // are.
        if (!source)
            continue;
        if (!registry.hasOutlet(source, outlet.property))
            Foundation::fatalError("Nib " + run.where(outlet.line) + ": " + source.className() + " has no outlet '"
                                   + outlet.property + "' (this class is not key value coding-compliant for the key "
                                   + outlet.property + ")");
        registry.setOutlet(source, outlet.property, run.resolve(outlet.destination));
    }
    for (auto& action : nib.actions)
        run.connect(action);
    for (auto& constraint : nib.constraints)
        run.constrain(constraint);
    // Every object made, top-level or nested, is woken after all outlets, actions and constraints
    // are set.
    for (auto& object : run.made)
        registry.awakeFromNib(object);
    return topLevel;
}

std::shared_ptr<UIView> UINib::loadViewControllerView(UIViewController& owner, const std::string& nibName)
{
    // The controller must live in a shared_ptr to be the nib's owner. Its view is then expected to
    // come from the nib's view outlet on the owner, and that is checked right after.
    auto controller = owner.sharedAs<UIViewController>();
    QS_CHECK(controller != nullptr, "UIViewController.loadView outside a shared_ptr");
    UINib::create(nibName)->instantiate(AnyObject(controller));
    auto view = owner.viewIfLoaded();
    if (!view)
        Foundation::fatalError("-[" + owner.className() + " loadView] loaded the \"" + nibName
                               + "\" nib but the view outlet was not set.");
    return view;
}

} // namespace UIKit

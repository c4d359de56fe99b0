/*
 * Registers the three base classes under their names, each with a factory that halts. Their two
 * construction steps are defined empty, so a base class made through its own create() comes out
 * with no subviews and no constraints.
 */
#include "Shell/ViewCodableViews.h"

#include "Foundation/Check.h"
#include "UIKit/ClassRegistry.h"

namespace Quillscope {

namespace {

// Decoding from a nib or archive is refused.
template<typename T>
std::shared_ptr<T> initWithCoder()
{
    Foundation::fatalError("init(coder:) has not been implemented");
}

// Each registration maps a class name to a factory; all three factories end in the same
// fatalError.
const UIKit::ClassRegistration<ViewCodableView, UIKit::UICollectionViewCell> viewRegistration(
    "ViewCodableView", [](auto& c) { c.factory(&initWithCoder<ViewCodableView>); });
const UIKit::ClassRegistration<ViewCodableTableViewCell, UIKit::UITableViewCell> tableCellRegistration(
    "ViewCodableTableViewCell", [](auto& c) { c.factory(&initWithCoder<ViewCodableTableViewCell>); });
const UIKit::ClassRegistration<ViewCodableCollectionViewCell, UIKit::UICollectionViewCell> collectionCellRegistration(
    "ViewCodableCollectionViewCell", [](auto& c) { c.factory(&initWithCoder<ViewCodableCollectionViewCell>); });

} // namespace

void ViewCodableView::buildViewHierarchy() { }
void ViewCodableView::setupConstraints() { }
void ViewCodableTableViewCell::buildViewHierarchy() { }
void ViewCodableTableViewCell::setupConstraints() { }
void ViewCodableCollectionViewCell::buildViewHierarchy() { }
void ViewCodableCollectionViewCell::setupConstraints() { }

} // namespace Quillscope

// Code-built base views and cells: ViewCodableView, ViewCodableTableViewCell
// and ViewCodableCollectionViewCell run ViewCode's first two steps
// (buildViewHierarchy, then setupConstraints) while they are made, each step
// the most-derived class's; setupAdditionalConfiguration is left to the subclass.
//
// Two-phase creation stands in for the initialiser: a subclass constructs
// itself in its own create() and hands the object to `built()`, which runs
// the steps; whatever the subclass's create() does after that is the rest of
// its initialiser:
//   static std::shared_ptr<ProfileView> create(CGRect frame = {})
//   {
//       auto view = built(new ProfileView(frame));
//       view->title->setText("...");
//       return view;
//   }
// None can come out of a nib or archive: a nib naming one stops the app with
// "init(coder:) has not been implemented". Main thread only.
#pragma once

#include "Shell/ViewCode.h"
#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UITableViewCell.h"

#include <memory>

namespace Quillscope {

using UIKit::CGRect;

namespace Detail {
// Adopts the object and runs the initialiser's construction steps.
template<typename T>
std::shared_ptr<T> builtViewCode(T* raw)
{
    std::shared_ptr<T> view(raw);
    view->buildViewHierarchy();
    view->setupConstraints();
    return view;
}
} // namespace Detail

// A plain code-built view (a collection-view cell underneath, as the app declares it).
class ViewCodableView : public UIKit::UICollectionViewCell, public ViewCode {
public:
    static std::shared_ptr<ViewCodableView> create(CGRect frame = CGRect::zero()) { return built(new ViewCodableView(frame)); }
    // Both do nothing here (defined in the .cpp, which also registers the class).
    void buildViewHierarchy() override;
    void setupConstraints() override;

protected:
    explicit ViewCodableView(CGRect frame) : UICollectionViewCell(frame) { }
    template<typename T>
    static std::shared_ptr<T> built(T* view) { return Detail::builtViewCode(view); }
};

class ViewCodableTableViewCell : public UIKit::UITableViewCell, public ViewCode, public Reusable {
public:
    static std::shared_ptr<ViewCodableTableViewCell> create(CGRect frame = CGRect::zero()) { return built(new ViewCodableTableViewCell(frame)); }
    // Both do nothing here (defined in the .cpp, which also registers the class).
    void buildViewHierarchy() override;
    void setupConstraints() override;

protected:
    explicit ViewCodableTableViewCell(CGRect frame) : UITableViewCell(frame) { }
    template<typename T>
    static std::shared_ptr<T> built(T* view) { return Detail::builtViewCode(view); }
};

class ViewCodableCollectionViewCell : public UIKit::UICollectionViewCell, public ViewCode, public Reusable {
public:
    static std::shared_ptr<ViewCodableCollectionViewCell> create(CGRect frame = CGRect::zero()) { return built(new ViewCodableCollectionViewCell(frame)); }
    // Both do nothing here (defined in the .cpp, which also registers the class).
    void buildViewHierarchy() override;
    void setupConstraints() override;

protected:
    explicit ViewCodableCollectionViewCell(CGRect frame) : UICollectionViewCell(frame) { }
    template<typename T>
    static std::shared_ptr<T> built(T* view) { return Detail::builtViewCode(view); }
};

} // namespace Quillscope

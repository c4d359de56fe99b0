// Typed registration and dequeuing of cells and reusable views: the reuse
// identifier comes from the class (reuseIdentifier<T>()), so does the nib
// when the class adopts NibLoadable (it is then always registered by its nib,
// never by its class), and a dequeued view comes back as a T.
//
// A dequeued view of another class stops the app with a message naming the
// identifier and T. Registration by class makes cells with T::create(frame),
// which T must declare itself (an inherited create would make its base).
// Members the app adds to UICollectionView and UITableView, written as free
// functions taking the view first. Main thread only.
#pragma once

#include "Shell/ViewCode.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"

#include <string_view>

namespace Quillscope {

namespace Detail {

template<typename T>
constexpr void requireOwnFactory()
{
    static_assert(std::is_same_v<decltype(T::create(UIKit::CGRect {})), std::shared_ptr<T>>,
        "a class registered by class needs a static create(CGRect) of its own that makes a T");
}

template<typename T, typename View>
std::shared_ptr<T> typedOrFail(const std::shared_ptr<View>& view, std::string_view kind, std::string_view registered)
{
    if (auto typed = std::dynamic_pointer_cast<T>(view))
        return typed;
    Foundation::fatalError(std::string("Failed to dequeue a ") + std::string(kind) + " with identifier "
        + reuseIdentifier<T>() + " matching type " + typeName<T>() + ". "
        + "Check that the reuseIdentifier is set properly in your XIB/Storyboard " + "and that you registered the "
        + std::string(registered) + " beforehand");
}

} // namespace Detail

// UICollectionView+Reusable

template<typename T>
    requires std::is_base_of_v<Reusable, T>
void registerCell(UIKit::UICollectionView& collectionView)
{
    if constexpr (std::is_base_of_v<NibLoadable, T>) {
        collectionView.registerNib(nib<T>(), reuseIdentifier<T>());
    } else {
        Detail::requireOwnFactory<T>();
        collectionView.template registerClass<T>(reuseIdentifier<T>());
    }
}

template<typename T>
    requires std::is_base_of_v<Reusable, T>
std::shared_ptr<T> dequeueCell(UIKit::UICollectionView& collectionView, const UIKit::IndexPath& indexPath)
{
    auto cell = collectionView.dequeueReusableCell(reuseIdentifier<T>(), indexPath);
    return Detail::typedOrFail<T>(cell, "cell", "cell");
}

template<typename T>
    requires std::is_base_of_v<Reusable, T>
void registerSupplementaryView(UIKit::UICollectionView& collectionView, const std::string& elementKind)
{
    if constexpr (std::is_base_of_v<NibLoadable, T>) {
        collectionView.registerNibForSupplementaryView(nib<T>(), elementKind, reuseIdentifier<T>());
    } else {
        Detail::requireOwnFactory<T>();
        collectionView.template registerClassForSupplementaryView<T>(elementKind, reuseIdentifier<T>());
    }
}

template<typename T>
    requires std::is_base_of_v<Reusable, T>
std::shared_ptr<T> dequeueSupplementaryView(UIKit::UICollectionView& collectionView, const std::string& elementKind,
    const UIKit::IndexPath& indexPath)
{
    auto view = collectionView.dequeueReusableSupplementaryView(elementKind, reuseIdentifier<T>(), indexPath);
    return Detail::typedOrFail<T>(view, "supplementary view", "supplementary view");
}

// UITableView+Reusable

template<typename T>
    requires std::is_base_of_v<Reusable, T>
void registerCell(UIKit::UITableView& tableView)
{
    if constexpr (std::is_base_of_v<NibLoadable, T>) {
        tableView.registerNib(nib<T>(), reuseIdentifier<T>());
    } else {
        Detail::requireOwnFactory<T>();
        tableView.template registerClass<T>(reuseIdentifier<T>());
    }
}

template<typename T>
    requires std::is_base_of_v<Reusable, T>
std::shared_ptr<T> dequeueCell(UIKit::UITableView& tableView, const UIKit::IndexPath& indexPath)
{
    auto cell = tableView.dequeueReusableCell(reuseIdentifier<T>(), indexPath);
    return Detail::typedOrFail<T>(cell, "cell", "cell");
}

template<typename T>
    requires std::is_base_of_v<Reusable, T>
void registerHeaderFooterView(UIKit::UITableView& tableView)
{
    if constexpr (std::is_base_of_v<NibLoadable, T>) {
        tableView.registerNibForHeaderFooterView(nib<T>(), reuseIdentifier<T>());
    } else {
        Detail::requireOwnFactory<T>();
        tableView.template registerClassForHeaderFooterView<T>(reuseIdentifier<T>());
    }
}

// None when nothing is registered (or waiting) under T's identifier.
template<typename T>
    requires std::is_base_of_v<Reusable, T>
std::shared_ptr<T> dequeueHeaderFooterView(UIKit::UITableView& tableView)
{
    auto view = tableView.dequeueReusableHeaderFooterView(reuseIdentifier<T>());
    if (!view)
        return nullptr;
    return Detail::typedOrFail<T>(view, "header/footer", "header/footer");
}

} // namespace Quillscope

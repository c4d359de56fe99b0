// GRefPtr: an owning reference to a GObject (or any type with ref/unref
// functions), so no GObject is ever held by a raw pointer.
//
// adoptGRef() takes over a reference the caller already owns (a *_new()
// result); the plain constructor adds a reference of its own. Floating
// references (GtkWidget, GInitiallyUnowned) are sunk when adopted. Main
// thread, like the objects it holds.
#pragma once

#include <glib-object.h>

#include <utility>

namespace Desktop {

template<typename T>
class GRefPtr {
public:
    GRefPtr() = default;
    explicit GRefPtr(T* object)
        : m_ptr(object)
    {
        if (m_ptr)
            g_object_ref(m_ptr);
    }
    GRefPtr(const GRefPtr& other)
        : GRefPtr(other.m_ptr)
    {
    }
    GRefPtr(GRefPtr&& other) noexcept
        : m_ptr(std::exchange(other.m_ptr, nullptr))
    {
    }
    GRefPtr& operator=(GRefPtr other) noexcept
    {
        std::swap(m_ptr, other.m_ptr);
        return *this;
    }
    ~GRefPtr()
    {
        if (m_ptr)
            g_object_unref(m_ptr);
    }

    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    void reset() { *this = GRefPtr(); }

    template<typename U>
    friend GRefPtr<U> adoptGRef(U*);

private:
    T* m_ptr { nullptr };
};

template<typename T>
GRefPtr<T> adoptGRef(T* object)
{
    GRefPtr<T> ref;
    if (object && g_object_is_floating(object))
        g_object_ref_sink(object);
    ref.m_ptr = object;
    return ref;
}

} // namespace Desktop

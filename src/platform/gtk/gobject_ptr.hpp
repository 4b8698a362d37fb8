#pragma once

#include <glib-object.h>
#include <glib.h>
#include <string>
#include <utility>

namespace vesk::gtk {

// Owns one GObject reference: move-only, unrefs in its destructor.
template <typename T> class gobject_ptr {
  public:
    gobject_ptr() = default;
    static gobject_ptr adopt(T* object) { return gobject_ptr(object); }
    // Takes a floating reference (widgets) so the object outlives its container.
    static gobject_ptr ref_sink(T* object) {
        if (object)
            g_object_ref_sink(object);
        return gobject_ptr(object);
    }
    gobject_ptr(const gobject_ptr&) = delete;
    gobject_ptr& operator=(const gobject_ptr&) = delete;
    gobject_ptr(gobject_ptr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    gobject_ptr& operator=(gobject_ptr&& other) noexcept {
        if (this != &other) {
            reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    ~gobject_ptr() { reset(); }

    void reset() {
        if (m_object)
            g_object_unref(std::exchange(m_object, nullptr));
    }
    T* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

  private:
    explicit gobject_ptr(T* object) : m_object(object) {}
    T* m_object = nullptr;
};

// Copies a string the caller must g_free and frees it.
inline std::string take_string(gchar* text) {
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

} // namespace vesk::gtk

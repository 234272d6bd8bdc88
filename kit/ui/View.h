#pragma once

#include <QPointer>
#include <QWidget>

namespace kit {

// Views are QWidgets laid out in points. These helpers give them the platform's tags, lookup
// and strong references. Main thread only.

// A view's tag: the dynamic property "tag" (0 when none).
int tag(const QObject* view);
void setTag(QObject* view, int tag);
// view itself when it carries tag, else the first descendant that does (depth first, in
// child order), else nothing.
QWidget* viewWithTag(QWidget* view, int tag);
template <class T> T* viewWithTag(QWidget* view, int tag) {
    return qobject_cast<T*>(viewWithTag(view, tag));
}

// Ends editing in view: the focused field inside it loses the focus (the keyboard closes).
void endEditing(QWidget* view);

// Removes view from its superview. A view with a strong reference (ViewRef) is kept, without a
// parent; any other is deleted soon after (on the kit run loop).
void removeFromSuperview(QWidget* view);

// A strong reference to a view, like the platform's: while one exists, the view outlives the
// destruction of its parent (it is detached and hidden instead). When the last reference goes,
// a view without a parent is deleted; a view with one stays its parent's.
class ViewRefBase {
public:
    ViewRefBase() = default;
    explicit ViewRefBase(QWidget* view);
    ViewRefBase(const ViewRefBase& other);
    ViewRefBase& operator=(const ViewRefBase& other);
    ~ViewRefBase();

    QWidget* widget() const { return m_view.data(); }
    void reset(QWidget* view = nullptr);
    // The number of strong references to view.
    static int retainCount(const QWidget* view);

private:
    QPointer<QWidget> m_view;
};

template <class T> class ViewRef : public ViewRefBase {
public:
    ViewRef() = default;
    ViewRef(T* view) : ViewRefBase(view) {} // NOLINT: implicit like a pointer
    T* get() const { return static_cast<T*>(widget()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); } // NOLINT
};

} // namespace kit

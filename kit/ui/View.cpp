/*
 * Provides view tags as a dynamic property, tag lookup, ending editing and strong view references.
 * A Retainer object, a child of the view, keeps each view's reference count; ViewRefBase raises
 * and lowers it. While the count is above zero, a parent being destroyed first detaches and hides
 * the view instead of deleting it. removeFromSuperview reads the count: it keeps a referenced
 * view, and deletes an unreferenced one later through the clock's zero-delay schedule.
 */
#include "kit/ui/View.h"

#include "kit/foundation/Clock.h"

#include <QEvent>
#include <QVariant>

namespace kit {

int tag(const QObject* view) {
    // A null view, or one without the property, reads as 0, since an invalid QVariant converts to
    // 0.
    return view ? view->property("tag").toInt() : 0;
}

void setTag(QObject* view, int tag) {
    if (view)
        view->setProperty("tag", tag);
}

QWidget* viewWithTag(QWidget* view, int wanted) {
    if (!view)
        return nullptr;
    if (tag(view) == wanted)
        return view;
    // Each child's whole subtree is searched before its next sibling; children that are not
    // widgets are skipped.
    for (QObject* child : view->children()) {
        if (auto* w = qobject_cast<QWidget*>(child)) {
            if (QWidget* found = viewWithTag(w, wanted))
                return found;
        }
    }
    return nullptr;
}

void endEditing(QWidget* view) {
    if (!view)
        return;
    QWidget* focused = view->focusWidget();
    // Focus is cleared only when the focused widget is view itself or lies inside it.
    if (focused && (focused == view || view->isAncestorOf(focused)))
        focused->clearFocus();
}

namespace {

// Lives as a child of a retained view: counts its strong references and, while there are any,
// takes the view out of a parent that is being destroyed.
class Retainer : public QObject {
public:
    // As a child of the view, the Retainer is deleted with it. The event filter follows
    // reparenting, so the parent being watched is always the current one.
    explicit Retainer(QWidget* view) : QObject(view), m_view(view) {
        setObjectName(QStringLiteral("kit_retainer"));
        view->installEventFilter(this);
        watchParent();
    }

    // Found by object name among direct children only.
    static Retainer* of(const QWidget* view) {
        return view ? view->findChild<Retainer*>(QStringLiteral("kit_retainer"),
                                                 Qt::FindDirectChildrenOnly)
                    : nullptr;
    }

    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_view && event->type() == QEvent::ParentChange)
            watchParent();
        return false;
    }

private:
    void watchParent() {
        // The old parent's connection is dropped before a new one is made.
        QObject::disconnect(m_connection);
        if (QWidget* parent = m_view->parentWidget()) {
            // destroyed is emitted before a parent deletes its children, so detaching here saves
            // the view.
            m_connection = connect(parent, &QObject::destroyed, this, [this] {
                if (count > 0) {
                    m_view->hide();
                    m_view->setParent(nullptr);
                }
            });
        }
    }

    QWidget* m_view;
    QMetaObject::Connection m_connection;
};

void retain(QWidget* view) {
    if (!view)
        return;
    Retainer* r = Retainer::of(view);
    if (!r)
        r = new Retainer(view);
    ++r->count;
}

void release(QWidget* view) {
    Retainer* r = Retainer::of(view);
    if (!r)
        return;
    // When the last reference goes, a view without a parent is deleted; one with a parent stays
    // its parent's.
    if (--r->count == 0 && !view->parentWidget())
        delete view;
}

} // namespace

void removeFromSuperview(QWidget* view) {
    if (!view)
        return;
    view->hide();
    if (ViewRefBase::retainCount(view) > 0) {
        view->setParent(nullptr);
        return;
    }
    view->setParent(nullptr);
    // The check is repeated when the task runs, since by then the view may be deleted, reparented
    // or referenced again.
    QPointer<QWidget> guard(view);
    Clock::current().schedule(0, [guard] {
        if (guard && !guard->parentWidget() && ViewRefBase::retainCount(guard) == 0)
            delete guard.data();
    });
}

ViewRefBase::ViewRefBase(QWidget* view) : m_view(view) {
    retain(view);
}
ViewRefBase::ViewRefBase(const ViewRefBase& other) : m_view(other.m_view) {
    retain(m_view);
}

ViewRefBase& ViewRefBase::operator=(const ViewRefBase& other) {
    if (this != &other)
        reset(other.m_view);
    return *this;
}

ViewRefBase::~ViewRefBase() {
    release(m_view);
}

void ViewRefBase::reset(QWidget* view) {
    if (view == m_view)
        return;
    // The new view is retained before the old one is released: if the new view is a child of the
    // old one and the old one is deleted, the count keeps the new view alive.
    retain(view);
    QWidget* old = m_view;
    m_view = view;
    release(old);
}

int ViewRefBase::retainCount(const QWidget* view) {
    const Retainer* r = Retainer::of(view);
    return r ? r->count : 0;
}

} // namespace kit

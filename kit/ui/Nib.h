#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kit {

// Loose views built from Designer forms by name (the about box, say). Main thread only.
class Nib {
public:
    // The last top-level view of the named form: a new widget without a parent, owned by the
    // caller.
    using Factory = std::function<QWidget*()>;

    static void registerNib(const QString& name, Factory factory);
    // The factory of a uic class: a plain widget with the form set up on it.
    template <class Ui> static Factory form();

    // A new view of the nib, or nothing (with a log line) for an unknown name.
    static QWidget* load(const QString& name);
    static bool hasNib(const QString& name);
};

} // namespace kit

#include <QWidget>

template <class Ui> kit::Nib::Factory kit::Nib::form() {
    return [] {
        auto* view = new QWidget;
        Ui ui;
        ui.setupUi(view);
        return view;
    };
}

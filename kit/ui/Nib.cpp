/*
 * A process-wide registry of named view factories. registerNib fills it, and load runs a factory
 * to build a new widget.
 */
#include "kit/ui/Nib.h"

#include "kit/foundation/Log.h"

#include <map>

namespace kit {

namespace {

// A function-local static is built on its first call, so it exists whatever the order of static
// initialisation.
std::map<QString, Nib::Factory>& nibs() {
    static std::map<QString, Nib::Factory> n;
    return n;
}

} // namespace

void Nib::registerNib(const QString& name, Factory factory) {
    // Registering the same name again replaces the earlier factory.
    nibs()[name] = std::move(factory);
}

bool Nib::hasNib(const QString& name) {
    return nibs().count(name) > 0;
}

QWidget* Nib::load(const QString& name) {
    auto it = nibs().find(name);
    // An entry with an empty factory still counts for hasNib, but it loads as nothing.
    if (it == nibs().end() || !it->second) {
        qCWarning(lcKit).noquote() << "no nib named" << name;
        return nullptr;
    }
    return it->second();
}

} // namespace kit

/*
 * Keeps scene factories keyed by identifier on one shared Storyboard. instantiateViewController
 * runs a scene's factory, or falls back to a plain ViewController, and stamps the identifier on
 * the result. instantiateInitialViewController builds the initial scene this same way and may wrap
 * it in a navigation stack.
 */
#include "kit/ui/Storyboard.h"

#include "kit/foundation/Log.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ViewController.h"

namespace kit {

Storyboard& Storyboard::main() {
    static Storyboard storyboard;
    return storyboard;
}

void Storyboard::registerScene(const QString& identifier, Factory factory) {
    // Registering an identifier again replaces its factory.
    m_scenes[identifier] = std::move(factory);
}

bool Storyboard::hasScene(const QString& identifier) const {
    return m_scenes.count(identifier) > 0;
}

std::shared_ptr<ViewController>
Storyboard::instantiateViewController(const QString& identifier) const {
    auto it = m_scenes.find(identifier);
    if (it == m_scenes.end()) {
        qCWarning(lcKit).noquote() << "storyboard has no scene" << identifier;
        return nullptr;
    }
    std::shared_ptr<ViewController> controller =
        it->second ? it->second() : std::make_shared<ViewController>();
    // A factory may return null; the null is passed on without an identifier.
    if (controller)
        controller->setStoryboardIdentifier(identifier);
    return controller;
}

void Storyboard::setInitialScene(const QString& identifier, Embed embed) {
    m_initial = identifier;
    m_embed = embed;
}

std::shared_ptr<ViewController> Storyboard::instantiateInitialViewController() const {
    auto root = instantiateViewController(m_initial);
    if (!root)
        return nullptr;
    // Embedding in a navigation stack is the default, both at construction and after clear().
    if (m_embed == Embed::InNavigationController)
        return NavigationController::make(root);
    return root;
}

void Storyboard::clear() {
    m_scenes.clear();
    m_initial.clear();
    m_embed = Embed::InNavigationController;
}

} // namespace kit

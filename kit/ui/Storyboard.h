#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace kit {

class ViewController;

// The storyboard "Main": scene identifiers mapped to controller factories. A controller made from
// a scene carries its identifier; it builds its own typed form when its view is first read, then
// runs viewDidLoad. Main thread only.
class Storyboard {
public:
    using Factory = std::function<std::shared_ptr<ViewController>()>;

    static Storyboard& main();

    // A scene without a factory makes a plain ViewController.
    void registerScene(const QString& identifier, Factory factory);
    bool hasScene(const QString& identifier) const;
    // A new controller of the scene, or nothing (with a log line) for an unknown identifier.
    std::shared_ptr<ViewController> instantiateViewController(const QString& identifier) const;

    // The scene shown at start, inside a navigation stack when asked.
    enum class Embed { None, InNavigationController };
    void setInitialScene(const QString& identifier, Embed embed = Embed::InNavigationController);
    const QString& initialScene() const { return m_initial; }
    std::shared_ptr<ViewController> instantiateInitialViewController() const;

    // Tests: forgets every scene.
    void clear();

private:
    std::map<QString, Factory> m_scenes;
    QString m_initial;
    Embed m_embed = Embed::InNavigationController;
};

} // namespace kit

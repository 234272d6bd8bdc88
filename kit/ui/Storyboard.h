#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>

class QWidget;

namespace kit {

class ViewController;

// The storyboard "Main": scene identifiers mapped to a controller factory and a Designer form.
// A controller made from a scene builds its form when its view is first read, binds its
// declared outlets, then runs viewDidLoad. Main thread only.
class Storyboard {
public:
    using Factory = std::function<std::shared_ptr<ViewController>()>;
    using Form = std::function<void(QWidget* view)>;

    static Storyboard& main();

    // The form builder of a uic class: Storyboard::form<Ui::KJHomeViewController>().
    template <class Ui> static Form form() {
        return [](QWidget* view) {
            Ui ui;
            ui.setupUi(view);
        };
    }

    void registerScene(const QString& identifier, Factory factory, Form form = {});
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
    struct Scene {
        Factory factory;
        Form form;
    };
    std::map<QString, Scene> m_scenes;
    QString m_initial;
    Embed m_embed = Embed::InNavigationController;
};

} // namespace kit

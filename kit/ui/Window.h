#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace kit {

class ViewController;

// The phone's window: a widget of the screen's size in points holding, from bottom to top, the
// root screen with its presentations, the popup layers, the banners, the alerts and the status
// bar. Each layer is a child of the window; layers of one level stack in the order they were
// added. Main thread only.
class Window : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStatusBarHeight = 20;

    enum class Level { Normal = 0, Popup = 1, Banner = 2, Alert = 3, StatusBar = 4 };
    enum class Fill { Window, Keep }; // a layer fills the window, or keeps its own geometry

    // The application's window, made (of Screen::bounds() size, not shown) on first use.
    static Window& main();
    // Whether the main window exists (without making it).
    static bool hasMain();
    // Whether windows can be made at all: false in a process without a QApplication (a
    // QCoreApplication test, say), where layers are skipped and logged instead of shown.
    static bool canShowWidgets();
    // Tests: deletes the main window with every layer and its root screen.
    static void resetMain();

    ~Window() override;

    void setRootViewController(std::shared_ptr<ViewController> controller);
    std::shared_ptr<ViewController> rootViewController() const { return m_root; }

    // Puts layer on the window at level, above every layer of that level. The window owns the
    // layer unless someone holds a strong reference (ViewRef) to it.
    void addLayer(QWidget* layer, Level level, Fill fill = Fill::Window);
    // The level of the layer holding widget, Normal when it is not on the window.
    Level levelOf(const QWidget* widget) const;
    // The layers on the window, bottom first.
    std::vector<QWidget*> layers() const;

    QWidget* statusBar() const { return m_statusBar; }

    // The window as drawn now, at the given device pixel ratio (points × ratio pixels).
    QImage snapshot(double devicePixelRatio = 1.0);
    // Writes snapshot(devicePixelRatio) to file as a PNG with light, fast compression.
    bool writeSnapshot(const QString& file, double devicePixelRatio);
    // The PNG quality of writeSnapshot(): zlib level 1.
    static constexpr int kSnapshotQuality = 80;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Window();
    void restack();
    struct Layer {
        QPointer<QWidget> widget;
        Level level;
        Fill fill;
        std::uint64_t order;
    };
    std::vector<Layer> m_layers;
    std::uint64_t m_nextOrder = 0;
    std::shared_ptr<ViewController> m_root;
    QWidget* m_statusBar = nullptr;
};

} // namespace kit

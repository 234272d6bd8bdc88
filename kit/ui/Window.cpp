/*
 * Provides the phone-like main window: a fixed, screen-sized black widget with a status bar over a
 * stack of layer widgets. The root controller's view is the bottom Normal layer; addLayer adds
 * others, each with a level and an insertion order. restack drops layers that were deleted or
 * reparented, sorts by level and then by order, raises them in that order and puts the status bar
 * above them all. main() makes the window on first use and keeps it in a QPointer, so hasMain
 * notices its deletion.
 */
#include "kit/ui/Window.h"

#include "kit/foundation/Clock.h"
#include "kit/foundation/ScheduledTask.h"
#include "kit/ui/Application.h"
#include "kit/ui/Font.h"
#include "kit/ui/Screen.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

namespace kit {

namespace {

QPointer<Window>& mainWindow() {
    // The QPointer turns null when the window is deleted anywhere.
    static QPointer<Window> w;
    return w;
}

// The phone's status bar: carrier and signal on the left, the time in the middle, the battery on
// the right, drawn in the application's status-bar style over whatever lies below.
class StatusBar : public QWidget {
public:
    explicit StatusBar(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("StatusBar"));
        // Taps pass through the bar to the layers below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        connect(&Application::shared(), &Application::statusBarStyleChanged, this,
                [this] { update(); });
    }
    ~StatusBar() override { stopClock(); }

protected:
    // The clock ticks only while the bar is shown.
    void showEvent(QShowEvent*) override { scheduleMinute(); }
    void hideEvent(QHideEvent*) override { stopClock(); }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The ink follows the status-bar style; a style change repaints through the connection
        // made in the constructor.
        const bool light = Application::shared().statusBarStyle() == StatusBarStyle::LightContent;
        const QColor ink = light ? QColor(Qt::white) : QColor(Qt::black);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);

        // Signal: five dots, four filled.
        qreal x = 6;
        // Dots are 6.5 apart from x 6; the fifth, at 32, is only outlined, and x ends at 38.5.
        for (int i = 0; i < 5; ++i) {
            const QRectF dot(x, 7.5, 5.5, 5.5);
            if (i < 4) {
                p.drawEllipse(dot);
            } else {
                p.setPen(QPen(ink, 0.8));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(dot.adjusted(0.4, 0.4, -0.4, -0.4));
                p.setPen(Qt::NoPen);
                p.setBrush(ink);
            }
            x += 6.5;
        }
        p.setPen(ink);
        p.setFont(systemFont(12));
        const QString carrier = QStringLiteral("运营商");
        p.drawText(QRectF(x + 3, 0, 80, height()), Qt::AlignLeft | Qt::AlignVCenter, carrier);
        // x moves past the carrier text to place the Wi-Fi mark.
        x += 3 + p.fontMetrics().horizontalAdvance(carrier) + 5;
        // Wi-Fi: three arcs and a dot.
        p.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap));
        const QPointF centre(x + 6.5, 14.5);
        for (int i = 1; i <= 3; ++i) {
            // Radii are 3, 5.5 and 8. Qt angles are in sixteenths of a degree, so each arc runs
            // from 45° to 135°, over the top.
            const qreal r = 2.5 * i + 0.5;
            p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
        }
        p.setPen(Qt::NoPen);
        p.drawEllipse(centre, 1.2, 1.2);

        // Time.
        p.setPen(ink);
        p.setFont(boldSystemFont(12));
        // The time is centred on the whole bar.
        p.drawText(rect(), Qt::AlignCenter,
                   Clock::current().now().toString(QStringLiteral("HH:mm")));

        // Battery: percentage and a full cell.
        const qreal bw = 24.5, bh = 11;
        // The body ends 8 from the right edge: for a 375-wide bar, its left is 375 - 8 - 24.5 =
        // 342.5.
        const QRectF body(width() - 6 - 2 - bw, (height() - bh) / 2, bw, bh);
        p.setFont(systemFont(12));
        p.drawText(QRectF(0, 0, body.left() - 3, height()), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("100%"));
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(body, 2.5, 2.5);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRoundedRect(body.adjusted(2, 2, -2, -2), 1.2, 1.2);
        // The terminal nub sits just right of the body, centred vertically.
        p.drawRoundedRect(QRectF(body.right() + 0.8, body.center().y() - 2, 1.7, 4), 0.8, 0.8);
    }

private:
    void scheduleMinute() {
        stopClock();
        const QTime now = Clock::current().now().time();
        // Seconds to the next minute plus 0.05, so the repaint lands after the minute has changed:
        // at 12:30:45.300 it is 60 - 45 - 0.3 + 0.05 = 14.75.
        const double untilNextMinute = 60.0 - now.second() - now.msec() / 1000.0 + 0.05;
        // The QPointer check skips the repaint when the bar is already gone.
        m_task = ScheduledTask::after(untilNextMinute, [self = QPointer(this)] {
            if (!self)
                return;
            self->update();
            // Each run schedules the next minute's repaint.
            self->scheduleMinute();
        });
    }
    void stopClock() { m_task.cancel(); }
    ScheduledTask m_task; // the next minute's repaint, cancelled with the bar
};

} // namespace

Window& Window::main() {
    if (!mainWindow())
        mainWindow() = new Window;
    return *mainWindow();
}

bool Window::canShowWidgets() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

bool Window::hasMain() {
    return !mainWindow().isNull();
}

void Window::resetMain() {
    delete mainWindow().data();
    mainWindow() = nullptr;
}

Window::Window() {
    setObjectName(QStringLiteral("PhoneWindow"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The window keeps the screen's size and cannot be resized.
    setFixedSize(Screen::bounds());
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    m_statusBar = new StatusBar(this);
    m_statusBar->setGeometry(0, 0, width(), kStatusBarHeight);
}

Window::~Window() {
    if (m_root)
        m_root->beginAppearanceTransition(false, Animated::No);
    // Layers go with the window; the root screen outlives its view only if someone holds it.
    m_root.reset();
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    if (controller == m_root)
        return;
    auto old = std::move(m_root);
    if (old) {
        old->beginAppearanceTransition(false, Animated::No);
        // The controller's strong reference keeps the view, now without a parent.
        removeFromSuperview(old->view());
        old->endAppearanceTransition();
    }
    m_root = std::move(controller);
    if (!m_root)
        return;
    QWidget* view = m_root->view();
    m_root->beginAppearanceTransition(true, Animated::No);
    view->setParent(this);
    // The root is put first with order 0, so it sorts below every added layer of its level.
    m_layers.insert(m_layers.begin(), Layer{view, Level::Normal, Fill::Window, 0});
    restack();
    view->show();
    m_root->endAppearanceTransition();
}

void Window::addLayer(QWidget* layer, Level level, Fill fill) {
    if (!layer)
        return;
    // Adding a layer again moves it to the top of its level with a new order.
    std::erase_if(m_layers, [layer](const Layer& l) { return l.widget == layer; });
    layer->setParent(this);
    m_layers.push_back(Layer{layer, level, fill, ++m_nextOrder});
    restack();
    layer->show();
}

Window::Level Window::levelOf(const QWidget* widget) const {
    // Climbs to the window's direct child; a widget in no layer counts as Normal.
    while (widget && widget->parentWidget() != this)
        widget = widget->parentWidget();
    for (const Layer& l : m_layers)
        if (l.widget == widget)
            return l.level;
    return Level::Normal;
}

std::vector<QWidget*> Window::layers() const {
    std::vector<QWidget*> result;
    // Only layers that still exist and are still the window's children are listed.
    for (const Layer& l : m_layers)
        if (l.widget && l.widget->parentWidget() == this)
            result.push_back(l.widget);
    return result;
}

void Window::restack() {
    // Entries whose widget is gone or no longer belongs to the window are dropped before sorting.
    std::erase_if(m_layers,
                  [this](const Layer& l) { return !l.widget || l.widget->parentWidget() != this; });
    std::stable_sort(m_layers.begin(), m_layers.end(), [](const Layer& a, const Layer& b) {
        // Levels compare by their enum order; within a level, later additions go higher.
        return a.level != b.level ? a.level < b.level : a.order < b.order;
    });
    for (const Layer& l : m_layers) {
        // Fill::Window layers are sized to the whole window; others keep their geometry.
        if (l.fill == Fill::Window)
            l.widget->setGeometry(rect());
        // Raising in sorted order leaves the last layer on top.
        l.widget->raise();
    }
    m_statusBar->raise();
}

QImage Window::snapshot(double devicePixelRatio) {
    // The image is in device pixels: a ratio of 2 doubles each side. It is filled black first, so
    // transparent areas come out black.
    QImage image(size() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::black);
    render(&image);
    return image;
}

bool Window::writeSnapshot(const QString& file, double devicePixelRatio) {
    // The window is opaque: no alpha channel to store.
    return snapshot(devicePixelRatio)
        .convertToFormat(QImage::Format_RGB32)
        .save(file, "PNG", kSnapshotQuality);
}

void Window::resizeEvent(QResizeEvent*) {
    m_statusBar->setGeometry(0, 0, width(), kStatusBarHeight);
    restack();
}

void Window::closeEvent(QCloseEvent* event) {
    // Closing the window ends the application.
    Application::shared().terminate();
    event->accept();
}

void Window::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        // Minimizing moves the application to Background; any other window-state change makes it
        // Active.
        Application::shared().setApplicationState(isMinimized() ? ApplicationState::Background
                                                                : ApplicationState::Active);
    }
    QWidget::changeEvent(event);
}

} // namespace kit

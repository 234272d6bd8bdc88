/*
 * Implements the popup operations over the shared modal popup. Showing content first hands it to
 * the popup, then fills the version label from the bundle information. It then wires the
 * password-change button to closeAction(), at most once per button, using a dynamic property as
 * the marker. The bundle information comes from a replaceable function held in a function-local
 * static; when that function is empty, the bundle's own value is used.
 */
#include "app/PopupShow.h"

#include "app/AppNames.h"

#include "kit/components/ModalPopup.h"
#include "kit/foundation/Log.h"
#include "kit/ui/Button.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"
#include "resources/BundleInfo.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVariant>

namespace PopupShow {

namespace {

// Marks a button whose touch-up-inside already leads to closeAction(), so that showing the same
// content again does not wire it twice.
constexpr const char* kCloseActionWired = "evremote_closeActionWired";

BundleInfoSource& bundleInfoSource() {
    // Created on first use and shared by bundleInfo() and setBundleInfoSource(). It starts empty,
    // so the default source applies until a test sets one.
    static BundleInfoSource source;
    return source;
}

void wireCloseAction(QWidget* view) {
    if (view->property(kCloseActionWired).toBool())
        return;
    // A tagged view that is not a button is left unmarked, so each later show checks it again and
    // wires nothing.
    auto* button = qobject_cast<QAbstractButton*>(view);
    if (!button)
        return;
    kit::onTouchUpInside(button, [] { closeAction(); });
    view->setProperty(kCloseActionWired, true);
}

} // namespace

void showWithContentView(QWidget* contentView, kit::Animated animated) {
    if (!contentView)
        return;
    kit::ModalPopup& popup = kit::ModalPopup::shared();
    popup.show(contentView, animated);

    if (auto* label = kit::viewWithTag<QLabel>(contentView, kVersionLabelTag)) {
        const QString version = bundleInfo(QStringLiteral("CFBundleShortVersionString"));
        // A null version shows "(null)"; an empty but non-null version shows "版本号：" alone.
        label->setText(QStringLiteral("版本号：") +
                       (version.isNull() ? QStringLiteral("(null)") : version));
    }
    if (QWidget* button = kit::viewWithTag(contentView, kChangePasswordButtonTag)) {
        wireCloseAction(button);
        // The button is hidden whenever the popup's close-button switch is off.
        button->setHidden(!popup.showsCloseButton());
    }
}

void showWithNoBtnContentView(QWidget* contentView, kit::Animated animated) {
    showWithContentView(contentView, animated);
    // Runs after showWithContentView(), so this hide overrides the visibility that call just set.
    if (QWidget* button = kit::viewWithTag(contentView, kChangePasswordButtonTag))
        button->hide();
}

void closeAction() {
    auto screen = kit::ViewController::instantiate<kit::ViewController>(
        SceneId::KJUpdatePasswordViewController);
    auto root = kit::ModalPopup::shared().rootViewController();
    // When either the password screen or the popup's root controller is missing, nothing is
    // presented.
    if (!screen || !root)
        return;
    root->presentViewController(screen, kit::Animated::Yes);
}

QWidget* loadAboutBox() {
    return kit::Nib::load(QStringLiteral("AboutPopup"));
}

QString bundleInfo(const QString& key) {
    // An empty std::function converts to false, which falls back to bundleInfoValue().
    if (const auto& source = bundleInfoSource())
        return source(key);
    return bundleInfoValue(key);
}

void setBundleInfoSource(BundleInfoSource source) {
    bundleInfoSource() = std::move(source);
}

} // namespace PopupShow

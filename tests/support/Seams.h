#pragma once

// The process-wide settings that tests replace, each put back to its default in one place. The
// foundation's (clock, data folder, secret store) belong to FoundationFixture; these are the
// layers above it, one function per library so that a test target calls only what it links:
// resetUiSeams() needs the kit's ui and components, resetServiceSeams() the service layer.
// AppFixture (and every app test) uses both. Header only: test_support links only the
// foundation kit. engineIdle() (tests/support/EngineIdle.h) comes with it.

#include "tests/support/EngineIdle.h"

#include "kit/components/Banner.h"
#include "kit/components/ModalPopup.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Device.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Window.h"
#include "service/VKRequest.h"
#include "service/VKServiceOperation.h"
#include "service/VKSession.h"

#include <QSize>

#include <chrono>

namespace testing_support {

// The phone of every test: screen mode 640×1136 pixels (320×568 points), the device's defaults
// (system version "8.0"), no window, popup, alert or banner, a fresh application without an
// open-URL handler, an empty storyboard and the default bar appearance. Animations and removals
// the reset starts run on the current clock: a fixture advances it afterwards.
inline void resetUiSeams() {
    kit::ModalPopup::shared().hide(kit::Animated::No);
    kit::AlertView::dismissAll();
    kit::AlertView::setShowObserver({});
    kit::Banner::dismissAll();
    kit::Window::resetMain();
    kit::Application::shared().reset();
    kit::Application::setOpenUrlHandler({});
    kit::Storyboard::main().clear();
    kit::Screen::setCurrentMode(QSize(640, 1136));
    kit::Device::reset();
    kit::NavigationBar::appearance() = {};
}

// The dispatcher's compiled-in base address, no session user name provider and the service
// operation's own timeout.
inline void resetServiceSeams() {
    setVKServiceBaseURLForTesting({});
    VKSession::setUserNameProvider({});
    VKServiceOperation::setTimeoutIntervalForTesting(std::chrono::milliseconds(0));
}

} // namespace testing_support

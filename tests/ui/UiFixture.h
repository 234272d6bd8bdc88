#pragma once

#include "tests/support/FoundationFixture.h"
#include "tests/support/ScreenCount.h"
#include "tests/support/Seams.h"

#include "kit/ui/Window.h"

#include <QApplication>
#include <QWidget>

#include <optional>
#include <ostream>

// Texts in test messages and failures.
inline std::ostream& operator<<(std::ostream& os, const QString& text) {
    return os << text.toStdString();
}
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// A fresh main window of the default phone screen (320×568 points), the manual clock, no alerts,
// and a fresh application for each test (resetUiSeams() before and after it).
class UiFixture : public testing_support::FoundationFixture {
protected:
    void SetUp() override {
        FoundationFixture::SetUp();
        m_screens.emplace();
        testing_support::resetUiSeams();
    }

    void TearDown() override {
        testing_support::resetUiSeams();
        clock().advance(10); // lets pending removals run before the clock goes
        FoundationFixture::TearDown();
    }
    // The derived fixture's objects have gone: no screen of the test may be left.
    ~UiFixture() override {
        if (m_screens) {
            EXPECT_TRUE(m_screens->allEnded());
        }
    }

    kit::Window& window() { return kit::Window::main(); }

    // The widgets named name that are shown on the window.
    template <class T = QWidget> T* visible(const QString& name) {
        for (T* w : window().findChildren<T*>(name))
            if (w->isVisibleTo(&window()))
                return w;
        return nullptr;
    }

private:
    std::optional<testing_support::ScreenCount> m_screens;
};

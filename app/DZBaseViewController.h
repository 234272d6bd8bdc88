#pragma once

#include "kit/components/ProgressHud.h"
#include "kit/foundation/Value.h"
#include "kit/ui/Button.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

namespace kit {
struct HttpError;
}

// The interface orientations, with the platform's values.
enum class InterfaceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

// The base of the application's screens: the navigation bar with the about button and the SIM
// real-name button on its right, the about box, the SIM real-name check, the load-more footer of
// paged lists, the banner that stays until tapped and the slot of the screen's progress overlay.
// A subclass that overrides viewDidLoad() calls DZBaseViewController::viewDidLoad() first.
// Main thread only.
class DZBaseViewController : public kit::ViewController {
public:
    // Tags of the two bar buttons (the about button is also named "aboutButton").
    static constexpr int kAboutButtonTag = 1;
    static constexpr int kSimButtonTag = 2;
    // Height of the load-more footer, in points.
    static constexpr int kLoadMoreHeight = 44;
    // How many characters of the SIM's ICCID the real-name page takes.
    static constexpr int kIccidLength = 19;

    DZBaseViewController();
    ~DZBaseViewController() override;

    // Shows the navigation bar and puts the about and SIM buttons on its right.
    void viewDidLoad() override;
    // Removes the overlay held in HUD() from its view and empties the slot.
    void viewDidDisappear(kit::Animated animated) override;

    // The load-more footer, made on first use and kept for the screen's life. Every call sets it
    // back to not selected ("点击加载更多") and lets the about box show its button from then on.
    kit::Button* loadMoreView();
    // Stores into a slot of its own that nothing reads.
    void setLoadMoreView(kit::Button* view);
    // The footer's action: marks sender selected ("加载中...") and calls dataGrow().
    void loadMore(kit::Button* sender);
    // Loads the next page of a paged list; nothing here.
    virtual void dataGrow() {}

    // The about button's action: the about box, with its change-password button once the
    // load-more footer exists, without it before.
    void showAbount();
    // The SIM button's action: asks the service for the SIM data and opens the real-name page.
    void simCert();

    // The real-name verification page for a SIM's ICCID: "https://", the page's compiled-in host,
    // "/tsp/h5/realName/redirect?iccid=" and the ICCID's first kIccidLength characters (all of a
    // shorter one), percent-escaped as a query value.
    static QUrl realNamePageAddress(const QString& iccid);

    // The answer and the transfer failure of the SIM data request.
    void simCertRequestFinish(const kit::Value& answer);
    void simCertRequestFaile(const kit::HttpError& error);

    // text with every "&quot;" turned into a double quote, parsed as JSON; nothing when it is
    // not JSON.
    static kit::Value jsonDataWithString(const QString& text);
    // Yes for the two landscape orientations only.
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const;
    // Shows text in the banner that stays until tapped; an empty text shows nothing.
    void remainTouched(const QString& text);
    // Eight characters drawn at random from the digits and the letters.
    static QString random();

    // The overlay the screen keeps while it shows one. The slot holds it strongly.
    kit::ProgressHud* HUD() const;
    void setHUD(kit::ProgressHud* hud);

    // Whether the about box shows its change-password button.
    bool isShow() const { return m_isShow; }

private:
    bool m_isShow = false;
    kit::ViewRef<kit::Button> m_loadMoreFooter;
    kit::ViewRef<kit::Button> m_loadMoreViewSlot;
    kit::ViewRef<kit::ProgressHud> m_hud;
};

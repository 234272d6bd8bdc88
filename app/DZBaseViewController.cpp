/*
 * Implements the common screen base. viewDidLoad builds the navigation bar's about and SIM
 * buttons. The about button opens the about box in one of two forms, chosen by m_isShow, which
 * becomes true once loadMoreView() has been called. The SIM button sends the SIM data request and,
 * on a successful answer, opens the real-name page built by realNamePageAddress; on any other
 * answer or a transfer failure it shows an alert. The overlay slot is emptied whenever the screen
 * disappears.
 */
#include "app/DZBaseViewController.h"

#include "app/PopupShow.h"

#include "kit/components/Banner.h"
#include "kit/foundation/Log.h"
#include "kit/ui/Application.h"
#include "kit/ui/Font.h"
#include "kit/ui/Image.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "service/KJUTilePrject.h"
#include "service/PercentEncoding.h"
#include "service/RequestRecords.h"
#include "service/VKRequest.h"
#include "service/VKResponse.h"

#include <QList>
#include <QRandomGenerator>
#include <QUrl>

namespace {

// The bar buttons' size, in points.
constexpr int kBarButtonWidth = 20;
constexpr int kBarButtonHeight = 23;
// The room the SIM button's title needs around it, in points.
constexpr int kSimTitlePadding = 4;

// The first count characters of text, never splitting a character made of two UTF-16 units (a
// lone surrogate counts as one character): as many UTF-16 units as Qt's decoding of text gives
// for its first count code points.
QString firstCharacters(const QString& text, int count) {
    // toUcs4 replaces a lone surrogate with one replacement character, so it still counts as a
    // single code point and re-encodes to a single unit.
    const QList<uint> characters = text.toUcs4();
    // A count past the end keeps the whole text, and a count of 0 keeps nothing.
    const qsizetype n = std::min<qsizetype>(count, characters.size());
    const auto* first = reinterpret_cast<const char32_t*>(characters.constData());
    // Re-encoding the first n code points gives the number of UTF-16 units to keep from the
    // original text. For example, "a😀b" with count 2 re-encodes to 3 units, so the result is "a😀".
    return text.left(QString::fromUcs4(first, n).size());
}

} // namespace

DZBaseViewController::DZBaseViewController() = default;

DZBaseViewController::~DZBaseViewController() = default;

// Load

void DZBaseViewController::viewDidLoad() {
    // Without a navigation controller, the bar buttons are still set on the item, but the bar is
    // neither shown nor tinted.
    auto navigation = navigationController();
    if (navigation)
        navigation->setNavigationBarHidden(false, kit::Animated::No);

    auto* about = new kit::Button;
    about->resize(kBarButtonWidth, kBarButtonHeight);
    about->setBackgroundImage(kit::imageNamed(QStringLiteral("ZIV3.png")));
    kit::setTag(about, kAboutButtonTag);
    about->setObjectName(QStringLiteral("aboutButton"));
    // The about button carries a tag and an object name so it can be found again among the bar
    // items.
    connectAction(about, &DZBaseViewController::showAbount);

    // The title "实名认证" does not fit 20 points: the button grows to its title's width.
    auto* sim = new kit::Button;
    sim->setTitle(QStringLiteral("实名认证"));
    sim->setFont(kit::systemFont(12));
    kit::setTag(sim, kSimButtonTag);
    // Example: a title that advances 48 points gives a button 52 wide; a title narrower than 16
    // points keeps the 20-point width.
    const int titleWidth = sim->fontMetrics().horizontalAdvance(sim->title()) + kSimTitlePadding;
    sim->resize(std::max(kBarButtonWidth, titleWidth), kBarButtonHeight);
    connectAction(sim, &DZBaseViewController::simCert);

    // A negative fixed space pulls the buttons toward the bar's edge, and the 10-point space
    // separates the two buttons.
    navigationItem().setRightBarButtonItems({
        kit::BarButtonItem::fixedSpace(-5),
        kit::BarButtonItem::customView(about),
        kit::BarButtonItem::fixedSpace(10),
        kit::BarButtonItem::customView(sim),
    });

    if (navigation)
        navigation->navigationBar()->setBarTintColor(Qt::black);
}

void DZBaseViewController::viewDidDisappear(kit::Animated animated) {
    kit::ViewController::viewDidDisappear(animated);
    // The HUD slot holds the overlay strongly, so it is taken out of its superview before the slot
    // is emptied; the next appearance starts without an overlay.
    if (m_hud) {
        kit::removeFromSuperview(m_hud.get());
        m_hud.reset();
    }
}

// The load-more footer

kit::Button* DZBaseViewController::loadMoreView() {
    // The footer's width is the view's width at first use; later calls return the same footer
    // without resizing it.
    if (!m_loadMoreFooter) {
        auto* footer = new kit::Button;
        footer->setGeometry(0, 0, view()->width(), kLoadMoreHeight);
        footer->setTitle(QStringLiteral("点击加载更多"));
        footer->setTitle(QStringLiteral("加载中..."), kit::ControlState::Selected);
        footer->setTitleColor(Qt::black);
        footer->setFont(kit::systemFont(15));
        // The footer passes itself as sender, so loadMore can mark it selected and show "加载中..."
        // while dataGrow loads the page.
        connectAction(footer, &DZBaseViewController::loadMore, footer);
        m_loadMoreFooter = footer;
    }
    // Resetting the footer on every call puts it back to "点击加载更多" once a page has finished
    // loading.
    m_loadMoreFooter->setSelected(false);
    m_isShow = true;
    return m_loadMoreFooter.get();
}

void DZBaseViewController::setLoadMoreView(kit::Button* view) {
    m_loadMoreViewSlot = view;
}

void DZBaseViewController::loadMore(kit::Button* sender) {
    // A null sender still loads the next page; only the title change is skipped.
    if (sender)
        sender->setSelected(true);
    dataGrow();
}

// Actions

void DZBaseViewController::showAbount() {
    QWidget* content = PopupShow::loadAboutBox();
    // No about box could be loaded, so nothing is shown.
    if (!content)
        return;
    if (m_isShow)
        PopupShow::showWithContentView(content, kit::Animated::Yes);
    else
        PopupShow::showWithNoBtnContentView(content, kit::Animated::Yes);
}

void DZBaseViewController::simCert() {
    // The request record is passed to the shared request service, and the two member callbacks
    // receive the answer and the transfer failure.
    const KJTboxStaticInfoRequest record;
    VKRequest::shareInstance().requestWithParamter(
        record, nullptr, keepingCallback(&DZBaseViewController::simCertRequestFinish),
        keepingCallback(&DZBaseViewController::simCertRequestFaile));
}

// Answers

void DZBaseViewController::simCertRequestFinish(const kit::Value& answer) {
    if (VKResponse::isSimDataSuccess(answer)) {
        // The ICCID is taken from the answer only after the SIM data has been reported as
        // successful.
        const QUrl address = realNamePageAddress(VKResponse::iccid(answer).description());
        // The address is built in strict mode, so a badly encoded one comes back invalid; it is
        // then logged instead of opened.
        if (address.isValid())
            kit::Application::shared().openURL(address);
        else
            qCWarning(lcApp).noquote()
                << "real-name page address is not valid:" << address.errorString();
        return;
    }
    // Any unsuccessful answer shows the service's message followed by its status code in brackets,
    // such as "message[code]".
    KJUTilePrject::showAlertView(
        QStringLiteral("温馨提示"),
        QStringLiteral("%1[%2]").arg(VKResponse::message(answer).description(),
                                     VKResponse::statusCode(answer).description()));
}

void DZBaseViewController::simCertRequestFaile(const kit::HttpError& error) {
    KJUTilePrject::showAlertView(QStringLiteral("温馨提示"),
                                 QStringLiteral("获取ICCID失败[%1]").arg(error.code));
}

// The iccid is percent-escaped as a query value, so whatever the answer holds can only change
// the value of "iccid", never the host, the path or further parameters of the address. An iccid
// shorter than the page expects is sent whole; the page reports it.
QUrl DZBaseViewController::realNamePageAddress(const QString& iccid) {
    // The ICCID is truncated before escaping, so the 19-character limit counts characters rather
    // than escaped bytes.
    const QByteArray value = percentEncoded(firstCharacters(iccid, kIccidLength));
    return QUrl::fromEncoded(QByteArrayLiteral("https://") +
                                 QByteArrayLiteral(EVREMOTE_REALNAME_HOST) +
                                 QByteArrayLiteral("/tsp/h5/realName/redirect?iccid=") + value,
                             QUrl::StrictMode);
}

// Helpers

kit::Value DZBaseViewController::jsonDataWithString(const QString& text) {
    QString json = text;
    // Only the "&quot;" entity is undone; any other entity in the text stays as it is.
    json.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    return kit::Value::fromJson(json.toUtf8());
}

bool DZBaseViewController::shouldAutorotateToInterfaceOrientation(
    InterfaceOrientation orientation) const {
    return orientation == InterfaceOrientation::LandscapeRight ||
           orientation == InterfaceOrientation::LandscapeLeft;
}

void DZBaseViewController::remainTouched(const QString& text) {
    if (text.isEmpty())
        return;
    // The banner stays until it is tapped; the tap logs the banner's text and then dismisses it.
    kit::Banner::showStaying(text, [](kit::Banner& banner) {
        qCInfo(lcApp).noquote() << "banner tapped:" << banner.text();
        banner.dismiss();
    });
}

QString DZBaseViewController::random() {
    // The alphabet holds 62 characters: 10 digits, then 26 lowercase and 26 uppercase letters.
    static const QString characters =
        QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QString result;
    result.reserve(8);
    for (int i = 0; i < 8; ++i)
        result.append(characters.at(QRandomGenerator::global()->bounded(characters.size())));
    return result;
}

kit::ProgressHud* DZBaseViewController::HUD() const {
    return m_hud.get();
}

void DZBaseViewController::setHUD(kit::ProgressHud* hud) {
    // Replacing the overlay does not remove the previous one from its view; only viewDidDisappear
    // does that.
    m_hud = hud;
}

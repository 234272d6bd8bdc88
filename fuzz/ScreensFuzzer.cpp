// Every screen's answer handlers fed any decoded answer (or any failure) on an offscreen phone,
// with the vehicle facts that the handlers read from the store varied too. Nothing goes on the
// network: the handlers are called directly, and the requests they start find a service address
// that does not parse, so the dispatcher drops them. An input is
//
//   byte 0    the handler (an index into the table below, modulo its size)
//   byte 1    the phone and the store: bits 0-1 "connectType" ("1", "2", "3" or none), bits 2-3
//             "simCode" (a number as text, the empty text, none, a number), bit 4 the phone can
//             send text messages, bit 5 the short screen (640x960), bit 6 "chargingStep" "1"
//   the rest  the answer's body (decoded as the dispatcher decodes it), or for a failure handler
//             its code (leading digits) and description

#include "fuzz/FuzzCheck.h"

#include "app/AppEntry.h"
#include "app/AppNames.h"
#include "app/DZBaseViewController.h"
#include "app/KJAppDelegate.h"
#include "app/KJChargeViewController.h"
#include "app/KJClimateViewController.h"
#include "app/KJHomeViewController.h"
#include "app/KJLoginViewController.h"
#include "app/KJMainViewController.h"
#include "app/KJSettingsViewController.h"
#include "app/KJUpdatePasswordViewController.h"
#include "app/KJUpdateViewController.h"
#include "app/SmsFallbackViewController.h"
#include "app/demo/KJDemoSettingsViewController.h"

#include "kit/components/Banner.h"
#include "kit/components/ModalPopup.h"
#include "kit/foundation/Clock.h"
#include "kit/foundation/Preferences.h"
#include "kit/foundation/SecretStore.h"
#include "kit/foundation/Value.h"
#include "kit/messaging/MessageGateway.h"
#include "kit/net/HttpRequest.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Device.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Window.h"
#include "resources/Resources.h"
#include "service/KJUTilePrject.h"
#include "service/VKRequest.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QSize>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

struct Handler {
    QLatin1String scene;
    std::function<void(kit::ViewController&, const kit::Value&, const kit::HttpError&)> call;
};

// Calls member on the screen as its class S.
template <class S, class... Args> auto on(void (S::*member)(Args...)) {
    return [member](kit::ViewController& screen, const kit::Value& answer,
                    const kit::HttpError& error) {
        auto* s = dynamic_cast<S*>(&screen);
        FUZZ_CHECK(s != nullptr);
        if constexpr ((std::is_same_v<std::decay_t<Args>, kit::Value> && ...))
            (s->*member)(answer);
        else
            (s->*member)(error);
    };
}

std::vector<Handler> handlers() {
    std::vector<Handler> table = {
        {SceneId::KJLoginViewController,
         [](kit::ViewController& screen, const kit::Value& answer, const kit::HttpError&) {
             dynamic_cast<KJLoginViewController&>(screen).loginClickRequestFinish(nullptr, answer);
         }},
        {SceneId::KJLoginViewController,
         [](kit::ViewController& screen, const kit::Value&, const kit::HttpError& error) {
             dynamic_cast<KJLoginViewController&>(screen).loginClickRequestFaile(nullptr, error);
         }},
        {SceneId::KJLoginViewController,
         on(&KJLoginViewController::requestCarDetailWithAutoIDRequestFinish)},
        {SceneId::KJLoginViewController,
         on(&KJLoginViewController::requestCarDetailWithAutoIDRequestFaile)},
        {SceneId::KJHomeViewController, on(&KJHomeViewController::requestByAutoIDRequestFinish)},
        {SceneId::KJHomeViewController, on(&KJHomeViewController::requestByAutoIDRequestFaile)},
        {SceneId::KJHomeViewController, on(&DZBaseViewController::simCertRequestFinish)},
        {SceneId::KJHomeViewController, on(&DZBaseViewController::simCertRequestFaile)},
        {SceneId::KJChargeViewController, on(&KJChargeViewController::chargeNowRequestFinish)},
        {SceneId::KJChargeViewController, on(&KJChargeViewController::chargeNowRequestFaile)},
        {SceneId::KJChargeViewController, on(&KJChargeViewController::delayChargeRequestFinish)},
        {SceneId::KJChargeViewController, on(&KJChargeViewController::delayChargeRequestFaile)},
        {SceneId::KJChargeViewController, on(&KJChargeViewController::stopChargingRequestFinish)},
        {SceneId::KJChargeViewController, on(&KJChargeViewController::stopChargingRequestFaile)},
        {SceneId::KJUpdateViewController, on(&KJUpdateViewController::vehicleReportsRequestFinish)},
        {SceneId::KJUpdateViewController, on(&KJUpdateViewController::vehicleReportsRequestFaile)},
        {SceneId::KJClimateViewController,
         on(&KJClimateViewController::makeVehicleAirConditionTemperatureRequestFinish)},
        {SceneId::KJClimateViewController,
         on(&KJClimateViewController::makeVehicleAirConditionTemperatureRequestFaile)},
        {SceneId::KJClimateViewController, on(&KJClimateViewController::closeClimateRequestFinish)},
        {SceneId::KJClimateViewController, on(&KJClimateViewController::closeClimateRequestFaile)},
        {SceneId::KJSettingsViewController,
         on(&KJSettingsViewController::makeVehicleHeatHighMrgdMaskedSMSRequestFinish)},
        {SceneId::KJSettingsViewController,
         on(&KJSettingsViewController::makeVehicleHeatHighMrgdMaskedSMSRequestFaile)},
        {SceneId::KJSettingsViewController,
         on(&KJSettingsViewController::makeVehicleHeatlowMrgdMaskedSMSRequestFinish)},
        {SceneId::KJSettingsViewController,
         on(&KJSettingsViewController::makeVehicleHeatlowMrgdMaskedSMSRequestFaile)},
        {SceneId::KJSettingsViewController,
         on(&KJSettingsViewController::stopHeatMrgdRequestFinish)},
        {SceneId::KJSettingsViewController,
         on(&KJSettingsViewController::stopHeatMrgdRequestFaile)},
        {SceneId::KJUpdatePasswordViewController,
         [](kit::ViewController& screen, const kit::Value& answer, const kit::HttpError&) {
             dynamic_cast<KJUpdatePasswordViewController&>(screen)
                 .commitUpdatePasswordRequestFinish(QStringLiteral("new-pass"), answer);
         }},
        {SceneId::KJUpdatePasswordViewController,
         on(&KJUpdatePasswordViewController::commitUpdatePasswordRequestFaile)},
        {SceneId::KJDemoSettingsViewController,
         on(&KJDemoSettingsViewController::makeVehicleHeatMrgdMaskedSMSRequestFinish)},
        {SceneId::KJDemoSettingsViewController,
         on(&KJDemoSettingsViewController::makeVehicleHeatMrgdMaskedSMSRequestFaile)},
        {SceneId::KJDemoSettingsViewController,
         on(&KJDemoSettingsViewController::stopChargingRequestFinish)},
        {SceneId::KJDemoSettingsViewController,
         on(&KJDemoSettingsViewController::stopChargingRequestFaile)},
    };
    // The text-message family's report and reply poll, on each member.
    for (const QLatin1String member :
         {SceneId::KJChargeViewController, SceneId::KJClimateViewController,
          SceneId::KJSettingsViewController, SceneId::KJUpdateViewController,
          SceneId::KJDemoSettingsViewController}) {
        table.push_back({member, on(&SmsFallbackViewController::remoteSMSControlRequestFinish)});
        table.push_back({member, on(&SmsFallbackViewController::remoteSMSControlRequestFaile)});
        table.push_back({member, on(&SmsFallbackViewController::bgReceiveMessageRequestFinish)});
        table.push_back({member, on(&SmsFallbackViewController::bgReceiveMessageRequestFaile)});
    }
    // The tab container's vehicle list, in the scene of the screen mode.
    table.push_back(
        {SceneId::KJMainViewController,
         [](kit::ViewController& screen, const kit::Value& answer, const kit::HttpError&) {
             dynamic_cast<KJMainViewController&>(screen).requestCarListSourceRequestFinish(1,
                                                                                           answer);
         }});
    table.push_back(
        {SceneId::KJMainViewController,
         [](kit::ViewController& screen, const kit::Value&, const kit::HttpError& error) {
             dynamic_cast<KJMainViewController&>(screen).requestCarListSourceRequestFaile(1, error);
         }});
    return table;
}

// The process's phone: the offscreen platform, a private data folder, the manual clock, the
// storyboard and the application delegate, as the phone sets them up before its launch.
struct Phone {
    Phone() {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        app = std::make_unique<QApplication>(argc, argv);
        evremoteInitResources();
        FUZZ_CHECK(folder.isValid());
        kit::Clock::setCurrent(clock);
        kit::Preferences::setDataDirectory(folder.path());
        kit::SecretStore::reset(kit::SecretStore::Backend::File);
        // Not a URL: every request a handler starts is dropped before it leaves.
        setVKServiceBaseURLForTesting(QStringLiteral("http://not a host/"));
        kit::MessageGateway::setAddressForTesting("http://not a host/sim/sms");
        kit::Application::setOpenUrlHandler([](const QUrl&) { return true; });
        registerStoryboardAndNibs();
        delegate = std::make_shared<KJAppDelegate>();
        kit::Application::shared().setDelegate(delegate);
    }

    int argc = 1;
    char name[16] = "screens_fuzzer";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    // In memory where the machine has it: the handlers write the store through on every change.
    QTemporaryDir folder{QDir(QStringLiteral("/dev/shm")).exists()
                             ? QStringLiteral("/dev/shm/evremote-fuzz-XXXXXX")
                             : QDir::tempPath() + QStringLiteral("/evremote-fuzz-XXXXXX")};
    std::shared_ptr<kit::ManualClock> clock = std::make_shared<kit::ManualClock>();
    std::shared_ptr<KJAppDelegate> delegate;
    std::vector<Handler> table = handlers();
};

Phone* phone = nullptr;

void store(std::uint8_t flags) {
    // Straight into the store, without the write-through of the application's helper.
    auto& preferences = kit::Preferences::standard();
    for (const QString& key : preferences.dictionaryRepresentation().keys())
        preferences.removeObject(key);
    preferences.setObject(10001, KJPreferenceKey::userID);
    preferences.setObject(2001, KJPreferenceKey::autoID);
    preferences.setObject("865312040020001", KJPreferenceKey::devicePID);
    preferences.setObject("13800138000", KJPreferenceKey::phone);
    preferences.setObject("demo", KJPreferenceKey::name);
    const kit::Value connectTypes[] = {"1", "2", "3", kit::Value()};
    preferences.setObject(connectTypes[flags & 3], KJPreferenceKey::connectType);
    const kit::Value simCodes[] = {"1064899000001", "", kit::Value(), qint64(1064899000001)};
    preferences.setObject(simCodes[(flags >> 2) & 3], KJPreferenceKey::simCode);
    preferences.setObject((flags & 64) ? kit::Value("1") : kit::Value(),
                          KJPreferenceKey::chargingStep);
    kit::Device::setCanSendText(flags & 16);
    kit::Screen::setCurrentMode((flags & 32) ? QSize(640, 960) : QSize(640, 1136));
}

// Closes what a handler left open and lets removals and animations end.
void clearPhone() {
    kit::ModalPopup::shared().hide(kit::Animated::No);
    kit::AlertView::dismissAll();
    kit::Banner::dismissAll();
    kit::Window::resetMain();
    phone->clock->advance(10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    phone = new Phone; // lives as long as the process
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return -1;
    const Handler& handler = phone->table[data[0] % phone->table.size()];
    store(data[1]);
    const QByteArray body(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const kit::Value answer = kit::Value::fromJson(body);
    kit::HttpError error;
    error.code = body.left(6).toInt();
    error.description = QString::fromUtf8(body);

    {
        auto screen = kit::Storyboard::main().instantiateViewController(
            handler.scene == SceneId::KJMainViewController
                ? sceneForScreenMode(handler.scene, kit::Screen::currentMode())
                : QString(handler.scene));
        FUZZ_CHECK(screen != nullptr);
        kit::Window::main().setRootViewController(kit::NavigationController::make(screen));
        phone->clock->advance(1);
        handler.call(*screen, answer, error);
        phone->clock->advance(2);
    }
    clearPhone();
    return 0;
}

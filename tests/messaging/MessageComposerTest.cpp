// The message composer against a local gateway that takes a message, refuses it, answers with
// a status that calls neither handler, or is not there at all: one result per session, never
// before send() returns; and the composer as a presented screen.

#include "tests/support/EngineIdle.h"
#include "tests/support/FoundationFixture.h"
#include "tests/support/ScriptedServer.h"

#include "kit/foundation/Value.h"
#include "kit/messaging/MessageComposer.h"
#include "kit/messaging/MessageGateway.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/Device.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;
using kit::MessageComposeResult;
using testing_support::ScriptedResponse;

// Every test scripts its gateway answers on this path, and SetUp points the gateway at it on the
// scripted server.
constexpr const char* kGatewayPath = "/sim/sms";

// Records each result in the order it arrives, together with whether the composer still said it
// was sending at that moment. sendingWhenTold starts true, so expecting false passes only if the
// callback ran and found sending over.
class Recorder : public kit::MessageComposerDelegate {
public:
    void messageComposerDidFinish(kit::MessageComposer& composer,
                                  MessageComposeResult result) override {
        results.push_back(result);
        sendingWhenTold = composer.isSending();
    }
    std::vector<MessageComposeResult> results;
    bool sendingWhenTold = true;
};

class MessageComposerTest : public testing_support::FoundationFixture {
protected:
    // Before each test: a fixed screen mode, a reset main window and application, a phone that can
    // send text, the gateway aimed at the scripted server, and a fixed sender number. A test that
    // needs no sender clears the number itself.
    void SetUp() override {
        FoundationFixture::SetUp();
        kit::Screen::setCurrentMode(QSize(640, 1136));
        kit::Window::resetMain();
        kit::Application::shared().reset();
        kit::Device::setCanSendText(true);
        kit::MessageGateway::setAddressForTesting(server.url(kGatewayPath));
        kit::MessageGateway::setSenderNumberProvider([] { return QStringLiteral("13800138000"); });
    }
    // The main window is reset first, then the manual clock is advanced before the application is
    // reset. The device flag and both gateway hooks go back to their defaults, so no later test
    // inherits this test's gateway or sender.
    void TearDown() override {
        kit::Window::resetMain();
        clock().advance(10);
        kit::Application::shared().reset();
        kit::Device::setCanSendText(true);
        kit::MessageGateway::setAddressForTesting({});
        kit::MessageGateway::setSenderNumberProvider({});
        FoundationFixture::TearDown();
    }

    // Every composer made here reports to the one shared recorder, so all results in a test land
    // in a single vector.
    std::shared_ptr<kit::MessageComposer> composer(const QStringList& recipients,
                                                   const QString& body) {
        auto c = std::make_shared<kit::MessageComposer>();
        c->setMessageComposeDelegate(recorder);
        c->setRecipients(recipients);
        c->setBody(body);
        return c;
    }
    // Runs the event loop and the manual clock's due tasks until done() holds.
    bool waitUntil(const std::function<bool()>& done) {
        return testing_support::pumpUntil([&] {
            clock().runPending();
            return done();
        });
    }
    // Lets everything that is on its way arrive, to show that nothing more comes.
    void drain() {
        clock().runPending();
        EXPECT_TRUE(testing_support::pumpUntil(testing_support::engineIdle));
        clock().runPending();
    }

    testing_support::ScriptedServer server;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// name is what PrintTo prints and what the instantiation below uses as the test's suffix; answer
// is scripted at the gateway; result is what the delegate must receive.
struct GatewayCase {
    const char* name;
    ScriptedResponse answer;
    MessageComposeResult result;
};

// Without this, gtest would print the case as raw bytes in failure messages.
void PrintTo(const GatewayCase& c, std::ostream* out) {
    *out << c.name;
}

class GatewayAnswerTest : public MessageComposerTest,
                          public testing::WithParamInterface<GatewayCase> {};

// Any 2xx means the network took the message; a refusal, a server fault or a status outside both
// ranges (which calls neither of the transfer's handlers) is a failure. One result, never before
// send() returns, and the message goes out as one JSON object.
TEST_P(GatewayAnswerTest, AnswerDecidesTheOneResult) {
    server.on(kGatewayPath, GetParam().answer);
    auto c = composer({QStringLiteral("1064899000003")}, QStringLiteral("充电"));
    // Right after send() returns, the composer must still be sending and must have reported
    // nothing; the result has to come from a later turn of the loop or the clock.
    c->send();
    EXPECT_TRUE(c->isSending());
    EXPECT_TRUE(recorder->results.empty()) << "reported before send() returned";
    clock().runPending();

    // The wait stops at the first result. drain() then lets anything still on its way arrive, so
    // the size check catches a second report.
    ASSERT_TRUE(waitUntil([&] { return !recorder->results.empty(); }));
    drain();
    ASSERT_EQ(recorder->results.size(), 1u);
    EXPECT_EQ(recorder->results[0], GetParam().result);
    // The composer must already have left the sending state by the time it tells its delegate.
    EXPECT_FALSE(recorder->sendingWhenTold);
    EXPECT_TRUE(c->hasFinished());

    ASSERT_EQ(server.requestCount(), 1);
    const auto request = server.lastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("Content-Type"), "application/json; charset=utf-8");
    const kit::Value body = kit::Value::fromJson(request.body);
    // The keys are compared as a vector, so their order (recipient, body, sender) is checked as
    // well as their names.
    EXPECT_EQ(body.dictionary().keys(), (std::vector<QString>{"recipient", "body", "sender"}));
    EXPECT_EQ(body["recipient"], kit::Value("1064899000003"));
    EXPECT_EQ(body["body"], kit::Value("充电"));
    EXPECT_EQ(body["sender"], kit::Value("13800138000"));
}

// The answer's status decides, not its body: 200 and 202 give Sent even when the body says
// "undeliverable"; 400, 503 and 304 give Failed.
INSTANTIATE_TEST_SUITE_P(
    Answers, GatewayAnswerTest,
    testing::Values(
        GatewayCase{"delivered", ScriptedResponse::json(R"({"status":"delivered"})", 200),
                    MessageComposeResult::Sent},
        GatewayCase{"undeliverable", ScriptedResponse::json(R"({"status":"undeliverable"})", 202),
                    MessageComposeResult::Sent},
        GatewayCase{"refused", ScriptedResponse::json(R"({"error":"x"})", 400),
                    MessageComposeResult::Failed},
        GatewayCase{"fault", ScriptedResponse::json("{}", 503), MessageComposeResult::Failed},
        GatewayCase{"notModified", ScriptedResponse::json("", 304), MessageComposeResult::Failed}),
    [](const auto& info) { return std::string(info.param.name); });

// The scripted server is destroyed at the end of the block, so the gateway's address has no
// listener, and the composer must still report Failed exactly once.
TEST_F(MessageComposerTest, AbsentGatewayFailsOnce) {
    QByteArray address;
    {
        testing_support::ScriptedServer gone;
        address = gone.url(kGatewayPath);
    } // nothing listens there any more
    kit::MessageGateway::setAddressForTesting(address);

    auto c = composer({QStringLiteral("1064899000003")}, {});
    c->send();
    ASSERT_TRUE(waitUntil([&] { return !recorder->results.empty(); }));
    drain();
    EXPECT_EQ(recorder->results, std::vector<MessageComposeResult>{MessageComposeResult::Failed});
}

// One request per recipient; the message counts as sent only when every one was taken.
TEST_F(MessageComposerTest, EveryRecipientMustBeTaken) {
    // The first request to arrive gets 200 and the second gets 500. Because the order between
    // recipients is not fixed, the recipients are sorted before they are compared, and either way
    // the result is Failed.
    server.once(kGatewayPath, ScriptedResponse::json("{}", 200));
    server.once(kGatewayPath, ScriptedResponse::json("{}", 500));
    // With no sender number provider, the body must carry no sender key.
    kit::MessageGateway::setSenderNumberProvider({});
    auto c = composer({QStringLiteral("A"), QStringLiteral("B")}, {});
    c->send();
    ASSERT_TRUE(waitUntil([&] { return !recorder->results.empty(); }));
    drain();
    EXPECT_EQ(recorder->results, std::vector<MessageComposeResult>{MessageComposeResult::Failed});

    QStringList recipients;
    for (const auto& request : server.requests()) {
        const kit::Value body = kit::Value::fromJson(request.body);
        recipients << body["recipient"].text();
        EXPECT_EQ(body["body"], kit::Value("")) << "nothing travels as the empty text";
        EXPECT_FALSE(body.dictionary().contains(u"sender")) << "no number, no sender";
    }
    recipients.sort();
    EXPECT_EQ(recipients, (QStringList{"A", "B"}));
}

// The second cancel and the send after it must change nothing: one Cancelled and no request at
// all.
TEST_F(MessageComposerTest, CancelReportsOnceAndEndsTheSession) {
    auto c = composer({QStringLiteral("1")}, {});
    c->cancel();
    c->cancel();
    c->send();
    drain();
    EXPECT_EQ(recorder->results,
              std::vector<MessageComposeResult>{MessageComposeResult::Cancelled});
    EXPECT_EQ(server.requestCount(), 0);
}

// The 300 ms delay keeps the message in flight, so the cancel and the second send both land during
// the transfer. They must be ignored, leaving one request and Sent.
TEST_F(MessageComposerTest, CancelAndSendAreIgnoredWhileTheMessageIsOnItsWay) {
    server.on(kGatewayPath, ScriptedResponse::delayed(300ms));
    auto c = composer({QStringLiteral("1")}, {});
    c->send();
    c->cancel();
    c->send();
    ASSERT_TRUE(waitUntil([&] { return !recorder->results.empty(); }));
    drain();
    EXPECT_EQ(recorder->results, std::vector<MessageComposeResult>{MessageComposeResult::Sent});
    EXPECT_EQ(server.requestCount(), 1);
}

// A composer released by its presenter while the message is on its way still reports.
TEST_F(MessageComposerTest, SessionOutlivesItsLastOutsideReference) {
    // The weak pointer is still alive after the last shared_ptr leaves scope, so the session keeps
    // itself alive while sending. Once it has reported, it must be released.
    server.on(kGatewayPath, ScriptedResponse::delayed(100ms));
    std::weak_ptr<kit::MessageComposer> weak;
    {
        auto c = composer({QStringLiteral("1")}, {});
        weak = c;
        c->send();
    }
    EXPECT_FALSE(weak.expired());
    ASSERT_TRUE(waitUntil([&] { return !recorder->results.empty(); }));
    drain();
    EXPECT_EQ(recorder->results, std::vector<MessageComposeResult>{MessageComposeResult::Sent});
    EXPECT_TRUE(weak.expired());
}

// canSendText() follows the device flag, which TearDown sets back to true.
TEST_F(MessageComposerTest, CanSendTextFollowsTheSimulatedPhone) {
    EXPECT_TRUE(kit::MessageComposer::canSendText());
    kit::Device::setCanSendText(false);
    EXPECT_FALSE(kit::MessageComposer::canSendText());
}

// Presented over the window: the completion runs once it is fully on screen, the status bar is
// dark meanwhile, and Send waits for a recipient that is not blank.
TEST_F(MessageComposerTest, PresentedLikeAPhonesComposer) {
    auto root = std::make_shared<kit::ViewController>();
    kit::Window::main().setRootViewController(root);
    kit::Application::shared().setStatusBarStyle(kit::StatusBarStyle::LightContent);
    // The single empty recipient keeps Send disabled until a number is typed; the black tint is
    // checked later on the Cancel title.
    auto c = composer({QString()}, QStringLiteral("EVR#1"));
    c->setNavigationBarTintColor(Qt::black);

    int completions = 0;
    // The presentation is animated, so the completion must not run until the manual clock passes
    // kPresentationDuration; then it runs exactly once and the view fills the window.
    root->presentViewController(c, kit::Animated::Yes, [&] { ++completions; });
    EXPECT_EQ(completions, 0);
    clock().advance(kit::ViewController::kPresentationDuration);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(c->view()->geometry(), kit::Window::main().rect());
    // The status bar is Default while the composer is shown; the LightContent set before
    // presenting must come back after dismissal.
    EXPECT_EQ(kit::Application::shared().statusBarStyle(), kit::StatusBarStyle::Default);

    // The controls are found by object name; if any one is missing, the test stops here.
    auto* send = c->view()->findChild<kit::Button*>(QStringLiteral("messageSend"));
    auto* cancel = c->view()->findChild<kit::Button*>(QStringLiteral("messageCancel"));
    auto* to = c->view()->findChild<kit::TextField*>(QStringLiteral("messageRecipients"));
    auto* body = c->view()->findChild<kit::TextField*>(QStringLiteral("messageBody"));
    ASSERT_TRUE(send && cancel && to && body);
    EXPECT_EQ(send->currentTitle(), QStringLiteral("发送"));
    EXPECT_EQ(cancel->currentTitle(), QStringLiteral("取消"));
    EXPECT_EQ(cancel->titleColor(), QColor(Qt::black));
    EXPECT_EQ(body->text(), QStringLiteral("EVR#1"));
    EXPECT_EQ(c->recipients(), QStringList{QString()});
    EXPECT_FALSE(send->isEnabled()) << "one empty recipient";

    // Typing into the focused recipients field replaces the empty recipient and enables Send.
    to->setFocus();
    to->typeText(QStringLiteral("1064899000001"));
    EXPECT_EQ(c->recipients(), QStringList{"1064899000001"});
    EXPECT_TRUE(send->isEnabled());

    // Tapping Cancel reports Cancelled at once, checked with no pumping in between. The dismissal
    // that follows is animated, so the root is clear only after the duration has passed.
    cancel->tap();
    EXPECT_EQ(recorder->results,
              std::vector<MessageComposeResult>{MessageComposeResult::Cancelled});
    c->dismissViewController(kit::Animated::Yes);
    clock().advance(kit::ViewController::kPresentationDuration);
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(kit::Application::shared().statusBarStyle(), kit::StatusBarStyle::LightContent);
}

} // namespace

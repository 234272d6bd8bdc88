/*
 * Tests the script runner, which parses a text script into steps and then plays them against the
 * window: taps, typing, table rows, swipes, alerts, expected texts and waits. The fixture builds
 * one screen with a titled button, a text field whose delegate refuses digits, and a table of rows
 * that records every selection. run() parses a script, starts the runner and moves the manual
 * clock until the runner reports a status and a message. Status 0 means the script finished, 1
 * means a step failed, −1 means a parse error, and −2 means the script did not end within the
 * clock budget. The file ends with a test of the phone's command-line options.
 */
#include "tests/ui/UiFixture.h"

#include "phone/PhoneOptions.h"
#include "phone/ScriptRunner.h"

#include "kit/components/Banner.h"
#include "kit/components/ModalPopup.h"
#include "kit/components/ProgressHud.h"
#include "kit/foundation/Log.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TextField.h"

#include <QLoggingCategory>
#include <QTemporaryDir>

namespace {

// Lets letters in and keeps digits out; counts returns.
struct LettersOnly : kit::TextFieldDelegate {
    // Refuses any replacement text that holds a digit, so typing "ab1c" leaves "abc".
    bool textFieldShouldChangeCharacters(kit::TextField&, int, int, const QString& r) override {
        for (QChar c : r)
            if (c.isDigit())
                return false;
        return true;
    }
    // The comma operator counts the return and then allows it.
    bool textFieldShouldReturn(kit::TextField&) override { return ++returns, true; }
    int returns = 0;
};

struct Rows : kit::TableViewDataSource, kit::TableViewDelegate {
    int numberOfRows(kit::TableView&, int) override { return count; }
    // Cells are reused by the "row" identifier and made new only when none is free; each cell
    // shows 粤B followed by its row number.
    kit::TableViewCell* cellForRow(kit::TableView& t, const kit::IndexPath& p) override {
        auto* cell = t.dequeueReusableCell("row");
        if (!cell)
            cell = new kit::TableViewCell(kit::TableViewCell::Style::Default, "row");
        cell->textLabel()->setText(QString("粤B%1").arg(p.row));
        return cell;
    }
    void didSelectRow(kit::TableView&, const kit::IndexPath& p) override {
        // Selections are kept in the order they happen, so a test can check both which rows were
        // picked and in what order.
        picked.push_back(p.row);
    }
    int count = 3;
    std::vector<int> picked;
};

// The phone's log lines, captured while a test runs.
QStringList capturedLog;
// Used as the Qt message handler, it collects every logged line so a test can search the text that
// was logged.
void captureLog(QtMsgType, const QMessageLogContext&, const QString& message) {
    capturedLog << message;
}

} // namespace

class ScriptRunnerTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The screen is added as a normal window layer, and it is the layer the other tests cover
        // with overlays, popups or other screens.
        screen = new QWidget;
        window().addLayer(screen, kit::Window::Level::Normal);
        login = new kit::Button(screen);
        login->setObjectName("loginBtn");
        login->setTitle("登录");
        // The button's centre is (60, 120), which is the point a tap lands on.
        login->setGeometry(10, 100, 100, 40);
        QObject::connect(login, &kit::Button::touchUpInside, [this] { ++loginTaps; });
        field = new kit::TextField(screen);
        field->setObjectName("nameField");
        field->setGeometry(10, 200, 200, 30);
        // The field starts with "old", so a type step can be seen to replace the text and not add
        // to it.
        field->setText("old");
        field->setDelegate(delegate);
        table = new kit::TableView(screen);
        table->setGeometry(0, 300, 320, 200);
        table->setDataSource(rows);
        table->setDelegate(rows);
        table->reloadData();
        window().show();
    }
    void TearDown() override {
        kit::Banner::dismissAll();
        kit::ModalPopup::shared().hide(kit::Animated::No);
        UiFixture::TearDown();
    }

    // Runs script to its end on the manual clock; gives the status and the message.
    std::pair<int, QString> run(const QString& script) {
        // Parse errors come back at once as status −1 with the parser's message, and no step runs.
        QString error;
        auto steps = ScriptRunner::parse(script, "s.txt", &error);
        if (!steps)
            return {-1, error};
        ScriptRunner runner(window(), std::move(*steps), "s.txt");
        std::optional<std::pair<int, QString>> result;
        runner.start([&](int status, const QString& message) { result = {status, message}; });
        // 600 ticks of 0.05 s give at most 30 s of clock time, which is far more than the 5 s a
        // failing step waits; past that the result is −2 "did not finish".
        for (int i = 0; i < 600 && !result; ++i)
            clock().advance(0.05);
        return result.value_or(std::make_pair(-2, QString("did not finish")));
    }

    QWidget* screen = nullptr;
    kit::Button* login = nullptr;
    kit::TextField* field = nullptr;
    kit::TableView* table = nullptr;
    int loginTaps = 0;
    std::shared_ptr<LettersOnly> delegate = std::make_shared<LettersOnly>();
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
};

TEST_F(ScriptRunnerTest, ParseErrorsNameTheLine) {
    const std::pair<QString, QString> cases[] = {
        {"# comment\n\njump 3", "s.txt:3: jump 3: unknown step"},
        {"tap 登录\ntap", "s.txt:2: tap: missing argument"},
        {"row -1", "s.txt:1: row -1: wants a row number from 0"},
        {"row 1.5", "s.txt:1: row 1.5: wants a row number from 0"},
        {"wait soon", "s.txt:1: wait soon: wants seconds"},
        {"swipe left", "s.txt:1: swipe left: wants up or down"},
    };
    for (const auto& [script, message] : cases) {
        const auto [status, text] = run(script);
        EXPECT_EQ(status, -1) << script;
        EXPECT_TRUE(text.startsWith(message)) << text;
    }
}

TEST_F(ScriptRunnerTest, StepsReachTheControlsTheyName) {
    // A control is found by its title (登录) or by its object name (loginBtn), and each tap counts
    // once. expect finds the label text of row 1.
    const auto [status, message] = run("tap 登录   # by its title\n"
                                       "tap loginBtn\n"
                                       "type nameField ab1c\n"
                                       "row 2\n"
                                       "expect 粤B1\n"
                                       "wait 1\n");
    EXPECT_EQ(status, 0) << message;
    EXPECT_EQ(loginTaps, 2);
    EXPECT_EQ(field->text(), "abc"); // replaced, the digit refused by the delegate
    EXPECT_EQ(rows->picked, std::vector<int>{2});
}

// A long list's footer lies out of sight until a finger swipes the rows up; row N scrolls its row
// into sight and taps it; a covered table takes no swipe.
TEST_F(ScriptRunnerTest, SwipesScrollTheTopmostTableAsAFingerDoes) {
    rows->count = 30;
    table->reloadData();
    auto* footer = new kit::Button;
    footer->setTitle("点击加载更多");
    footer->resize(320, 44);
    int more = 0;
    QObject::connect(footer, &kit::Button::touchUpInside, [&] { ++more; });
    table->setTableFooterView(footer);
    // The largest scroll offset is the content height less the table height: 30 × 44 rows + 44 for
    // the footer − 200 = 1164.
    const int end = 30 * 44 + 44 - 200;

    auto [status, message] = run("tap 点击加载更多");
    // With 1320 points of rows in a 200-point table, the footer starts out of sight, so the tap
    // fails.
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(message.startsWith("s.txt:1: tap 点击加载更多: no visible control named or titled "
                                   "\"点击加载更多\""))
        << message;
    EXPECT_EQ(more, 0);

    // A swipe drags the rows from near the table's bottom edge to near its top: about its
    // height.
    std::tie(status, message) = run("swipe up");
    EXPECT_EQ(status, 0) << message;
    const int swipe = table->contentOffset().y();
    EXPECT_NEAR(swipe, 200 - 4, 2);
    // One swipe moves about 196 points, so five more would reach about 1176; the offset stops at
    // the end, 1164, where row 29 and the footer are in sight.
    std::tie(status, message) = run("swipe up\nswipe up\nswipe up\nswipe up\nswipe up\n"
                                    "expect 粤B29\ntap 点击加载更多");
    EXPECT_EQ(status, 0) << message;
    EXPECT_EQ(table->contentOffset(), QPoint(0, end));
    EXPECT_EQ(more, 1);
    EXPECT_TRUE(rows->picked.empty()); // no swipe picked a row
    std::tie(status, message) = run("swipe down");
    EXPECT_EQ(status, 0) << message;
    // A swipe down moves back by the same amount, to 1164 − 196 = 968.
    EXPECT_EQ(table->contentOffset(), QPoint(0, end - swipe));

    std::tie(status, message) = run("row 0\nrow 29\nrow 12");
    EXPECT_EQ(status, 0) << message;
    EXPECT_EQ(rows->picked, (std::vector<int>{0, 29, 12}));
    // The test expects row 12's top, 12 × 44 = 528, at the table's top after the last row step.
    EXPECT_EQ(table->contentOffset(), QPoint(0, 12 * 44));

    auto* content = new QWidget;
    content->resize(320, 568);
    // A popup content of 320×568 fills the window and covers the whole table.
    kit::ModalPopup::shared().show(content, kit::Animated::No);
    clock().advance(0.01);
    for (const char* step : {"swipe up", "row 3"}) {
        std::tie(status, message) = run(step);
        EXPECT_EQ(status, 1) << step;
        EXPECT_TRUE(message.contains("covered by")) << message;
    }
    // Neither covered step moved the table or picked a row.
    EXPECT_EQ(table->contentOffset(), QPoint(0, 12 * 44));
    EXPECT_EQ(rows->picked.size(), 3u);
}

TEST_F(ScriptRunnerTest, AlertsArePressedByButtonTitleAndBlockTaps) {
    int pressed = -1;
    kit::AlertView::make("温馨提示", "用户名不能为空", {"取消", "确定"}, [&](int i) {
        pressed = i;
    })->show();
    // While the alert is up, a tap fails at once with the alert's title and message.
    auto [status, message] = run("tap 登录");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(message, "s.txt:1: tap 登录: the alert \"温馨提示: 用户名不能为空\" is in the way");

    // expect also finds the alert's message. alert presses the button by its title, and 确定 is
    // index 1 of {取消, 确定}; after that the tap goes through.
    std::tie(status, message) = run("expect 用户名不能为空\nalert 确定\ntap 登录");
    EXPECT_EQ(status, 0) << message;
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(loginTaps, 1);
}

// A tap is a finger on the control's centre: whatever is on top there gets it. A covered control
// is not reached; the step waits for it, then fails naming what covers it.
TEST_F(ScriptRunnerTest, TapsLandOnWhatIsOnTopAtTheControlsCentre) {
    struct Case {
        const char* cover;
        std::function<QWidget*()> make; // puts the cover on; what to take away afterwards
        QString failure;                // empty: the tap reaches the button
    };
    const Case cases[] = {
        {"overlay",
         [this] {
             auto* hud = kit::ProgressHud::showHUDAddedTo(screen, kit::Animated::No);
             hud->setLabelText("正在登录...");
             return hud;
         },
         "s.txt:1: tap 登录: \"登录\" is covered by ProgressHud \"正在登录...\""},
        {"popup",
         [] {
             // The popup keeps its content, so nothing is returned; the popup is hidden at the end
             // of each round instead.
             auto* content = new QWidget;
             content->resize(200, 100);
             kit::ModalPopup::shared().show(content, kit::Animated::No);
             return nullptr;
         },
         "s.txt:1: tap 登录: \"登录\" is covered by ModalPopup"},
        {"presented screen",
         [this] {
             auto* presented = new QWidget;
             presented->setObjectName("presentedScreen");
             window().addLayer(presented, kit::Window::Level::Normal);
             return presented;
         },
         "s.txt:1: tap 登录: \"登录\" is covered by presentedScreen"},
        {"decoration that lets touches through",
         [this] {
             // A full-size child that lets mouse events through covers the button and is not in
             // the way, so the tap reaches the button.
             auto* glass = new QWidget(screen);
             glass->setAttribute(Qt::WA_TransparentForMouseEvents);
             glass->setGeometry(screen->rect());
             glass->show();
             return glass;
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cover);
        loginTaps = 0;
        QPointer<QWidget> cover = c.make();
        clock().advance(0.01); // a popup's layer appears on the next turn
        const double start = clock().monotonic();
        const auto [status, message] = run("tap 登录");
        EXPECT_EQ(status, c.failure.isEmpty() ? 0 : 1);
        EXPECT_EQ(message, c.failure);
        EXPECT_EQ(loginTaps, c.failure.isEmpty() ? 1 : 0);
        // A tap that reaches the button costs no clock time; a covered one waits the whole
        // kFindTimeout before it fails.
        EXPECT_NEAR(clock().monotonic() - start,
                    c.failure.isEmpty() ? 0.0 : ScriptRunner::kFindTimeout, 0.2);
        // Deleting through the QPointer does nothing if the cover is null or already gone.
        delete cover.data();
        kit::ModalPopup::shared().hide(kit::Animated::No);
    }

    // A tap on the popup's layer lands outside its card, and so closes it.
    auto* content = new QWidget;
    content->resize(280, 300);
    kit::ModalPopup::shared().show(content, kit::Animated::No);
    clock().advance(0.01);
    EXPECT_EQ(run("tap ModalPopup").first, 0);
    clock().advance(1);
    EXPECT_FALSE(kit::ModalPopup::shared().isShowing());

    // An overlay that goes while the step waits lets the finger through.
    loginTaps = 0;
    auto* hud = kit::ProgressHud::showHUDAddedTo(screen, kit::Animated::No);
    // The overlay hides after one second, inside the step's wait, so the tap then reaches the
    // button.
    hud->hide(kit::Animated::Yes, 1);
    EXPECT_EQ(run("tap 登录").first, 0);
    EXPECT_EQ(loginTaps, 1);
}

TEST_F(ScriptRunnerTest, AFailedTapNamesWhatTheScreenOnTopOffers) {
    auto [status, message] = run("tap 注册");
    EXPECT_EQ(status, 1);
    // The failure lists what the top screen offers, with the table added last coming first, and
    // gives a button's title after its name.
    EXPECT_EQ(message, "s.txt:1: tap 注册: no visible control named or titled \"注册\"; the "
                       "screen on top offers: a table of 3 rows, nameField, loginBtn \"登录\"");

    auto* content = new QWidget;
    content->resize(200, 100);
    auto* ok = new kit::Button(content);
    ok->setObjectName("okButton");
    ok->setTitle("好");
    ok->setGeometry(50, 30, 100, 40);
    kit::ModalPopup::shared().show(content, kit::Animated::No);
    std::tie(status, message) = run("tap loginButton");
    EXPECT_EQ(status, 1);
    // With the popup up, the list is what the popup offers: its content's button and then the
    // popup itself.
    EXPECT_EQ(message, "s.txt:1: tap loginButton: no visible control named or titled "
                       "\"loginButton\"; the screen on top offers: okButton \"好\", ModalPopup");
}

TEST_F(ScriptRunnerTest, FailuresWaitFiveSecondsThenNameTheLine) {
    const double start = clock().monotonic();
    const auto [status, message] = run("expect 登录\n\nexpect 充电已经开始");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(message,
              "s.txt:3: expect 充电已经开始: no visible text contains \"充电已经开始\" after 5 s");
    EXPECT_NEAR(clock().monotonic() - start, ScriptRunner::kFindTimeout, 0.2);

    // A text that turns up while the step waits is found.
    clock().schedule(2, [] { kit::Banner::showStaying("充电已经开始！", {}); });
    EXPECT_EQ(run("expect 充电已经开始").first, 0);
}

// A text typed into a password field shows neither in the log nor in a failure message; a text
// typed into a plain field does.
TEST_F(ScriptRunnerTest, TextTypedIntoAPasswordFieldIsNeverEchoed) {
    auto* password = new kit::TextField(screen);
    password->setObjectName("passwordField");
    password->setGeometry(10, 240, 200, 30);
    password->setSecureTextEntry(true);
    auto* locked = new kit::TextField(screen);
    locked->setObjectName("lockedField");
    locked->setGeometry(220, 240, 90, 30);
    locked->setSecureTextEntry(true);
    // The disabled secure field refuses text, and the failure must echo the typed text masked.
    locked->setEnabled(false);
    password->show();
    locked->show();

    capturedLog.clear();
    // The runner's step lines are expected under this category at info level, which is switched on
    // for the runs.
    auto& category = const_cast<QLoggingCategory&>(lcKit());
    const bool infoWasOn = category.isInfoEnabled();
    category.setEnabled(QtInfoMsg, true);
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    const auto typed = run("type nameField plainname\ntype passwordField s3cr3t-typed\n");
    const auto refused = run("type lockedField s3cr3t-locked");
    const auto missing = run("type noSuchField s3cr3t-missing");
    // The handler and the category's info level are put back before any check, so later tests log
    // as before.
    qInstallMessageHandler(previous);
    category.setEnabled(QtInfoMsg, infoWasOn);

    EXPECT_EQ(typed.first, 0) << typed.second;
    EXPECT_EQ(password->text(), "s3cr3t-typed");
    EXPECT_EQ(refused.first, 1);
    // The step itself is echoed with the typed text replaced by ******.
    EXPECT_EQ(refused.second,
              "s.txt:1: type lockedField ******: the field \"lockedField\" does not take text");
    EXPECT_EQ(missing.first, 1);
    EXPECT_FALSE(missing.second.contains("s3cr3t")) << missing.second;

    const QString log = capturedLog.join('\n');
    EXPECT_TRUE(log.contains("type nameField plainname")) << log;
    EXPECT_TRUE(log.contains("type passwordField ******")) << log;
    EXPECT_FALSE(log.contains("s3cr3t")) << log;
}

TEST(PhoneOptionsTest, ParsesThePhoneAndRefusesWhatIsNotOne) {
    QString error;
    // Options are taken both as a separate value and as --name=value, as with
    // --system-version=10.3.
    auto o = PhoneOptions::parse({"evremote", "--screen-mode", "750x1334", "--system-version=10.3",
                                  "--no-text-messages", "--position", "31.23,121.47", "--scale",
                                  "1.5", "--screenshot", "shot.png"},
                                 &error);
    ASSERT_TRUE(o) << error.toStdString();
    EXPECT_EQ(o->screenMode, QSize(750, 1334));
    EXPECT_EQ(o->systemVersion, "10.3");
    EXPECT_FALSE(o->canSendText);
    EXPECT_EQ(o->position, std::make_pair(31.23, 121.47));
    EXPECT_EQ(o->scale, 1.5);
    EXPECT_TRUE(o->needsOffscreen(true));

    const std::pair<QStringList, QString> bad[] = {
        {{"evremote", "--screen-mode", "big"}, "--screen-mode wants"},
        {{"evremote", "--position", "91,0"}, "--position wants"},
        {{"evremote", "--scale"}, "--scale needs a value"},
        {{"evremote", "--system-version", "eight"}, "--system-version wants"},
        {{"evremote", "--wifi"}, "unknown option --wifi"},
    };
    for (const auto& [arguments, message] : bad) {
        EXPECT_FALSE(PhoneOptions::parse(arguments, &error)) << arguments.join(' ').toStdString();
        EXPECT_TRUE(error.startsWith(message)) << error.toStdString();
    }
}

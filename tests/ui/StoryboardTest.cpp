/*
 * Checks that a scene registered on the main storyboard is built lazily and that nibs build fresh
 * views. Each Scene keeps a FakeForm and passes it to useForm(). The tests show that setupUi runs
 * only on the first view() read and before viewDidLoad. The file-global formsBuilt counts every
 * setupUi call, including those from nib loads. TearDown clears the main storyboard so that
 * registered and initial scenes do not carry into later tests.
 */
#include "tests/ui/UiFixture.h"

#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

namespace {

// Shared by every FakeForm, whether a scene or a nib builds it, so the test that counts it resets
// it first.
int formsBuilt = 0;

// Stands in for a uic form class.
struct FakeForm {
    // Adds the same two children on each call; tag 101 is what viewWithTag looks up in both tests.
    void setupUi(QWidget* view) {
        ++formsBuilt;
        label = new kit::Label(view);
        label->setObjectName("chageLbl");
        button = new kit::Button(view);
        button->setObjectName("btn");
        kit::setTag(button, 101);
    }
    kit::Label* label = nullptr;
    kit::Button* button = nullptr;
};

// A scene on its typed form: the form object lives in the controller and builds its view.
class Scene : public kit::ViewController {
public:
    // As the first test shows, setupUi then runs on the first view() read, not on construction.
    Scene() { useForm(ui); }
    void viewDidLoad() override {
        ++loads;
        // True only if setupUi had already built both widgets when viewDidLoad ran, which proves
        // the form is built before the load callback.
        formBuiltAtLoad = ui.label && ui.button;
    }
    FakeForm ui;
    int loads = 0;
    bool formBuiltAtLoad = false;
};

} // namespace

class StoryboardTest : public UiFixture {
protected:
    void TearDown() override {
        // The main storyboard is shared across tests and would otherwise keep the scenes
        // registered here.
        kit::Storyboard::main().clear();
        UiFixture::TearDown();
    }
};

TEST_F(StoryboardTest, BuildsTheTypedFormOnceWhenTheViewIsFirstRead) {
    formsBuilt = 0;
    kit::Storyboard::main().registerScene("KJChargeViewController",
                                          [] { return std::make_shared<Scene>(); });
    auto controller = std::dynamic_pointer_cast<Scene>(
        kit::Storyboard::main().instantiateViewController("KJChargeViewController"));
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->storyboardIdentifier(), "KJChargeViewController");
    // Instantiating alone builds no form and loads no view.
    EXPECT_EQ(formsBuilt, 0);
    EXPECT_FALSE(controller->isViewLoaded());

    QWidget* view = controller->view();
    // A second read reuses the loaded view, so the form count and loads both stay at 1.
    controller->view();
    EXPECT_EQ(formsBuilt, 1);
    EXPECT_EQ(controller->loads, 1);
    EXPECT_TRUE(controller->formBuiltAtLoad);
    EXPECT_EQ(controller->ui.label->parentWidget(), view);
    EXPECT_EQ(kit::viewWithTag(view, 101), controller->ui.button);

    // An identifier never registered yields nullptr, not a default scene.
    EXPECT_EQ(kit::Storyboard::main().instantiateViewController("Unknown"), nullptr);
}

TEST_F(StoryboardTest, InitialSceneSitsInANavigationStackAndANibGivesANewViewEachTime) {
    kit::Storyboard::main().registerScene("KJViewController",
                                          [] { return std::make_shared<Scene>(); });
    kit::Storyboard::main().setInitialScene("KJViewController");
    auto initial = kit::Storyboard::main().instantiateInitialViewController();
    ASSERT_TRUE(initial);
    EXPECT_EQ(initial->parentViewController(), nullptr);

    kit::Nib::registerNib("AboutPopup", kit::Nib::form<FakeForm>());
    std::unique_ptr<QWidget> first(kit::Nib::load("AboutPopup"));
    std::unique_ptr<QWidget> second(kit::Nib::load("AboutPopup"));
    ASSERT_TRUE(first && second);
    // Each load runs the form on a new widget that the caller owns, here through unique_ptr.
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(kit::viewWithTag<kit::Button>(first.get(), 101), nullptr);
    EXPECT_EQ(kit::Nib::load("NoSuchNib"), nullptr);
}

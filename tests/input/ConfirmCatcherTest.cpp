// The story's confirm catcher: a tap on an element that carries UIConfirmBlock raises the
// runner's IsAcceptConfirm while the dialog box or the black screen is shown. The story panel
// that makes this registration does not exist yet; PanelStandIn registers exactly as it will.

#include <gtest/gtest.h>

#include "input/UIConfirmBlock.h"
#include "input/UIInputBlock.h"
#include "story/NovelsManager.h"
#include "tests/input/InputWorld.h"

namespace inputtest {
namespace {

class PanelStandIn : public stage::Behaviour {
    STAGE_BEHAVIOUR(PanelStandIn, stage::Behaviour)
public:
    bool IsDialogShow = false;
    bool IsBlackShow = false;

    void OnConfirmClick() {
        if (!IsDialogShow && !IsBlackShow) return;
        if (NovelsManager* runner = NovelsManager::Instance()) runner->IsAcceptConfirm = true;
    }

protected:
    void Awake() override {
        auto confirm = std::make_shared<InputCallback>();
        confirm->ClickCallBack = {this, &PanelStandIn::OnConfirmClick};
        InputListenerManager::RegisterInputEvent(stage::TypeOf<UIConfirmBlock>(), confirm,
                                                 Priority::UI);
    }
    void OnDestroy() override {
        InputListenerManager::UnInputRegister(stage::TypeOf<UIConfirmBlock>());
    }
};

TEST(ConfirmCatcherTest, ATapConfirmsOnlyWhileTextIsShownAndNotThroughAnInputBlock) {
    enum class Over { Nothing, BlockingButton, BlockOnTheCatcher };
    struct Case {
        const char* what;
        bool dialog, black;
        Over over;
        bool confirmed;
    };
    const Case cases[] = {
        {"dialog box shown", true, false, Over::Nothing, true},
        {"black screen shown", false, true, Over::Nothing, true},
        {"neither shown", false, false, Over::Nothing, false},
        {"a blocking button over the catcher", true, false, Over::BlockingButton, false},
        // Both markers on one element: the input block was registered first and wins.
        {"the catcher blocks input itself", true, true, Over::BlockOnTheCatcher, false},
    };
    for (const Case& c : cases) {
        InputWorld world;
        world.Frames(1);
        auto& runner = world.scene.CreateObject("NovelsManager").AddBehaviour<NovelsManager>();
        auto& panel = world.scene.CreateObject("UINovelsPanel").AddBehaviour<PanelStandIn>();
        panel.IsDialogShow = c.dialog;
        panel.IsBlackShow = c.black;
        stage::SceneObject& catcher = world.AddFullScreenUI("Catcher");
        catcher.AddBehaviour<UIConfirmBlock>();
        if (c.over == Over::BlockingButton)
            world.AddUI("Button_Setting", kCentre, {200, 100}).AddBehaviour<UIInputBlock>();
        if (c.over == Over::BlockOnTheCatcher) catcher.AddBehaviour<UIInputBlock>();

        world.Tap(kCentre);
        world.Frames(2);
        EXPECT_EQ(runner.IsAcceptConfirm, c.confirmed) << c.what;
    }
}

}  // namespace
}  // namespace inputtest

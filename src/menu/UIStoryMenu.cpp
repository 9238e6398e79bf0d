/*
 * Drives the menu over the story from one Update: keys and gestures first, then the time scale,
 * the corner button and the story panel's input hold, all set from what is open. Whether something
 * is open is asked anew of the content, the history, the question and the host, not stored here.
 * What is stored is whether this menu stopped the clock and the scale to put back. UpdatePause
 * compares that with IsHolding, so it can be called after any change and acts only when the answer
 * differs.
 */
#include "menu/UIStoryMenu.h"

#include <cmath>

#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Raycast.h"
#include "engine/ui/RectTransform.h"
#include "input/UIConfirmBlock.h"
#include "input/UIInputBlock.h"
#include "menu/MenuEvents.h"
#include "menu/StoryMenuHost.h"
#include "story_ui/UINovelsPanel.h"

STAGE_REGISTER(UIStoryMenu);

namespace {

stage::SceneObject* FocusMarkOf(stage::Button& entry) {
    for (stage::Transform* child : entry.Object().GetTransform().Children())
        if (child->Object().Name() == "Focus") return &child->Object();
    return nullptr;
}

// Ties a button to one of the menu's methods through a Ref that is tested on each click; a button
// that is not set is passed over.
void OnClick(const stage::Ref<stage::Button>& button, UIStoryMenu& menu,
             void (UIStoryMenu::*call)()) {
    stage::Button* target = button.get();
    if (!target) return;
    stage::Ref<UIStoryMenu> self(&menu);
    target->OnClick.AddListener([self, call] {
        if (UIStoryMenu* owner = self.get()) (owner->*call)();
    });
}

}  // namespace

void UIStoryMenu::Awake() {
    if (stage::Button* button = Button_Menu.get()) {
        stage::Ref<UIStoryMenu> self(this);
        button->OnClick.AddListener([self] {
            if (UIStoryMenu* menu = self.get()) menu->Open(OpenedBy::Pointer);
        });
        // Stays hidden until Update finds the story on screen.
        button->Object().SetActive(false);
    }
    OnClick(Button_Resume, *this, &UIStoryMenu::Close);
    OnClick(Button_Outside, *this, &UIStoryMenu::Close);
    OnClick(Button_History, *this, &UIStoryMenu::OpenHistory);
    OnClick(Button_Settings, *this, &UIStoryMenu::OpenSettings);
    OnClick(Button_BackTitle, *this, &UIStoryMenu::AskBackTitle);
    OnClick(Button_Quit, *this, &UIStoryMenu::AskQuit);
    if (Content) Content->SetActive(false);
    ShowFocus(false);
}

void UIStoryMenu::OnDisable() {
    // A menu taken away while it holds the story gives the story its clock back.
    if (_paused) GetScene().GetTime().SetTimeScale(_scaleBefore);
    // Cleared so that, if the menu is enabled again with something open, UpdatePause sees a change
    // and takes the hold anew.
    _paused = false;
}

// --- Opening and closing ----------------------------------------------------------------------

bool UIStoryMenu::IsOpen() const {
    return Content && Content->ActiveInHierarchy();
}

void UIStoryMenu::Open(OpenedBy by) {
    if (IsOpen() || !Content || !IsStoryShown()) return;
    _focus = 0;
    Content->SetActive(true);
    // Opened by pointer, the menu shows no focus mark until an arrow key or Tab is pressed.
    ShowFocus(by == OpenedBy::Keyboard);
    // The story is held from this frame on; the fade runs on the clock that still moves.
    UpdatePause();
    if (stage::GroupAlpha* group = Content->Get<stage::GroupAlpha>()) {
        group->SetAlpha(0);
        stage::Ref<stage::GroupAlpha> target(group);
        stage::TweenDef fade;
        // With the group gone the getter gives 1, the value the fade ends at.
        fade.Getter = [target] { return target ? target->Alpha() : 1.0f; };
        fade.Setter = [target](float alpha) {
            if (stage::GroupAlpha* g = target.get()) g->SetAlpha(alpha);
        };
        fade.To = 1;
        fade.Duration = FadeTime;
        fade.Clock = stage::TweenClock::Unscaled;
        fade.Target = stage::Ref<stage::Entity>(group);
        stage::Tween::To(std::move(fade));
    }
    ReportMenuEvent("menu", "opened");
}

void UIStoryMenu::Close() {
    if (!IsOpen()) return;
    Content->SetActive(false);
    if (stage::GroupAlpha* group = Content->Get<stage::GroupAlpha>()) group->SetAlpha(1);
    // Closing the menu need not free the story: a history or a question still open keeps IsHolding
    // true.
    UpdatePause();
    ReportMenuEvent("menu", "closed");
}

void UIStoryMenu::OpenHistory() {
    if (UIHistoryPanel* history = History.get()) history->Open();
    // The wheel and the swipe come here with the menu closed, so the hold may begin at this point.
    UpdatePause();
}

void UIStoryMenu::OpenSettings() {
    // No UpdatePause here, since the settings do not count in IsHolding; opened from the menu,
    // they leave its content active and the story held.
    if (StoryMenuHost* host = Host()) host->ShowSettings(true);
}

bool UIStoryMenu::SettingsOpen() const {
    StoryMenuHost* host = Host();
    return host && host->IsSettingsOpen();
}

void UIStoryMenu::CloseSettings() {
    if (StoryMenuHost* host = Host()) host->ShowSettings(false);
}

void UIStoryMenu::AskBackTitle() {
    UIConfirmDialog* confirm = Confirm.get();
    // Without a dialog to ask with, the choice takes effect at once.
    if (!confirm) {
        BackToTitle();
        return;
    }
    stage::Ref<UIStoryMenu> self(this);
    confirm->Ask(BackTitleQuestion, [self] {
        if (UIStoryMenu* menu = self.get()) menu->BackToTitle();
    });
    UpdatePause();
}

void UIStoryMenu::AskQuit() {
    stage::Scene* scene = &GetScene();
    UIConfirmDialog* confirm = Confirm.get();
    if (!confirm) {
        scene->Quit();
        return;
    }
    stage::Ref<UIStoryMenu> self(this);
    // The text is chosen when asking, because Ctrl+Q also reaches this from the title, where there
    // is no progress to warn about.
    confirm->Ask(IsStoryShown() ? QuitQuestion : QuitTitleQuestion, [self] {
        if (UIStoryMenu* menu = self.get()) menu->GetScene().Quit();
    });
    UpdatePause();
}

void UIStoryMenu::BackToTitle() {
    // Everything of the menu goes first, and the story gets its clock back: the way to the
    // title holds the story by itself, from the clock it finds.
    if (UIHistoryPanel* history = History.get()) history->Close();
    CloseSettings();
    Close();
    // Close returns before its own UpdatePause when the menu was not open, so this call accounts
    // for a history closed by itself. After a full Close it finds nothing to change.
    UpdatePause();
    if (StoryMenuHost* host = Host()) host->ReturnToTitle();
}

// --- The story beneath ------------------------------------------------------------------------

StoryMenuHost* UIStoryMenu::Host() const {
    return GetScene().FindBehaviour<StoryMenuHost>();
}

bool UIStoryMenu::IsStoryShown() const {
    StoryMenuHost* host = Host();
    return host && host->IsStoryShown();
}

bool UIStoryMenu::IsHolding() const {
    const bool historyOpen = History && History->IsOpen();
    const bool asking = Confirm && Confirm->IsOpen();
    return IsStoryShown() && (IsOpen() || historyOpen || asking);
}

void UIStoryMenu::UpdatePause() {
    const bool hold = IsHolding();
    // Only a change passes. With a scale of 2, the first hold saves 2 and sets 0; a second call
    // without this test would save 0, and letting go would leave the story stopped.
    if (hold == _paused) return;
    stage::Time& time = GetScene().GetTime();
    if (hold) {
        _scaleBefore = time.TimeScale();
        time.SetTimeScale(0);
    } else {
        time.SetTimeScale(_scaleBefore);
    }
    _paused = hold;
}

bool UIStoryMenu::OverStory(stage::Vec2 screenPoint) {
    // As the input manager chooses a press's target: the story's confirm catcher counts unless
    // something that swallows taps (a button, a panel) lies above it.
    for (stage::Graphic* hit : stage::RaycastAll(GetScene(), screenPoint)) {
        // The first hit carrying either block decides, so the order of the hits matters; graphics
        // with neither are looked through.
        if (hit->Object().Get<UIConfirmBlock>()) return true;
        if (hit->Object().Get<UIInputBlock>()) return false;
    }
    return false;
}

// --- Every frame ------------------------------------------------------------------------------

void UIStoryMenu::Update() {
    // Taken before the keys are handled, since they may close the very thing that was holding the
    // story.
    const bool heldBefore = IsHolding();
    if (const stage::Input* input = GetScene().GetSystem<stage::Input>()) {
        HandleKeys(*input);
        HandleGestures(*input);
    }
    // The history and the question can also close through their own buttons, which do not call
    // UpdatePause; the change is picked up here.
    UpdatePause();

    // The corner button is there over the story, while nothing of the menu covers it.
    const bool story = IsStoryShown();
    if (stage::Button* button = Button_Menu.get()) button->Object().SetActive(story && !IsOpen());

    // A key that closed the menu in this frame is not also the story's confirmation.
    if (UINovelsPanel* panel = UINovelsPanel::Instance())
        panel->IsInputHeld = heldBefore || IsHolding();
}

void UIStoryMenu::LateUpdate() {
    // Written after Update, so Back still reads the value from the frame before.
    _settingsWereOpen = SettingsOpen();
}

void UIStoryMenu::HandleKeys(const stage::Input& input) {
    const bool alt = input.KeyHeld("Left Alt") || input.KeyHeld("Right Alt");
    const bool ctrl = input.KeyHeld("Left Ctrl") || input.KeyHeld("Right Ctrl");
    const bool enter = input.KeyDown("Return") || input.KeyDown("Keypad Enter");
    // The window's shortcuts come first and return, so the Enter of Alt+Enter does not also press
    // a button.
    if (input.KeyDown("F11") || (alt && enter)) {
        ToggleFullscreen();
        return;
    }
    if (ctrl && input.KeyDown("Q")) {
        // A question already up is left as it is instead of being asked over.
        if (!(Confirm && Confirm->IsOpen())) AskQuit();
        return;
    }
    if (input.KeyDown("Escape")) {
        Back();
        return;
    }
    const bool press = enter || input.KeyDown("Space");

    // The topmost thing open has the keys.
    if (UIConfirmDialog* confirm = Confirm.get(); confirm && confirm->IsOpen()) {
        if (input.KeyDown("Left") || input.KeyDown("Right") || input.KeyDown("Up") ||
            input.KeyDown("Down") || input.KeyDown("Tab"))
            confirm->MoveFocus();
        else if (press)
            confirm->PressFocused();
        return;
    }
    // Stops here so that arrows and Enter do not work the menu lying beneath the settings.
    if (SettingsOpen()) return;
    if (UIHistoryPanel* history = History.get(); history && history->IsOpen()) {
        history->HandleInput(input);
        return;
    }
    if (!IsOpen()) return;
    const int count = int(Entries().size());
    // Guards the remainder and the index below against an empty list.
    if (count == 0) return;
    if (input.KeyDown("Up") || input.KeyDown("Down") || input.KeyDown("Tab")) {
        // Adding count keeps the sum from going negative, as % keeps the sign in C++. With 5
        // entries, Up from 0 gives (0 - 1 + 5) % 5 = 4, and Down from 4 gives 0.
        const int step = input.KeyDown("Up") ? -1 : 1;
        // The first arrow shows where the focus is before it moves it.
        if (_focusShown) _focus = (_focus + step + count) % count;
        ShowFocus(true);
        return;
    }
    if (press) {
        stage::Button* entry = Entries()[size_t(_focus)];
        entry->Click();
    }
}

// Each branch returns, so one Escape closes one layer. The order must match that of HandleKeys,
// which gives the keys to the same topmost layer.
void UIStoryMenu::Back() {
    if (UIConfirmDialog* confirm = Confirm.get(); confirm && confirm->IsOpen()) {
        confirm->Answer(false);
        return;
    }
    if (SettingsOpen() || _settingsWereOpen) {
        CloseSettings();
        return;
    }
    if (UIHistoryPanel* history = History.get(); history && history->IsOpen()) {
        history->Close();
        return;
    }
    if (IsOpen()) {
        Close();
        return;
    }
    Open(OpenedBy::Keyboard);
}

void UIStoryMenu::HandleGestures(const stage::Input& input) {
    // Drops a swipe already begun, so a finger that stayed down cannot finish it after the menu
    // closes.
    if (!IsStoryShown() || IsHolding() || SettingsOpen()) {
        _swipe.reset();
        return;
    }
    // The wheel turned up over the story: back to what was said.
    if (input.WheelDelta().y > 0 && OverStory(input.MousePosition())) {
        OpenHistory();
        return;
    }
    // A finger that comes down on the story and moves down far enough, more down than across.
    for (const stage::Touch& touch : input.Touches())
        if (touch.Phase == stage::TouchPhase::Began && !_swipe && OverStory(touch.Position))
            _swipe = Swipe{touch.Id, touch.Position};
    if (!_swipe) return;
    const stage::Touch* held = nullptr;
    for (const stage::Touch& touch : input.Touches())
        if (touch.Id == _swipe->Touch) held = &touch;
    // The followed finger is no longer listed, so the swipe ends and another touch can begin one.
    if (!held) {
        _swipe.reset();
        return;
    }
    stage::RectTransform* rect = Object().Get<stage::RectTransform>();
    // Touches are in screen units and SwipeDistance in reference units: at a scale of 2, 150
    // becomes 300 on screen.
    const float scale = rect ? rect->ScreenScale().y : 1.0f;
    const float down = _swipe->From.y - held->Position.y;  // y counts up from the bottom
    const float across = std::abs(held->Position.x - _swipe->From.x);
    // At that scale, 300 down with 100 across opens the history, while 300 down with 160 across
    // does not, as 2 * 160 is more than 300.
    if (down >= SwipeDistance * scale && down > 2 * across) {
        _swipe.reset();
        OpenHistory();
        return;
    }
    // Tested after the distance, so a swipe that gets far enough in its last frame still counts.
    if (held->Phase == stage::TouchPhase::Ended) _swipe.reset();
}

void UIStoryMenu::ToggleFullscreen() {
    if (stage::Renderer* renderer = stage::Renderer::Of(GetScene()))
        renderer->SetFullscreen(!renderer->IsFullscreen());
}

// --- The keyboard's focus ---------------------------------------------------------------------

std::vector<stage::Button*> UIStoryMenu::Entries() const {
    // This order gives _focus its meaning. A button that is not set is left out, and those after
    // it move up by one.
    std::vector<stage::Button*> entries;
    for (const stage::Ref<stage::Button>& entry :
         {Button_Resume, Button_History, Button_Settings, Button_BackTitle, Button_Quit})
        if (stage::Button* button = entry.get()) entries.push_back(button);
    return entries;
}

void UIStoryMenu::ShowFocus(bool shown) {
    _focusShown = shown;
    std::vector<stage::Button*> entries = Entries();
    // Goes through all the entries, not just the focused one, so that the mark on the previous
    // entry is switched off. _focus must be set before the call.
    for (size_t i = 0; i < entries.size(); ++i)
        if (stage::SceneObject* mark = FocusMarkOf(*entries[i]))
            mark->SetActive(shown && int(i) == _focus);
}

/*
 * Checks UIImageSwitch on a small scene built in code. SwitchWorld puts together a host with an
 * image, three sprites and three child objects, reads the start index in as data, and activates
 * the host last so that the switch starts with everything in place. The tests then call SetImage
 * and compare the image's sprite, the objects' active flags and CurIndex. Between them they show
 * that sprite and objects are switched independently, that repeating an index does nothing, and
 * that a button's target graphic can serve as the image.
 */
#include "story_ui/UIImageSwitch.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/data/Record.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace {

using stage::AssetRef;
using stage::Sprite;

AssetRef<Sprite> MadeSprite(int width, int height, const char* name) {
    // The cast comes first so that the whole product is computed as size_t. With every byte 255
    // the sprite is opaque white; 8 by 6 takes 192 bytes.
    std::vector<uint8_t> rgba(size_t(width) * height * 4, 255);
    return AssetRef<Sprite>(Sprite::FromRgba(width, height, rgba, name));
}

// A switch over three sprites and three objects, authored at `index`, on an image that was
// authored with its own sprite.
struct SwitchWorld {
    explicit SwitchWorld(int index = 0) {
        // Kept inactive while it is assembled, so that activation at the end finds sprites,
        // objects and index already set.
        host.SetActive(false);
        host.AddBehaviour<stage::RectTransform>();
        image = &host.AddBehaviour<stage::Image>();
        image->SetSprite(authored);
        imageSwitch = &host.AddBehaviour<UIImageSwitch>();
        imageSwitch->Sprites = {sprites[0], sprites[1], sprites[2]};
        for (int i = 0; i < 3; ++i) {
            objects.push_back(&scene.CreateObject("Alternative", &host));
            imageSwitch->ImageObjs.emplace_back(objects.back());
        }
        // The index goes in as authored data and not through SetImage, which would count as a
        // switch and apply a sprite.
        std::vector<stage::DataError> errors =
            stage::ReadJson(stage::Json{{"_curIndex", index}}, *imageSwitch);
        EXPECT_TRUE(errors.empty());
        host.SetActive(true);
    }

    std::vector<bool> Active() const {
        std::vector<bool> active;
        for (stage::SceneObject* object : objects)
            active.push_back(object->ActiveSelf());
        return active;
    }

    stage::Scene scene;
    // Refers to an object inside scene, so it has to be declared after it.
    stage::SceneObject& host = scene.CreateObject("ImageSwitch");
    AssetRef<Sprite> authored = MadeSprite(4, 4, "Authored");
    AssetRef<Sprite> sprites[3] = {MadeSprite(8, 6, "Zero"), MadeSprite(16, 12, "One"),
                                   MadeSprite(32, 24, "Two")};
    stage::Image* image = nullptr;
    UIImageSwitch* imageSwitch = nullptr;
    std::vector<stage::SceneObject*> objects;
};

TEST(UIImageSwitchTest, CreationShowsTheAuthoredObjectAndLeavesTheSpriteUntilTheFirstSwitch) {
    SwitchWorld world(1);
    EXPECT_EQ(world.Active(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(world.image->GetSprite(), world.authored) << "the sprite is not applied at creation";

    world.imageSwitch->SetImage(2);
    EXPECT_EQ(world.image->GetSprite(), world.sprites[2]);
    EXPECT_EQ(world.Active(), (std::vector<bool>{false, false, true}));
}

TEST(UIImageSwitchTest, TheIndexAlreadyShownChangesNothingEvenAfterChangesFromElsewhere) {
    SwitchWorld world;
    world.imageSwitch->SetImage(2);
    // Both changes bypass the switch. If the repeated SetImage(2) did any work, the sprite would
    // go back to "Two" and object 0 would turn off.
    world.image->SetSprite(world.authored);
    world.objects[0]->SetActive(true);

    world.imageSwitch->SetImage(2);
    EXPECT_EQ(world.image->GetSprite(), world.authored);
    EXPECT_EQ(world.Active(), (std::vector<bool>{true, false, true}));
}

TEST(UIImageSwitchTest, AnIndexPastTheSpritesStillSwitchesTheObjects) {
    struct Case {
        int spriteCount;
        int index;
        std::vector<bool> active;
    };
    const Case cases[] = {
        {2, 2, {false, false, true}},   // past the sprites only
        {3, 5, {false, false, false}},  // past both lists: every object off
    };
    for (const Case& c : cases) {
        SwitchWorld world;
        // Only the sprites are cut short; the three objects stay. With two sprites, index 2 has an
        // object to show but no sprite to apply.
        world.imageSwitch->Sprites.resize(size_t(c.spriteCount));
        world.imageSwitch->SetImage(c.index);
        EXPECT_EQ(world.image->GetSprite(), world.authored) << "index " << c.index;
        EXPECT_EQ(world.Active(), c.active) << "index " << c.index;
        EXPECT_EQ(world.imageSwitch->CurIndex(), c.index);
    }
}

TEST(UIImageSwitchTest, ASwitchOnAButtonChangesTheButtonsGraphicAtItsNativeSize) {
    stage::Scene scene;
    stage::SceneObject& button = scene.CreateObject("Button_Door");
    button.SetActive(false);
    stage::SceneObject& face = scene.CreateObject("Face", &button);
    auto& faceRect = face.AddBehaviour<stage::RectTransform>();
    auto& faceImage = face.AddBehaviour<stage::Image>();
    // The host has no image of its own, so the button's target graphic is the one the switch has
    // to find.
    button.AddBehaviour<stage::Button>().TargetGraphic = &faceImage;
    auto& imageSwitch = button.AddBehaviour<UIImageSwitch>();
    AssetRef<Sprite> open = MadeSprite(48, 96, "Open");
    imageSwitch.Sprites = {MadeSprite(4, 4, "Closed"), open};
    imageSwitch.IsSetNativeSize = true;
    button.SetActive(true);

    imageSwitch.SetImage(1);
    EXPECT_EQ(faceImage.GetSprite(), open);
    EXPECT_EQ(faceRect.Size(), (stage::Vec2{48, 96}));
}

}  // namespace

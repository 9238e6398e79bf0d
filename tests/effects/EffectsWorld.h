/*
 * Gives the effects' tests a scene whose seed is fixed, and helpers to fill it and search it. A
 * lookup that fails records a test failure and returns a newly made placeholder object, so the
 * reference stays valid and the test can run on to its end.
 */
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Template.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

// A seeded scene on the effects' fixtures (tests/effects/fixtures/content), driven frame by
// frame with a fixed delta.
class EffectsWorld : public testing::Test {
protected:
    static constexpr uint64_t kSeed = 15;

    // Runs `count` frames of `dt` seconds.
    void Frames(int count, double dt) {
        for (int i = 0; i < count; ++i)
            scene.Frame(dt);
    }

    stage::SceneObject& Instantiate(std::string_view path) {
        stage::SceneObject* root = stage::Template::Instantiate(path, scene);
        if (!root) {
            ADD_FAILURE() << "the fixture " << path << " does not load:\n" << log.All();
            return scene.CreateObject("Missing");
        }
        return *root;
    }

    stage::SceneObject& Find(std::string_view path) {
        stage::SceneObject* found = scene.FindIncludingInactive(path);
        if (!found) {
            ADD_FAILURE() << "no object " << path;
            return scene.CreateObject("Missing");
        }
        return *found;
    }

    testsupport::LogCapture log;
    testsupport::ScopedResourceRoot root{"tests/effects/fixtures/content"};
    // Declared last, so that it is destroyed first, while the resource root and the log capture
    // are still in place.
    stage::Scene scene{{.Seed = kSeed}};
};

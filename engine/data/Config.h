#pragma once

// Config assets: one JSON object per file, its class named by "$type" and its fields at the top
// level: {"$type": "GlobalConfig", "CharSpeed": 0.02, ...}. Any record class loads this way
// through Assets::Load<T>; the loader accepts a file whose "$type" names T or a class registered
// as a T.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/Assets.h"
#include "engine/data/Record.h"

namespace stage {

// What a config document held, read as far as it goes.
struct ConfigDocument {
    const ClassInfo* Type = nullptr;
    std::shared_ptr<void> Object;  // an object of Type (not cast to any base)
};

class ConfigAssets {
public:
    // The authored asset, shared and cached: code must not change it. Null when nothing loads.
    template <typename T>
    static std::shared_ptr<const T> Load(std::string_view path) {
        Records::Of<T>();
        return Assets::Load<T>(path);
    }

    // An instantiated copy: independent of the authored asset and of every other copy.
    template <typename T>
    static std::shared_ptr<T> Instantiate(std::string_view path) {
        std::shared_ptr<const T> authored = Load<T>(path);
        return authored ? Clone(*authored) : nullptr;
    }

    // Reads a document whose "$type" must name `expected` or a class registered as it (any
    // registered value class when `expected` is null). Errors go to the context; the object is
    // returned as far as it could be read (lint checks what it holds), or with no object when
    // the document names no usable class.
    static ConfigDocument Read(const Json& document, const ClassInfo* expected,
                               ReadContext& context);

    // Parses text as a config asset of class T: null, with `errors` filled, unless it is clean.
    template <typename T>
    static std::shared_ptr<T> Parse(std::string_view text, const std::string& file,
                                    std::vector<DataError>& errors) {
        const ClassInfo& expected = Records::Of<T>();
        std::shared_ptr<void> object = ParseErased(text, file, expected, errors);
        return std::static_pointer_cast<T>(object);
    }

    // The document of a record: "$type" first, then every field.
    template <typename T>
    static Json Write(const T& value) {
        auto [type, self] = Records::Dynamic(value);
        STAGE_ASSERT(type, "ConfigAssets::Write of an unregistered class");
        return type->WriteTyped(self);
    }

private:
    static std::shared_ptr<void> ParseErased(std::string_view text, const std::string& file,
                                             const ClassInfo& expected,
                                             std::vector<DataError>& errors);
};

}  // namespace stage

/*
 * Turns the two preferences into JSON text and back. Writing starts from the object stored before
 * and overwrites its own two keys, while reading checks each key separately, so one bad value does
 * not cost the other.
 */
#include "game/PlayerPreferences.h"

#include "engine/core/Log.h"
#include "engine/data/Json.h"

std::string PlayerPreferences::ToJson(std::string_view stored) const {
    stage::Json json = stage::Json::object();
    if (!stored.empty()) {
        // With exceptions off, malformed text parses to a discarded value, which is not an object,
        // so writing starts from an empty one.
        stage::Json previous = stage::Json::parse(stored, nullptr, false);
        if (previous.is_object()) json = std::move(previous);
    }
    json["SoundVolume"] = SoundVolume;
    json["IsTapFinishLine"] = IsTapFinishLine;
    return json.dump();
}

bool PlayerPreferences::Read(std::string_view text, std::vector<std::string>& problems) {
    stage::Json json = stage::Json::parse(text, nullptr, false);
    if (!json.is_object()) return false;

    if (auto found = json.find("SoundVolume"); found != json.end()) {
        const stage::Json& value = *found;
        // An integer too large for int64_t turns negative in the conversion and fails the first
        // bound; 50.0 is a float and is refused too.
        if (value.is_number_integer() && value.get<int64_t>() >= 0 && value.get<int64_t>() <= 100)
            SoundVolume = int32_t(value.get<int64_t>());
        else
            problems.push_back(stage::Str("SoundVolume is ", value.dump(),
                                          ", not a whole number in 0..100; kept at ", SoundVolume));
    }
    if (auto found = json.find("IsTapFinishLine"); found != json.end()) {
        if (found->is_boolean())
            IsTapFinishLine = found->get<bool>();
        else
            problems.push_back(stage::Str("IsTapFinishLine is ", found->dump(),
                                          ", not true or false; kept at ",
                                          IsTapFinishLine ? "true" : "false"));
    }
    return true;
}

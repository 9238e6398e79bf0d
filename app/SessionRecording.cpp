/*
 * Turns a played session into JSON lines and back into frames. While recording, two hooks collect
 * the frame's delta and its input events, and OnPhase writes both as one line. For reading, Parse
 * walks the lines and hands them to small readers that throw Bad, which it turns into an error
 * with file and line number. In replay the deltas go out through the app's frame clock and the
 * events through an input source; each side keeps its own frame index, so the two stay in step
 * only while both are called once per frame.
 */
#include "app/SessionRecording.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

#include "app/CommandLine.h"
#include "engine/app/Platform.h"
#include "engine/core/Log.h"
#include "engine/data/Json.h"
#include "engine/render/Renderer.h"

namespace {

using stage::InputEvent;
using stage::Json;
using Kind = InputEvent::Kind;

// The names events go by in a recording, each with what it carries.
struct EventName {
    Kind Type;
    std::string_view Name;
    enum class Carries { TouchAt, At, Key, Text } Data;
};
// Used in both directions: NameOf searches by Type when writing, Named by Name when reading, so
// both columns must stay free of duplicates. The names are part of the recorded format, and
// changing one makes existing recordings unreadable.
constexpr EventName kEventNames[] = {
    {Kind::TouchDown, "touch-down", EventName::Carries::TouchAt},
    {Kind::TouchMove, "touch-move", EventName::Carries::TouchAt},
    {Kind::TouchUp, "touch-up", EventName::Carries::TouchAt},
    {Kind::MouseMove, "mouse-move", EventName::Carries::At},
    {Kind::MouseDown, "mouse-down", EventName::Carries::At},
    {Kind::MouseUp, "mouse-up", EventName::Carries::At},
    {Kind::KeyDown, "key-down", EventName::Carries::Key},
    {Kind::KeyUp, "key-up", EventName::Carries::Key},
    {Kind::Text, "text", EventName::Carries::Text},
};

const EventName& NameOf(Kind type) {
    for (const EventName& entry : kEventNames)
        if (entry.Type == type) return entry;
    STAGE_ASSERT(false, "SessionRecording: the input event kind ", int(type),
                 " has no name in a recording; add it to kEventNames");
    return kEventNames[0];
}

// The pointer leads into the static table and stays valid; null means an unknown name, which
// ReadEvent reports as a problem.
const EventName* Named(std::string_view name) {
    for (const EventName& entry : kEventNames)
        if (entry.Name == name) return &entry;
    return nullptr;
}

// A key by its name when the name leads back to it (readable: "Space"), else by its code.
Json KeyJson(stage::Key key) {
    std::string name = key.Name();
    // Without the way back, a name that FromName maps to another key, or to none, would replay as
    // something other than what was pressed.
    if (!name.empty() && stage::Key::FromName(name) == key) return name;
    return key.Code;
}

Json EventJson(const InputEvent& event) {
    const EventName& name = NameOf(event.Type);
    Json out = Json::array({name.Name});
    switch (name.Data) {
        // A touch is its id followed by a position, so it falls through to the position's code:
        // ["touch-down", 1, 40, 60] against ["mouse-down", 40, 60]. ReadEvent checks for these
        // same lengths, 4 and 3, so the two must change together.
        case EventName::Carries::TouchAt:
            out.push_back(event.TouchId);
            [[fallthrough]];
        case EventName::Carries::At:
            out.push_back(event.Position.x);
            out.push_back(event.Position.y);
            break;
        case EventName::Carries::Key:
            out.push_back(KeyJson(event.KeyValue));
            break;
        case EventName::Carries::Text:
            out.push_back(event.Text);
            break;
    }
    return out;
}

// Reading: each problem is thrown as the text that says it, and the loader puts the file and
// the line before it.
struct Bad {
    std::string Problem;
};

// For members a line must have. The reference points into the given object and is good only as
// long as that object lives.
const Json& Member(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end()) throw Bad{std::string("no \"") + key + "\""};
    return *found;
}

double Seconds(const Json& value, const char* key) {
    // The type test stands first so that get runs only on a number. Parse catches Bad and nothing
    // else, so an exception from the JSON library would pass through it.
    if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0)
        throw Bad{std::string("\"") + key + "\" is not a number of seconds, 0 or more"};
    return value.get<double>();
}

std::pair<int, int> Size(const Json& value) {
    const auto side = [](const Json& number) {
        // An unsigned number too large for int64_t turns negative in get, so the lower bound
        // refuses it too: 2^64-1 reads as -1.
        if (!number.is_number_integer() || number.get<int64_t>() < 1 ||
            number.get<int64_t>() > CommandLine::MaxSide)
            throw Bad{"\"size\" is not [WIDTH, HEIGHT] in pixels, each from 1 to " +
                      std::to_string(CommandLine::MaxSide)};
        return int(number.get<int64_t>());
    };
    // A null is no integer, so this call throws the same message as a bad side does, and the
    // indexing below runs only on an array of two.
    if (!value.is_array() || value.size() != 2) side(Json());
    return {side(value[0]), side(value[1])};
}

float Coordinate(const Json& value) {
    // Unlike Seconds, this lets negative numbers through: a position may lie outside the screen.
    if (!value.is_number() || !std::isfinite(value.get<double>()))
        throw Bad{"an event's position is not a pair of numbers"};
    return float(value.get<double>());
}

// Checks the array's shape by what its kind carries, then builds the event in two steps: a factory
// for one kind of the group fills in the data, and the table's Type is set over it at the end.
InputEvent ReadEvent(const Json& value) {
    if (!value.is_array() || value.empty() || !value[0].is_string())
        throw Bad{"an input event is not [\"KIND\", ...]"};
    const std::string kind = value[0].get<std::string>();
    const EventName* name = Named(kind);
    if (!name) throw Bad{"\"" + kind + "\" is no input event"};
    // The size counts the kind's name as well, so an event with three values has size 4.
    const auto expect = [&](size_t size, const char* shape) {
        if (value.size() != size) throw Bad{"\"" + kind + "\" takes " + shape};
    };
    InputEvent event;
    switch (name->Data) {
        case EventName::Carries::TouchAt:
            expect(4, "a touch id, x and y");
            if (!value[1].is_number_integer())
                throw Bad{"\"" + kind + "\": the touch id is not a whole number"};
            event = InputEvent::TouchDown(value[1].get<int64_t>(),
                                          {Coordinate(value[2]), Coordinate(value[3])});
            break;
        case EventName::Carries::At:
            expect(3, "x and y");
            event = InputEvent::MouseMove({Coordinate(value[1]), Coordinate(value[2])});
            break;
        case EventName::Carries::Key: {
            expect(2, "a key name or code");
            stage::Key key;
            if (value[1].is_string())
                key = stage::Key::FromName(value[1].get<std::string>());
            else if (value[1].is_number_integer())
                key = {int32_t(value[1].get<int64_t>())};
            if (!key) throw Bad{"\"" + kind + "\": " + value[1].dump() + " is no key"};
            event = InputEvent::KeyDown(key);
            break;
        }
        case EventName::Carries::Text:
            expect(2, "the text typed");
            if (!value[1].is_string()) throw Bad{"\"text\" takes the text typed, as a string"};
            event = InputEvent::TypedText(value[1].get<std::string>());
            break;
    }
    // A "touch-up" was built by TouchDown and a "mouse-up" by MouseMove; this line gives them
    // their real kind. It relies on the kinds of a group keeping their data in the same fields.
    event.Type = name->Type;
    return event;
}

// Size and seed are required. The other members may be missing and then leave the defaults of
// RecordedStart, which matches the recorder: it writes "start" and "fast-forward" only when they
// were used.
RecordedStart ReadStart(const Json& line) {
    RecordedStart start;
    auto [width, height] = Size(Member(line, "size"));
    start.Width = width;
    start.Height = height;
    const Json& seed = Member(line, "seed");
    // The parser stores a number without a minus sign as unsigned, so seeds above 2^63-1 pass by
    // the first test. The second takes a signed integer that is not negative.
    if (!seed.is_number_unsigned() && !(seed.is_number_integer() && seed.get<int64_t>() >= 0))
        throw Bad{"\"seed\" is not a whole number from 0 to 2^64-1"};
    start.Seed = seed.get<uint64_t>();
    if (auto at = line.find("start"); at != line.end() && !at->is_null()) {
        const auto index = [](const Json& number) {
            if (!number.is_number_integer() || number.get<int64_t>() < 0 ||
                number.get<int64_t>() > INT32_MAX)
                throw Bad{"\"start\" is not [CHAPTER, SECTION]"};
            return int32_t(number.get<int64_t>());
        };
        // Throws by way of a null, as in Size, to keep one message for a wrong shape and a wrong
        // number.
        if (!at->is_array() || at->size() != 2) index(Json());
        start.StartAt = {{index((*at)[0]), index((*at)[1])}};
    }
    if (auto fast = line.find("fast-forward"); fast != line.end()) {
        if (!fast->is_boolean()) throw Bad{"\"fast-forward\" is not true or false"};
        start.FastForward = fast->get<bool>();
    }
    if (auto store = line.find("store"); store != line.end()) {
        if (!store->is_object()) throw Bad{"\"store\" is not an object of keys and texts"};
        for (const auto& [key, value] : store->items()) {
            if (!value.is_string())
                throw Bad{"\"store\": the value of \"" + key + "\" is not a text"};
            start.Store.emplace_back(key, value.get<std::string>());
        }
    }
    return start;
}

// Both clocks are required in each frame. "size" and "input" are left out by the recorder when
// nothing changed or nothing was fed, so a missing one means just that and is no error.
RecordedFrame ReadFrame(const Json& line) {
    RecordedFrame frame;
    frame.Delta.Unscaled = Seconds(Member(line, "dt"), "dt");
    frame.Delta.Real = Seconds(Member(line, "real"), "real");
    if (auto size = line.find("size"); size != line.end()) frame.Size = Size(*size);
    if (auto input = line.find("input"); input != line.end()) {
        if (!input->is_array()) throw Bad{"\"input\" is not a list of input events"};
        for (const Json& event : *input)
            frame.Events.push_back(ReadEvent(event));
    }
    return frame;
}

}  // namespace

std::optional<SessionRecording> SessionRecording::Load(const std::filesystem::path& file,
                                                       std::string& error) {
    std::error_code problem;
    // With an error code the test answers false instead of throwing, so a missing path and a
    // directory both end here.
    if (!std::filesystem::is_regular_file(file, problem)) {
        error = file.string() + " is not a recording: not a regular file";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that could not be opened has failed without reaching its end. An empty file passes,
    // and Parse reports it as empty.
    if (!in && !in.eof()) {
        error = file.string() + " cannot be read (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    return Parse(text.str(), file.string(), error);
}

std::optional<SessionRecording> SessionRecording::Parse(std::string_view text,
                                                        std::string_view name, std::string& error) {
    SessionRecording recording;
    const std::string file(name);
    size_t lineNumber = 0;
    bool ended = false;
    for (size_t at = 0; at < text.size();) {
        // Without a newline the line runs to the end of the text, and setting at past the size
        // ends the loop. In "a\nb" the second line starts at 2, stop becomes 3 and at 4. Such a
        // last line is still kept if it parses as a whole; only a broken one is dropped.
        size_t stop = text.find('\n', at);
        const bool cutOff = stop == std::string_view::npos;
        if (cutOff) stop = text.size();
        std::string_view lineText = text.substr(at, stop - at);
        at = stop + 1;
        ++lineNumber;
        const std::string where = file + ":" + std::to_string(lineNumber) + ": ";

        // The last argument turns exceptions off: text that does not parse gives a discarded
        // value, which is not an object and so fails the checks below.
        Json line = Json::parse(lineText, nullptr, false);
        if (lineNumber == 1) {
            // What the file is, before anything else is read from it.
            auto format = line.is_object() ? line.find("recording") : line.end();
            if (!line.is_object() || format == line.end() || *format != "novels") {
                error = file +
                        " is not a recording of novels: its first line should be "
                        "{\"recording\": \"novels\", \"version\": " +
                        std::to_string(Version) + ", ...}";
                return std::nullopt;
            }
            auto version = line.find("version");
            // Decided before ReadStart runs, so that a recording of another version is refused for
            // its version and not for some member that differs.
            if (version == line.end() || !version->is_number_integer() ||
                version->get<int64_t>() != Version) {
                error = file + " is a recording of version " +
                        (version == line.end() ? std::string("(none)") : version->dump()) +
                        "; this novels replays version " + std::to_string(Version);
                return std::nullopt;
            }
            try {
                recording.Start = ReadStart(line);
            } catch (const Bad& bad) {
                error = where + bad.Problem;
                return std::nullopt;
            }
            continue;
        }
        // A last line cut off in its middle: the recording process ended while writing it.
        if (cutOff && line.is_discarded()) break;
        // Blank lines are skipped after being counted, so error messages keep the file's own line
        // numbers. As this comes before the test of ended, blank lines may also follow the end
        // line.
        if (lineText.empty()) continue;
        if (ended) {
            error = where + "a line after the end line";
            return std::nullopt;
        }
        if (!line.is_object()) {
            error = where + "not a JSON object";
            return std::nullopt;
        }
        try {
            if (auto end = line.find("end"); end != line.end()) {
                // The count shows up frame lines lost or added: after three frames only {"end":3}
                // is accepted.
                if (!end->is_number_integer() ||
                    end->get<int64_t>() != int64_t(recording.Frames.size()))
                    throw Bad{"the end line counts " + end->dump() + " frames, the file holds " +
                              std::to_string(recording.Frames.size())};
                ended = true;
                // Reading goes on after the end line, so that anything further is found and
                // refused.
                continue;
            }
            recording.Frames.push_back(ReadFrame(line));
        } catch (const Bad& bad) {
            error = where + bad.Problem;
            return std::nullopt;
        }
    }
    // Empty text never enters the loop, so none of the checks on the first line have run.
    if (lineNumber == 0) {
        error = file + " is not a recording of novels: it is empty";
        return std::nullopt;
    }
    recording.Ended = ended;
    return recording;
}

// The start line is written before the hooks go in, so it comes ahead of any frame. _size begins
// as the size in that line, and the first frame names a size only if the screen differs from it by
// then.
SessionRecorder::SessionRecorder(stage::Platform& platform, std::unique_ptr<std::ostream> out,
                                 std::string name, RecordedStart start)
    : _renderer(platform.GetRenderer()),
      _out(std::move(out)),
      _name(std::move(name)),
      _size{start.Width, start.Height} {
    Json first = {{"recording", "novels"},
                  {"version", SessionRecording::Version},
                  {"size", {start.Width, start.Height}},
                  {"seed", start.Seed}};
    if (start.StartAt) first["start"] = {start.StartAt->first, start.StartAt->second};
    if (start.FastForward) first["fast-forward"] = true;
    Json store = Json::object();
    for (const auto& [key, value] : start.Store)
        store[key] = value;
    first["store"] = std::move(store);
    WriteLine(first.dump());

    // The measured delta is handed back unchanged: recording notes the clock without altering how
    // the session runs. The copy waits in _delta until the Input phase writes it.
    platform.GetApp().SetFrameClock([this](stage::FrameDelta measured) {
        _delta = measured;
        return measured;
    });
    platform.GetInput().SetFeedObserver(
        [this](const InputEvent& event) { _events.push_back(event); });
}

void SessionRecorder::OnPhase(stage::FramePhase phase) {
    // Nothing may follow the end line, since Parse refuses a recording where something does;
    // frames that still run after Finish are therefore not written.
    if (phase != stage::FramePhase::Input || _finished) return;
    Json line = {{"dt", _delta.Unscaled}, {"real", _delta.Real}};
    const stage::Vec2 screen = _renderer.ScreenSize();
    const std::pair<int, int> size{int(screen.x), int(screen.y)};
    // Compared with the last size written, so a change from 1920x1080 to 1280x720 appears in one
    // line and not in those after it.
    if (size != _size) {
        _size = size;
        line["size"] = {size.first, size.second};
    }
    if (!_events.empty()) {
        Json input = Json::array();
        for (const InputEvent& event : _events)
            input.push_back(EventJson(event));
        line["input"] = std::move(input);
        // Emptied once written, so that what is fed later in this frame gathers for the next line
        // and no event is written twice.
        _events.clear();
    }
    WriteLine(line.dump());
    ++_frames;
}

void SessionRecorder::Finish() {
    if (_finished) return;
    // _frames goes up once per frame line, which is what Parse compares this number with. A second
    // call returns above, so there is one end line at most.
    WriteLine(Json{{"end", _frames}}.dump());
    _finished = true;
}

void SessionRecorder::WriteLine(const std::string& line) {
    if (_writeFailed) return;
    *_out << line << '\n';
    // Flushing brings a failed write to light at this line instead of at some later one. After a
    // failure the flag stops all further output, so the error is logged once and no later line
    // lands behind a gap.
    _out->flush();
    if (*_out) return;
    _writeFailed = true;
    stage::Log::Error(stage::Str("cannot write ", _name, " (", std::strerror(errno),
                                 "): the rest of the session is not recorded"));
}

// The input half of the replay. It shares ownership of the replay but counts frames for itself,
// apart from the clock's _clockFrame, and refers to the renderer, which must outlive it.
class SessionReplay::Source : public stage::InputSource {
public:
    Source(std::shared_ptr<SessionReplay> replay, stage::Renderer& renderer)
        : _replay(std::move(replay)), _renderer(renderer) {}

    void Poll(stage::Input& input, stage::Scene&) override {
        const std::vector<RecordedFrame>& frames = _replay->Recording().Frames;
        if (_frame >= frames.size()) return;
        const RecordedFrame& frame = frames[_frame++];
        // The window took its new size while its events were pumped, before the frame's input.
        if (frame.Size) {
            // The renderer is resized first because the input layer takes its size from it, and
            // both come before the events, whose positions belong to the new size.
            _renderer.Resize(frame.Size->first, frame.Size->second);
            input.SetScreenSize(_renderer.ScreenSize());
        }
        for (const InputEvent& event : frame.Events)
            input.Feed(event);
    }

private:
    std::shared_ptr<SessionReplay> _replay;
    stage::Renderer& _renderer;
    size_t _frame = 0;
};

// The clock holds a share of the replay and so keeps it alive. Each call uses up one recorded
// delta: with three frames, calls one to three return recorded deltas and the fourth the measured
// one. A call outside a frame would shift every later delta against its input.
void SessionReplay::DriveClock(const std::shared_ptr<SessionReplay>& replay, stage::App& app) {
    app.SetFrameClock([replay](stage::FrameDelta measured) {
        const std::vector<RecordedFrame>& frames = replay->Recording().Frames;
        if (replay->_clockFrame >= frames.size()) return measured;
        return frames[replay->_clockFrame++].Delta;
    });
}

std::unique_ptr<stage::InputSource> SessionReplay::MakeInput(
    const std::shared_ptr<SessionReplay>& replay, stage::Renderer& renderer) {
    return std::make_unique<Source>(replay, renderer);
}

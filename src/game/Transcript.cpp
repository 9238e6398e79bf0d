/*
 * Turns story events into JSON lines on a stream and into calls to registered observers. The
 * static reporting functions look up the current scene's transcript, lay out an event's fields as
 * text and pass them to Write, the one place where a line is put together, written and handed on.
 * Timeline events can also arrive through callbacks set on the scene's timeline system, which find
 * the transcript through the player's scene instead. Field keys and values travel as views, so the
 * text behind them has to stay alive until Write returns. After the first stream failure writing
 * stops for good, while observers go on being called.
 */
#include "game/Transcript.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/data/Record.h"
#include "engine/timeline/TimelinePlayer.h"
#include "game/SaveConfig.h"
#include "menu/StoryHistory.h"
#include "story/INovelsSet.h"

namespace {

// Appends text as a JSON string. Quotes, backslashes and control bytes are escaped, and other
// bytes go through unchanged, so UTF-8 text stays as it is and the encoding of the input is not
// checked.
void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // The cast matters where char is signed: a byte of a multi-byte UTF-8 character
                // would be negative there, compare below 0x20 and be escaped as if it were a
                // control byte.
                if (static_cast<unsigned char>(c) < 0x20) {
                    static constexpr char kHex[] = "0123456789abcdef";
                    out += "\\u00";
                    out += kHex[(c >> 4) & 0xf];
                    out += kHex[c & 0xf];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// A number as the line writes it and observers read it.
struct NumberText {
    // Large enough for each form written below: an int64_t takes at most 20 characters, a fixed
    // time under 1e12 at most 18 with its sign, and the exponent form fewer still. That is why the
    // error code of to_chars is not looked at. A longer format would need this checked again.
    std::array<char, 32> Buffer{};
    size_t Length = 0;
    // The view points into this object, so the NumberText must be a named local that outlives the
    // Write call using it; a view of a temporary is good only within the same full expression.
    std::string_view View() const { return {Buffer.data(), Length}; }
};

NumberText Integer(int64_t value) {
    NumberText text;
    auto result = std::to_chars(text.Buffer.data(), text.Buffer.data() + text.Buffer.size(), value);
    text.Length = size_t(result.ptr - text.Buffer.data());
    return text;
}

// Milliseconds are as fine as a frame can tell apart; a fixed form keeps runs comparable. A
// time too large for that form to stay short (about 30 000 years) is written in exponent form,
// and one that is not a number at all as null, so that the line stays valid JSON.
NumberText Seconds(double value) {
    NumberText text;
    if (!std::isfinite(value)) {
        constexpr std::string_view kNull = "null";
        // copy returns the number of characters copied, here 4, and adds no terminator; View goes
        // by Length, so none is needed.
        text.Length = kNull.copy(text.Buffer.data(), text.Buffer.size());
        return text;
    }
    char* const first = text.Buffer.data();
    char* const last = first + text.Buffer.size();
    // With three decimals 0.2 becomes 0.200. From 1e12 on, in either sign, the exponent form
    // applies, so 1e12 itself becomes 1.000000e+12.
    auto result = std::abs(value) < 1e12
                      ? std::to_chars(first, last, value, std::chars_format::fixed, 3)
                      : std::to_chars(first, last, value, std::chars_format::scientific, 6);
    text.Length = size_t(result.ptr - first);
    return text;
}

}  // namespace

// A linear search that returns the first field with this key. The pointer leads into the event's
// span, whose storage belongs to the reporting call, so an observer must copy what it wants to
// keep after it returns.
const Transcript::Field* Transcript::Event::Find(std::string_view key) const {
    for (const Field& field : Fields)
        if (field.Key == key) return &field;
    return nullptr;
}

Transcript::Transcript(stage::Scene& scene, std::unique_ptr<std::ostream> out, std::string name)
    : _scene(scene), _out(std::move(out)), _name(std::move(name)) {
    _line.reserve(256);
    WatchTimelines();
}

void Transcript::WatchTimelines() {
    // The callbacks find the transcript through the player's scene rather than keep `this`:
    // players that stop while the scene is torn down report to whatever is still there.
    stage::TimelineSystem::Observer& watch = stage::TimelineSystem::Of(_scene).Watch;
    // The event goes straight to the transcript of the player's own scene. The static Timeline
    // would look up the current scene, which need not be the one the player belongs to.
    watch.StateChanged = [](const stage::TimelinePlayer& player, stage::TimelineState state,
                            double time) {
        Transcript* transcript = Of(player.GetScene());
        if (!transcript) return;
        switch (state) {
            case stage::TimelineState::Playing:
                return transcript->WriteTimeline(TimelineState::Played, time);
            case stage::TimelineState::Paused:
                return transcript->WriteTimeline(TimelineState::Paused, time);
            case stage::TimelineState::Stopped:
                return transcript->WriteTimeline(TimelineState::Stopped, time);
        }
    };
    watch.Signal = [](const stage::TimelinePlayer& player, const std::string& signal) {
        if (Transcript* transcript = Of(player.GetScene())) transcript->WriteSignal(signal);
    };
}

// Lines still buffered since the last flush are pushed out here, while the stream and the name
// used in an error message still exist.
Transcript::~Transcript() {
    Flush();
}

Transcript* Transcript::Of(stage::Scene& scene) {
    return scene.GetSystem<Transcript>();
}

Transcript* Transcript::Current() {
    stage::Scene* scene = stage::Scene::Current();
    return scene ? Of(*scene) : nullptr;
}

std::unique_ptr<std::ostream> Transcript::OpenFile(const std::filesystem::path& file,
                                                   std::string& error) {
    std::error_code code;
    // The error code is dropped on purpose: if the folder could not be made, opening the file
    // fails next and that failure is what gets reported.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), code);
    // Cleared so that a value left by an earlier call is not given as the reason; if it is still 0
    // after a failed open, the message carries no reason.
    errno = 0;
    // Truncating discards an earlier transcript of the same name. Binary mode keeps each line
    // ending a single byte on all platforms.
    auto stream = std::make_unique<std::ofstream>(file, std::ios::binary | std::ios::trunc);
    if (!*stream) {
        error = "cannot write the transcript " + file.string();
        if (errno) error += std::string(" (") + std::strerror(errno) + ")";
        return nullptr;
    }
    return stream;
}

Transcript::ObserverId Transcript::AddObserver(Observer observer) {
    // Ids count up from 1 and are not reused, so removing with an outdated id cannot hit an
    // observer added later.
    ObserverId id = _nextObserverId++;
    _observers.push_back({id, std::move(observer)});
    return id;
}

void Transcript::RemoveObserver(ObserverId id) {
    // An id that is not in the list leaves it unchanged, so removing twice does no harm.
    std::erase_if(_observers, [id](const ObserverEntry& entry) { return entry.Id == id; });
}

void Transcript::Flush() {
    // A transcript without a stream has nothing to flush, and after a failure a further attempt
    // would log the same loss again.
    if (!_out || _writeFailed) return;
    errno = 0;
    _out->flush();
    CheckWritten();
}

void Transcript::CheckWritten() {
    if (*_out) return;
    // Said once, at once: the run goes on (observers still hear every event), and the program
    // fails it at the end. The lines after the first loss are not written, so what is on disk
    // is the run up to a point, not a run with holes.
    const int reason = errno;
    _writeFailed = true;
    stage::Log::Error(stage::Str("cannot write ", _name.empty() ? "the transcript" : _name, " (",
                                 reason ? std::strerror(reason) : "the stream failed",
                                 "): the rest of the run is not recorded"));
}

void Transcript::OnPhase(stage::FramePhase phase) {
    // Once per frame at most, so that a run killed from outside still leaves what it saw.
    if (phase == stage::FramePhase::Reclaim) Flush();
}

void Transcript::Write(std::string_view event, std::span<const WriteField> fields,
                       std::span<const Field> observed) {
    // Counts reported events, not written lines: it also rises with no stream, after a write
    // failure and with no observers.
    ++_eventCount;
    // Frame and time are read once, so the line and the observers get the same stamp.
    const int64_t frame = int64_t(_scene.GetTime().FrameCount());
    const double time = _scene.GetTime().UnscaledTimeExact();

    // The line is finished before any observer is called. An observer that reports an event of its
    // own can therefore reuse _line, and its line follows this one in the stream.
    if (_out) {
        _line.clear();
        _line += "{\"frame\":";
        _line += Integer(frame).View();
        _line += ",\"time\":";
        _line += Seconds(time).View();
        _line += ",\"event\":";
        AppendQuoted(_line, event);
        for (const WriteField& field : fields) {
            _line += ',';
            AppendQuoted(_line, field.Key);
            _line += ':';
            // Number and Raw values go in unescaped and unchecked, so the caller has to supply
            // valid JSON for them.
            if (field.Kind == WriteField::Form::Quoted)
                AppendQuoted(_line, field.Value);
            else
                _line += field.Value;
        }
        _line += "}\n";
        if (!_writeFailed) {
            errno = 0;
            _out->write(_line.data(), std::streamsize(_line.size()));
            CheckWritten();
        }
    }

    if (_observers.empty()) return;
    // Observers see the written fields unless the caller gave their own view.
    std::vector<Field> own;
    // Here observers get the plain value: a text containing a quote reaches them without the
    // backslash the line has. The vector is declared outside this block because the span points
    // into it until the last observer returns.
    if (observed.empty() && !fields.empty()) {
        own.reserve(fields.size());
        for (const WriteField& field : fields)
            own.push_back({field.Key, field.Value});
        observed = own;
    }
    Event seen{event, observed, frame, time};
    // A copy: an observer may add or remove observers (or quit the run) while it is called.
    std::vector<ObserverEntry> observers = _observers;
    for (const ObserverEntry& entry : observers)
        entry.Call(seen);
}

// --- What the game reports ----------------------------------------------------------------------

bool Transcript::Enabled() {
    return Current() != nullptr;
}

void Transcript::Title(TitleState state) {
    Transcript* transcript = Current();
    if (!transcript) return;
    const WriteField fields[] = {
        {"state", state == TitleState::Entered ? "entered" : "left"},
    };
    transcript->Write("title", fields);
}

void Transcript::Section(int32_t chapter, int32_t section) {
    Transcript* transcript = Current();
    if (!transcript) return;
    // Named locals keep the digits alive for the views in the array below.
    NumberText c = Integer(chapter), s = Integer(section);
    const WriteField fields[] = {
        {"chapter", c.View(), WriteField::Form::Number},
        {"section", s.View(), WriteField::Form::Number},
    };
    transcript->Write("section", fields);
}

void Transcript::Save(const SaveConfig& record) {
    Transcript* transcript = Current();
    if (!transcript) return;
    // The stream and the observers get different shapes: the line nests the whole record as raw
    // JSON, while observers get six flat fields. For chapter 3 an observer finds ChapterIndex with
    // the text 3, and no field called record.
    const std::string written = record.ToJson();
    const WriteField fields[] = {{"record", written, WriteField::Form::Raw}};
    NumberText chapter = Integer(record.ChapterIndex), section = Integer(record.SectionIndex),
               volume = Integer(record.BgmVolume), speed = Integer(record.CharSpeed),
               wait = Integer(record.ForceTextWait);
    const Field observed[] = {
        {"ChapterIndex", chapter.View()}, {"SectionIndex", section.View()},
        {"BgmVolume", volume.View()},     {"CharSpeed", speed.View()},
        {"ForceTextWait", wait.View()},   {"IsSkip", record.IsSkip ? "true" : "false"},
    };
    transcript->Write("save", fields, observed);
}

void Transcript::Line(LineKind kind, std::string_view text, std::string_view speaker) {
    Line(kind == LineKind::Dialog ? "dialog" : "black", text, speaker);
}

// A kind other than "black" enters the history as dialog, while the transcript writes the given
// word unchanged. The history call has to stay ahead of the early return.
void Transcript::Line(std::string_view kind, std::string_view text, std::string_view speaker) {
    // The history hears every line, whether or not a transcript is kept.
    StoryHistory::Record(kind == "black" ? StoryHistory::Kind::Black : StoryHistory::Kind::Dialog,
                         text, speaker);
    Transcript* transcript = Current();
    if (!transcript) return;
    const WriteField fields[] = {
        {"kind", kind},
        {"text", text},
        {"speaker", speaker},
    };
    transcript->Write("line", fields);
}

void Transcript::Command(std::string_view type) {
    Transcript* transcript = Current();
    if (!transcript) return;
    const WriteField fields[] = {{"type", type}};
    transcript->Write("command", fields);
}

void Transcript::Command(const INovelsSet& command) {
    // Only when someone listens: the name is looked up by the command's dynamic type.
    if (!Enabled()) return;
    const stage::ClassInfo* type = stage::Records::Dynamic(command).first;
    // Passing a string_view picks the overload above, which writes the event, so this does not
    // call itself.
    Command(type ? std::string_view(type->Name) : std::string_view("?"));
}

void Transcript::MiniGame(MiniGameState state) {
    Transcript* transcript = Current();
    if (!transcript) return;
    const WriteField fields[] = {
        {"state", state == MiniGameState::Started ? "started" : "ended"},
    };
    transcript->Write("minigame", fields);
}

void Transcript::Timeline(TimelineState state, double at) {
    if (Transcript* transcript = Current()) transcript->WriteTimeline(state, at);
}

void Transcript::Signal(std::string_view name) {
    if (Transcript* transcript = Current()) transcript->WriteSignal(name);
}

void Transcript::WriteTimeline(TimelineState state, double at) {
    const char* name = state == TimelineState::Played   ? "played"
                       : state == TimelineState::Paused ? "paused"
                                                        : "stopped";
    // Goes through the same formatting as the time stamp: 1.5 is written as 1.500, and a playhead
    // that is not finite as null.
    NumberText seconds = Seconds(at);
    const WriteField fields[] = {
        {"state", name},
        {"at", seconds.View(), WriteField::Form::Number},
    };
    Write("timeline", fields);
}

void Transcript::WriteSignal(std::string_view name) {
    const WriteField fields[] = {{"name", name}};
    Write("signal", fields);
}

void Transcript::Shot(std::string_view name) {
    Transcript* transcript = Current();
    if (!transcript) return;
    const WriteField fields[] = {{"name", name}};
    transcript->Write("shot", fields);
}

void Transcript::Frame(std::string_view name, std::string_view hash) {
    Transcript* transcript = Current();
    if (!transcript) return;
    // The hash stays in the default quoted form, because hexadecimal digits are not a valid JSON
    // number in general.
    const WriteField fields[] = {{"name", name}, {"hash", hash}};
    transcript->Write("frame", fields);
}

void Transcript::Warning(std::string_view message) {
    Transcript* transcript = Current();
    if (!transcript) return;
    const WriteField fields[] = {{"message", message}};
    transcript->Write("warning", fields);
}

void Transcript::Quit() {
    Transcript* transcript = Current();
    if (!transcript) return;
    // With no fields the line closes right after the event name, and observers get an empty field
    // list.
    transcript->Write("quit", {});
    // Flushed at once, so that the last event does not depend on another frame reaching its
    // Reclaim phase.
    transcript->Flush();
}

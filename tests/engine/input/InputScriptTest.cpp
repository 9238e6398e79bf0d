#include "engine/input/InputScript.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/TempFolder.h"

namespace stage {
namespace {

using Kind = ScriptAction::Kind;

TEST(InputScriptTest, ReadsEveryActionAndSkipsBlankLinesAndComments) {
    const char* text =
        "# a session\n"
        "\n"
        "0     tap 100 200\n"
        "0.5   down 10.5 20\n"
        "0.6   move 30 40   # drag\n"
        "0.7   up\r\n"
        "1     key Space\n"
        "1     hold A 0.25\n"
        "2     tap-object UIRoot/Canvas/Button Start\n"
        "2.5   shot title-01\n"
        "2.5   frame title\n"
        "3     quit\n";
    std::vector<InputScriptError> errors;
    InputScript script = InputScript::Parse(text, errors);
    ASSERT_TRUE(errors.empty()) << errors[0].Describe("s");

    auto actions = script.Actions();
    ASSERT_EQ(actions.size(), 10u);
    EXPECT_EQ(actions[0].Type, Kind::Tap);
    EXPECT_EQ(actions[0].Position, (Vec2{100, 200}));
    EXPECT_EQ(actions[0].Line, 3);
    EXPECT_EQ(actions[1].Type, Kind::Down);
    EXPECT_EQ(actions[1].Position, (Vec2{10.5f, 20}));
    EXPECT_EQ(actions[2].Type, Kind::Move);
    EXPECT_EQ(actions[3].Type, Kind::Up);
    EXPECT_DOUBLE_EQ(actions[3].Time, 0.7);
    EXPECT_EQ(actions[4].Type, Kind::Key);
    EXPECT_EQ(actions[4].KeyValue, Key::FromName("Space"));
    EXPECT_EQ(actions[5].Type, Kind::Hold);
    EXPECT_DOUBLE_EQ(actions[5].Seconds, 0.25);
    EXPECT_EQ(actions[6].Type, Kind::TapObject);
    EXPECT_EQ(actions[6].Argument, "UIRoot/Canvas/Button Start");
    EXPECT_EQ(actions[7].Type, Kind::Shot);
    EXPECT_EQ(actions[7].Argument, "title-01");
    EXPECT_EQ(actions[8].Type, Kind::Frame);
    EXPECT_EQ(actions[8].Argument, "title");
    EXPECT_EQ(actions[9].Type, Kind::Quit);
}

// Keys whose names hold spaces are quoted (and a plain name may be too); the wheel turns up or
// down by whole notches, where the pointer is or at a point given.
TEST(InputScriptTest, QuotedKeyNamesAndWheelLinesRead) {
    struct Case {
        const char* line;
        Kind type;
        const char* key;  // or null
        double seconds;
        int notches;
        bool pointerMoves;
        Vec2 position;
    };
    const Case cases[] = {
        {"1 key \"Left Ctrl\"", Kind::Key, "Left Ctrl", 0, 0, false, {}},
        {"1 key  \"Left Alt\"  # the menu's key", Kind::Key, "Left Alt", 0, 0, false, {}},
        {"1 hold \"Right Shift\" 0.5", Kind::Hold, "Right Shift", 0.5, 0, false, {}},
        {"1 key \"Space\"", Kind::Key, "Space", 0, 0, false, {}},
        {"1 key \"#\"", Kind::Key, "#", 0, 0, false, {}},  // not a comment inside quotes
        {"1 key Escape", Kind::Key, "Escape", 0, 0, false, {}},
        {"1 wheel up 3", Kind::Wheel, nullptr, 0, 3, false, {}},
        {"1 wheel down 1 960 540.5", Kind::Wheel, nullptr, 0, -1, true, {960, 540.5f}},
        {"1 wheel up 100", Kind::Wheel, nullptr, 0, 100, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<InputScriptError> errors;
        InputScript script = InputScript::Parse(c.line, errors);
        ASSERT_TRUE(errors.empty()) << errors[0].Describe("s");
        ASSERT_EQ(script.Actions().size(), 1u) << c.line;
        const ScriptAction& action = script.Actions()[0];
        EXPECT_EQ(action.Type, c.type) << c.line;
        if (c.key) {
            ASSERT_TRUE(Key::FromName(c.key)) << c.key;
            EXPECT_EQ(action.KeyValue, Key::FromName(c.key)) << c.line;
        }
        EXPECT_EQ(action.Seconds, c.seconds) << c.line;
        EXPECT_EQ(action.Notches, c.notches) << c.line;
        EXPECT_EQ(action.PointerMoves, c.pointerMoves) << c.line;
        EXPECT_EQ(action.Position, c.position) << c.line;
    }
}

// Each bad line is reported with its number and its text, and one bad line does not hide the
// next: the whole file is checked before the run starts.
TEST(InputScriptTest, EveryBadLineIsReportedWithItsNumberAndText) {
    struct Case {
        const char* line;
        const char* says;
    };
    const Case cases[] = {
        {"1 tapp 10 10", "unknown action 'tapp'"},
        {"x tap 10 10", "the time 'x'"},
        {"-1 tap 10 10", "the time '-1'"},
        {"1 tap 10", "expected 'tap X Y'"},
        {"1 tap 10 ten", "is not two numbers"},
        {"1 key", "expected 'key NAME'"},
        {"1 key Spacebar", "no key named 'Spacebar'"},
        {"1 hold A", "expected 'hold NAME SECONDS'"},
        {"1 hold A -2", "the hold time '-2'"},
        {"1 up", "'up' with no finger down"},
        {"1 move 3 4", "'move' with no finger down"},
        {"1 shot ../escape", "not a plain file name"},
        {"1 frame", "expected 'frame NAME'"},
        {"1 frame a b", "expected 'frame NAME'"},
        {"1 frame ../escape", "the frame name '../escape' is not a plain file name"},
        {"1 quit now", "expected 'quit'"},
        {"1 tap-object", "expected 'tap-object PATH'"},
        {"1", "expected TIME ACTION ARGS"},
        {"1 key Left Ctrl", "expected 'key NAME'"},  // a name with spaces is quoted
        {"1 key \"Left Ctrl", "the key name \"Left Ctrl has no closing quote"},
        {"1 key \"Left\"Ctrl", "expected a space after the quoted key name \"Left\""},
        {"1 key \"Left Kontrol\"", "no key named 'Left Kontrol'"},
        {"1 hold \"Left Alt\"", "expected 'hold NAME SECONDS'"},
        {"1 wheel up", "expected 'wheel up|down NOTCHES [X Y]'"},
        {"1 wheel up 1 5", "expected 'wheel up|down NOTCHES [X Y]'"},
        {"1 wheel sideways 1", "turns 'up' or 'down', not 'sideways'"},
        {"1 wheel up 0", "the notches '0' are not a whole number from 1 to 100"},
        {"1 wheel down 1.5", "the notches '1.5'"},
        {"1 wheel down 101", "the notches '101'"},
        {"1 wheel up 1 5 x", "the position '5 x' is not two numbers"},
    };
    for (const Case& c : cases) {
        std::string text = std::string("0 tap 1 1\n# comment\n") + c.line + "\n";
        std::vector<InputScriptError> errors;
        InputScript::Parse(text, errors);
        ASSERT_EQ(errors.size(), 1u) << c.line;
        EXPECT_EQ(errors[0].Line, 3) << c.line;
        EXPECT_EQ(errors[0].Text, c.line);
        std::string described = errors[0].Describe("play.txt");
        EXPECT_NE(described.find(c.says), std::string::npos) << described;
        EXPECT_NE(described.find("play.txt:3"), std::string::npos) << described;
        EXPECT_NE(described.find(c.line), std::string::npos) << described;
    }
}

TEST(InputScriptTest, OrderAndFingerStateAreCheckedAcrossLines) {
    std::vector<InputScriptError> errors;
    InputScript::Parse(
        "2 tap 1 1\n"
        "1 tap 1 1\n"  // earlier than the line before
        "3 down 1 1\n"
        "4 down 2 2\n"  // already down
        "5 bogus\n"
        "6 up\n",
        errors);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].Line, 2);
    EXPECT_NE(errors[0].Message.find("earlier"), std::string::npos);
    EXPECT_EQ(errors[1].Line, 4);
    EXPECT_EQ(errors[2].Line, 5);
}

// `after` lines: conditions with plain and quoted values, a time that may be left out, and the
// times after it counting again from 0 without being "earlier".
TEST(InputScriptTest, AfterLinesReadTheirConditionsAndRestartTheClock) {
    std::vector<InputScriptError> errors;
    InputScript script = InputScript::Parse(
        "1.5 tap 1 1\n"
        "after line kind=dialog text=\"Hello there, Mia.\" speaker=\n"
        "0.2 key Space\n"
        "3 after title\n"
        "0 quit\n",
        errors);
    ASSERT_TRUE(errors.empty()) << errors[0].Describe("s");
    auto actions = script.Actions();
    ASSERT_EQ(actions.size(), 5u);
    EXPECT_EQ(actions[1].Type, Kind::After);
    EXPECT_DOUBLE_EQ(actions[1].Time, 1.5);
    EXPECT_EQ(actions[1].Argument, "line");
    ASSERT_EQ(actions[1].Conditions.size(), 3u);
    EXPECT_EQ(actions[1].Conditions[0].Key, "kind");
    EXPECT_EQ(actions[1].Conditions[0].Value, "dialog");
    EXPECT_EQ(actions[1].Conditions[1].Value, "Hello there, Mia.");
    EXPECT_EQ(actions[1].Conditions[2].Key, "speaker");
    EXPECT_EQ(actions[1].Conditions[2].Value, "");
    EXPECT_DOUBLE_EQ(actions[2].Time, 0.2);
    EXPECT_TRUE(actions[3].Conditions.empty());
    EXPECT_DOUBLE_EQ(actions[4].Time, 0);

    struct Case {
        const char* Line;
        const char* Message;
    };
    const Case bad[] = {
        {"0 after\n", "expected 'after EVENT"},
        {"0 after line kind\n", "expected KEY=VALUE"},
        {"0 after line =dialog\n", "expected KEY=VALUE"},
        {"0 after line text=\"open\n", "no closing quote"},
        {"0 after line text=\"a\"b\n", "expected a space"},
    };
    for (const Case& c : bad) {
        std::vector<InputScriptError> found;
        InputScript::Parse(c.Line, found);
        ASSERT_EQ(found.size(), 1u) << c.Line;
        EXPECT_NE(found[0].Message.find(c.Message), std::string::npos)
            << c.Line << ": " << found[0].Message;
    }
}

// An `after` without a time waits from the very time of the line before it, however many digits
// that time has.
TEST(InputScriptTest, AnAfterWithoutATimeTakesThePreviousTimeExactly) {
    for (const char* time : {"1.0000005", "1234567.5", "0.30000000000000004", "1e-7"}) {
        std::vector<InputScriptError> errors;
        InputScript script =
            InputScript::Parse(std::string(time) + " tap 1 1\nafter title\n", errors);
        ASSERT_TRUE(errors.empty()) << errors[0].Describe("s");
        ASSERT_EQ(script.Actions().size(), 2u) << time;
        EXPECT_EQ(script.Actions()[1].Time, script.Actions()[0].Time) << time;
    }
}

// Text that is no script is refused with the line and column of the first bad byte, and the
// message never carries the bytes themselves (a terminal would act on an escape sequence).
TEST(InputScriptTest, BytesThatAreNotTextAreReportedWithoutBeingEchoed) {
    struct Case {
        std::string text;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {std::string("0 tap 1 1\n1 t") + '\0' + "ap 2 2\n", 2, "a zero byte at column 4"},
        {"0 tap 1 1\n1 key Sp\x1b[2Jace\n", 2, "the byte 0x1b at column 9"},
        {"0 tap 1 1\x7f\n", 1, "the byte 0x7f at column 10"},
        {"0 tap-object A\xff\n", 1, "the byte 0xff at column 15"},
        {"0 tap-object A\xe4\xbd\n", 1, "the byte 0xe4"},          // cut short
        {"0 tap-object A\xc0\x80\n", 1, "the byte 0xc0"},          // overlong
        {"0 tap-object A\xed\xa0\x80\n", 1, "the byte 0xed"},      // a surrogate
        {"0 tap-object A\xf4\x90\x80\x80\n", 1, "the byte 0xf4"},  // past U+10FFFF
        {"0 tap 1 1\n0 tap-object " + std::string(5000, 'A') + "\n", 2, "5013 bytes long"},
        {std::string(InputScript::MaxBytes + 1, '\n'), 0, "may be at most 4 MiB"},
    };
    for (const Case& c : cases) {
        std::vector<InputScriptError> errors;
        InputScript script = InputScript::Parse(c.text, errors);
        ASSERT_EQ(errors.size(), 1u) << c.says;
        EXPECT_EQ(errors[0].Line, c.line) << c.says;
        const std::string described = errors[0].Describe("play.txt");
        EXPECT_NE(described.find(c.says), std::string::npos) << described;
        for (char byte : described)
            EXPECT_TRUE(byte >= 0x20 && byte < 0x7f) << c.says << ": " << described;
        EXPECT_LT(described.size(), 200u) << c.says;
    }

    // UTF-8 text is welcome (in object paths and `after` values), a byte-order mark is skipped,
    // and a line at the limit is still a line.
    std::vector<InputScriptError> errors;
    InputScript script = InputScript::Parse(
        "\xef\xbb\xbf"
        "0 tap-object \xe6\xa0\x87\xe9\xa2\x98\n"
        "after line text=\"\xe2\x80\xa6 \xf0\x9f\x8c\x8a\"\n"
        "0 tap-object " +
            std::string(InputScript::MaxLineBytes - 13, 'A') + "\n",
        errors);
    ASSERT_TRUE(errors.empty()) << errors[0].Describe("s");
    ASSERT_EQ(script.Actions().size(), 3u);
    EXPECT_EQ(script.Actions()[0].Argument, "\xe6\xa0\x87\xe9\xa2\x98");
    EXPECT_EQ(script.Actions()[1].Conditions[0].Value, "\xe2\x80\xa6 \xf0\x9f\x8c\x8a");
}

// A file of garbage gives a bounded report: the check stops after MaxErrors, saying where.
TEST(InputScriptTest, TheErrorsOfOneFileAreBounded) {
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "x tap 1 1\n";
    std::vector<InputScriptError> errors;
    InputScript::Parse(text, errors);
    ASSERT_EQ(errors.size(), InputScript::MaxErrors + 1);
    EXPECT_EQ(
        errors.back().Describe("play.txt"),
        "play.txt: stopped after 100 errors, at line 100; the lines after it are not checked");
}

// Loading reads a regular file of bounded size, and refuses at once anything else: a device
// that never ends, a FIFO that nobody writes (which would block forever), a folder, a file
// larger than a script may be.
TEST(InputScriptTest, LoadingRefusesWhatIsNotABoundedRegularFile) {
    const testsupport::TempFolder scratch("stage-input-script");
    const std::filesystem::path& folder = scratch.Path();
    const std::filesystem::path fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path big = scratch.Write("big.txt", "0 quit\n");
    std::filesystem::resize_file(big, InputScript::MaxBytes + 1);  // sparse: nothing is written

    struct Case {
        std::filesystem::path file;
        const char* says;
    };
    const Case cases[] = {
        {"no/such/script.txt", "cannot read the input script (No such file or directory)"},
        {"/dev/zero", "is not a regular file"},
        {fifo, "is not a regular file"},
        {folder, "is not a regular file"},
        {big, "the script is 4194305 bytes; an input script may be at most 4 MiB"},
    };
    for (const Case& c : cases) {
        std::vector<InputScriptError> errors;
        InputScript script = InputScript::Load(c.file, errors);
        ASSERT_EQ(errors.size(), 1u) << c.file;
        EXPECT_TRUE(script.Empty());
        const std::string described = errors[0].Describe(c.file.string());
        EXPECT_NE(described.find(c.says), std::string::npos) << described;
    }

    std::filesystem::resize_file(big, 7);
    std::vector<InputScriptError> errors;
    EXPECT_EQ(InputScript::Load(big, errors).Actions().size(), 1u);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace stage

// The game in a real window on an X server of the test's own (Xvfb), closed from outside in each
// way an X client can: a close request (WM_DELETE_WINDOW, what a window manager's close button
// sends), destroying the window (XDestroyWindow, `xdotool windowclose`) and cutting the game's
// connection (XKillClient, `xkill`). Each ends the run with status 0 and no X error on stderr.
#include <gtest/gtest.h>

// Before Xlib, whose macros (Status, ...) would break the outcome of a run.
#include "tests/app/ProgramRun.h"
// After GoogleTest: Xlib's macros (None, Bool, ...) would break its headers.
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace {

using apptest::ReadFile;
using apptest::WaitProgram;

// An X server for the test alone: Xvfb picks a free display and writes its number, once it
// answers, to a pipe; the test reads it (no polling) and stops the server at the end.
class XServer {
public:
    explicit XServer(const std::filesystem::path& errorsFile) {
        int ends[2];
        if (pipe(ends) != 0) return;
        // -noreset: a server whose last client leaves resets, and the next case connecting
        // during the reset would find no server.
        _pid = apptest::StartProgram("Xvfb",
                                     {"-displayfd", std::to_string(ends[1]), "-screen", "0",
                                      "1280x720x24", "-nolisten", "tcp", "-noreset"},
                                     {}, errorsFile, std::nullopt);
        close(ends[1]);
        std::string number;
        char c;
        while (read(ends[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ends[0]);
        if (!number.empty()) Name = ":" + number;
    }
    ~XServer() {
        if (_pid <= 0) return;
        kill(_pid, SIGTERM);
        WaitProgram(_pid);
    }
    std::string Name;

private:
    pid_t _pid = -1;
};

// A window that another program made and dropped (SDL tries one out as it starts) fails the
// requests that name it; the test looks past such windows.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

bool IsTheGame(Display* display, Window window) {
    char* name = nullptr;
    const bool named = XFetchName(display, window, &name) && name;
    const bool game = named && std::string(name) == "novels";
    if (name) XFree(name);
    return game;
}

// The game's window ("novels"), once the X server has mapped it: waited for through the root
// window's structure events, not by polling; 0 when the game ends before it shows one (it could
// not start), which a wait for the window alone would never see.
Window WaitForMappedWindow(Display* display, pid_t game) {
    XSetErrorHandler(IgnoreErrors);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    Window found = 0;
    // A window mapped before the selection took effect is found by asking once.
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable && IsTheGame(display, children[i]))
                found = children[i];
        }
        if (children) XFree(children);
    }
    const int gameEnded = int(syscall(SYS_pidfd_open, game, 0));
    while (!found) {
        if (XPending(display) == 0) {
            pollfd waits[] = {{ConnectionNumber(display), POLLIN, 0}, {gameEnded, POLLIN, 0}};
            poll(waits, gameEnded >= 0 ? 2 : 1, -1);
            if (waits[1].revents & POLLIN) break;
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && event.xmap.event == root &&
            IsTheGame(display, event.xmap.window))
            found = event.xmap.window;
    }
    if (gameEnded >= 0) close(gameEnded);
    return found;
}

enum class CloseWay { Request, Destroy, KillClient };

void Close(Display* display, Window window, CloseWay way) {
    switch (way) {
        case CloseWay::Request: {
            XEvent event;
            std::memset(&event, 0, sizeof event);
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, window, False, NoEventMask, &event);
            break;
        }
        case CloseWay::Destroy:
            XDestroyWindow(display, window);
            break;
        case CloseWay::KillClient:
            XKillClient(display, window);
            break;
    }
    XSync(display, False);
}

TEST(WindowCloseTest, EveryWayOfClosingTheWindowEndsTheRunWithStatusZero) {
    testsupport::TempFolder folder("novels-window-close");
    XServer server(folder / "xvfb.txt");
    ASSERT_FALSE(server.Name.empty()) << "Xvfb did not start: " << ReadFile(folder / "xvfb.txt");

    struct Case {
        const char* what;
        CloseWay way;
    };
    const Case cases[] = {
        {"a close request", CloseWay::Request},
        {"another client destroying the window", CloseWay::Destroy},
        {"another client cutting the game's connection", CloseWay::KillClient},
    };
    for (const Case& c : cases) {
        Display* display = XOpenDisplay(server.Name.c_str());
        ASSERT_NE(display, nullptr) << server.Name;
        const std::filesystem::path errors = folder / "errors.txt";
        const pid_t game = apptest::StartProgram(
            NOVELS_EXECUTABLE, {"--save", (folder / "save.db").string(), "--size", "640x360"},
            {"DISPLAY=" + server.Name, "SDL_VIDEODRIVER=x11"}, errors, std::nullopt);
        ASSERT_GT(game, 0);
        const Window window = WaitForMappedWindow(display, game);
        if (!window) {
            XCloseDisplay(display);
            ADD_FAILURE() << c.what << ": the game ended before it showed a window (status "
                          << WaitProgram(game) << ")\n"
                          << ReadFile(errors);
            continue;
        }
        Close(display, window, c.way);
        XCloseDisplay(display);

        EXPECT_EQ(WaitProgram(game), 0) << c.what << "\n" << ReadFile(errors);
        const std::string said = ReadFile(errors);
        EXPECT_EQ(said.find("X Error"), std::string::npos) << c.what << "\n" << said;
        EXPECT_EQ(said.find("X connection"), std::string::npos) << c.what << "\n" << said;
    }
}

}  // namespace

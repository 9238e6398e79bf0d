// The game in a real window on an X server of the test's own (Xvfb), closed from outside in each
// way an X client can: a close request (WM_DELETE_WINDOW, what a window manager's close button
// sends), destroying the window (XDestroyWindow, `xdotool windowclose`) and cutting the game's
// connection (XKillClient, `xkill`). Each ends the run with status 0 and no X error on stderr.
#include <fcntl.h>
#include <gtest/gtest.h>
// After GoogleTest: Xlib's macros (None, Bool, ...) would break its headers.
#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

extern char** environ;

namespace {

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts `args` (found on PATH) with `variables` set over this environment, stdout dropped and
// stderr into `errorsFile`. Open descriptors without close-on-exec (a pipe's end) are inherited.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& variables,
            const std::filesystem::path& errorsFile) {
    // The test's own environment asks for SDL's offscreen driver: what is given here wins.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text = *entry;
        bool overridden = false;
        for (const std::string& variable : variables)
            overridden |= text.substr(0, text.find('=') + 1) ==
                          std::string_view(variable).substr(0, variable.find('=') + 1);
        if (!overridden) environment.emplace_back(text);
    }
    environment.insert(environment.end(), variables.begin(), variables.end());
    std::vector<char*> argv, envp;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errorsFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    return spawned == 0 ? child : -1;
}

int Wait(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// An X server for the test alone: Xvfb picks a free display and writes its number, once it
// answers, to a pipe; the test reads it (no polling) and stops the server at the end.
class XServer {
public:
    explicit XServer(const std::filesystem::path& errorsFile) {
        int ends[2];
        if (pipe(ends) != 0) return;
        _pid = Spawn({"Xvfb", "-displayfd", std::to_string(ends[1]), "-screen", "0", "1280x720x24",
                      "-nolisten", "tcp"},
                     {}, errorsFile);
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
        Wait(_pid);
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
// window's structure events, not by polling.
Window WaitForMappedWindow(Display* display) {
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
    while (!found) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && event.xmap.event == root &&
            IsTheGame(display, event.xmap.window))
            found = event.xmap.window;
    }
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
    ASSERT_FALSE(server.Name.empty()) << "Xvfb did not start: " << ReadAll(folder / "xvfb.txt");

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
        const pid_t game =
            Spawn({NOVELS_EXECUTABLE, "--save", (folder / "save.db").string(), "--size", "640x360"},
                  {"DISPLAY=" + server.Name, "SDL_VIDEODRIVER=x11"}, errors);
        ASSERT_GT(game, 0);
        const Window window = WaitForMappedWindow(display);
        Close(display, window, c.way);
        XCloseDisplay(display);

        EXPECT_EQ(Wait(game), 0) << c.what << "\n" << ReadAll(errors);
        const std::string said = ReadAll(errors);
        EXPECT_EQ(said.find("X Error"), std::string::npos) << c.what << "\n" << said;
        EXPECT_EQ(said.find("X connection"), std::string::npos) << c.what << "\n" << said;
    }
}

}  // namespace

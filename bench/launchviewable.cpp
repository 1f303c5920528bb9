// Times a program from its launch until its main window is viewable on the X server: the launcher listens to
// the root window for windows being mapped, then forks and executes the program, and stops the clock at the
// first MapNotify of a window that belongs to the child (by _NET_WM_PID) and is a top-level window of its own
// (no WM_TRANSIENT_FOR, not override-redirect: not a tool window, menu or tooltip). Without a window manager
// a mapped top-level window is viewable at once. Prints "viewable-ms <ms>", and "viewable-cpu-ms <ms>", the
// processor time the child's threads had used by then (the kernel's scheduler statistics, to the nanosecond),
// which a busy machine hardly moves; then ends the child.
//   usage: sorbek-launch-viewable [--timeout SECONDS] PROGRAM [ARGS...]   (DISPLAY names the server)
#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t atom(xcb_connection_t *c, const char *name) {
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The window's _NET_WM_PID, or -1.
long windowPid(xcb_connection_t *c, xcb_window_t w, xcb_atom_t pidAtom) {
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4)
        return -1;
    return long(*static_cast<const uint32_t *>(xcb_get_property_value(r.get())));
}

bool isTransient(xcb_connection_t *c, xcb_window_t w) {
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr));
    return r && r->type != XCB_ATOM_NONE && xcb_get_property_value_length(r.get()) > 0;
}

// Processor time of all the process's threads so far, from /proc/PID/task/*/schedstat (first field: ns on
// the processor); negative when it cannot be read.
double cpuMs(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(tasks.c_str()), closedir);
    if (!dir)
        return -1;
    double ns = 0;
    while (const dirent *entry = readdir(dir.get())) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        double onCpu = 0;
        if (stat >> onCpu)
            ns += onCpu;
    }
    return ns / 1e6;
}

void endChild(pid_t child) {
    kill(child, SIGTERM);
    for (int i = 0; i < 200; ++i) { // up to 2 s, then for good
        if (waitpid(child, nullptr, WNOHANG) == child)
            return;
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

} // namespace

int main(int argc, char *argv[]) {
    int first = 1;
    double timeoutMs = 60000;
    if (argc > 2 && std::strcmp(argv[1], "--timeout") == 0) {
        timeoutMs = std::atof(argv[2]) * 1000.0;
        first = 3;
    }
    if (first >= argc) {
        std::fputs("usage: sorbek-launch-viewable [--timeout SECONDS] PROGRAM [ARGS...]\n", stderr);
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fputs("sorbek-launch-viewable: cannot connect to the X server (DISPLAY)\n", stderr);
        return 2;
    }
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t *)> connection(c, xcb_disconnect);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Checked, so that the listening is in place before the child exists.
    if (Reply<xcb_generic_error_t> e(
            xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask)));
        e) {
        std::fputs("sorbek-launch-viewable: cannot watch the root window\n", stderr);
        return 2;
    }
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");

    const double started = nowMs();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        execvp(argv[first], argv + first);
        std::fprintf(stderr, "sorbek-launch-viewable: cannot run %s: %s\n", argv[first],
                     std::strerror(errno));
        _exit(127);
    }

    const int fd = xcb_get_file_descriptor(c);
    for (;;) {
        while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
                continue;
            const double at = nowMs();
            const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event.get());
            if (map->override_redirect || windowPid(c, map->window, pidAtom) != long(child) ||
                isTransient(c, map->window))
                continue;
            const double cpu = cpuMs(child);
            std::printf("viewable-ms %.2f\nviewable-cpu-ms %.2f\n", at - started, cpu);
            std::fflush(stdout);
            endChild(child);
            return 0;
        }
        if (xcb_connection_has_error(c)) {
            std::fputs("sorbek-launch-viewable: the X connection broke\n", stderr);
            endChild(child);
            return 1;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "sorbek-launch-viewable: %s ended before showing a window\n", argv[first]);
            return 1;
        }
        const double left = timeoutMs - (nowMs() - started);
        if (left <= 0) {
            std::fputs("sorbek-launch-viewable: no window in time\n", stderr);
            endChild(child);
            return 1;
        }
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, int(left < 50 ? left + 1 : 50)); // wakes to notice the child ending
    }
}

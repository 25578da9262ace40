// Starts a program and tells how long it took until its first top-level
// window was mapped (a child of the root, or the window manager's frame
// around it, holding a window of the program's _NET_WM_PID), and its
// resident memory a while later. Used by compare_startup.sh.
//   startup_probe SETTLE_MS program [arguments...]
// prints "<milliseconds to the map> <resident KiB>" and kills the program.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Waits for the server's reply. The 0 (only_if_exists) has the atom created if no client has named
// it yet, so it can be compared before the program starts.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// Tests the window itself, then goes down its tree at most depth levels, stopping at the first
// match. A window destroyed meanwhile yields no replies and counts as not owned.
bool ownedBy(xcb_connection_t* c, xcb_window_t w, xcb_atom_t pidAtom, pid_t pid, int depth)
{
    xcb_get_property_reply_t* p
        = xcb_get_property_reply(c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    // The length is in bytes: 4 is the one 32-bit value asked for, and a window without the
    // property gives 0.
    const bool mine = p && xcb_get_property_value_length(p) == 4
        && *static_cast<uint32_t*>(xcb_get_property_value(p)) == uint32_t(pid);
    std::free(p);
    if (mine || depth == 0)
        return mine;
    xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    bool found = false;
    if (t) {
        const xcb_window_t* kids = xcb_query_tree_children(t);
        for (int i = 0; i < xcb_query_tree_children_length(t) && !found; ++i)
            found = ownedBy(c, kids[i], pidAtom, pid, depth - 1);
    }
    std::free(t);
    return found;
}

// Gives -1 if the process is gone or its status has no VmRSS line, as once it has exited but is
// not yet reaped.
long residentKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SETTLE_MS program [arguments...]\n", argv[0]);
        return 2;
    }
    const int settleMs = std::atoi(argv[1]);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    // Added to whatever the window manager selects: map events of the
    // root's children.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    // Requests wait in a buffer until flushed; the selection is sent before the fork so that an
    // early map is not missed.
    xcb_flush(c);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        // Reached only if execvp fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    double ms = -1;
    pollfd fd { xcb_get_file_descriptor(c), POLLIN, 0 };
    while (ms < 0) {
        const auto waited = std::chrono::steady_clock::now() - start;
        // One limit of 20 s for the whole wait, not for each event: after 5000 ms, 15000 remain.
        const int left = 20000 - int(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count());
        if (left <= 0 || poll(&fd, 1, left) <= 0)
            break;
        // Empties the queue before the next poll, which sees only the socket: the replies ownedBy
        // waits for can bring in events that would not wake it.
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            // The mask drops the top bit, which marks events sent by another client.
            if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY && ms < 0) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
                // Taken before ownedBy, whose round trips would otherwise count as startup time.
                const auto at = std::chrono::steady_clock::now();
                if (ownedBy(c, map->window, pidAtom, pid, 3))
                    ms = std::chrono::duration<double, std::milli>(at - start).count();
            }
            std::free(e);
        }
        if (xcb_connection_has_error(c))
            break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    // Read while the program still runs; the kill and the reaping come after.
    const long rss = residentKib(pid);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    xcb_disconnect(c);
    if (ms < 0) {
        std::fprintf(stderr, "no window was mapped\n");
        return 1;
    }
    std::printf("%.1f %ld\n", ms, rss);
    return 0;
}

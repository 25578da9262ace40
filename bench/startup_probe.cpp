// Starts a program and tells how long it took until its first top-level
// window was mapped (a child of the root, or the window manager's frame
// around it, holding a window of the program's _NET_WM_PID), until the
// first frame on screen that shows what the window settles to (X DAMAGE on
// the root: each drawing into the window's area is grabbed as it is
// reported, and the first one whose pixels match the window a while later,
// but for a caret's column, counts), and its resident memory then. Used by
// compare_startup.sh.
//   startup_probe SETTLE_MS program [arguments...]
// prints "<ms to the map> <ms to the painted frame> <resident KiB>" and
// kills the program.
//
// A frame is timed by the server's own timestamp on its damage, counted
// from the start (to half a millisecond where the server keeps this
// machine's monotonic clock, else from the server's time of a property
// changed just before the fork). The time the probe reads the event would add its own round trips:
// finding the window behind a map takes several, and a server busy with
// the starting program answers them late, so a frame drawn soon after the
// map would seem milliseconds later than it was.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

// The window of the program's _NET_WM_PID: w or one below it, at most
// depth levels down (under a window manager's frame).
xcb_window_t ownedWindow(xcb_connection_t* c, xcb_window_t w, xcb_atom_t pidAtom, pid_t pid, int depth)
{
    xcb_get_property_reply_t* p
        = xcb_get_property_reply(c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    const bool mine = p && xcb_get_property_value_length(p) == 4
        && *static_cast<uint32_t*>(xcb_get_property_value(p)) == uint32_t(pid);
    std::free(p);
    if (mine)
        return w;
    xcb_window_t found = XCB_WINDOW_NONE;
    if (depth == 0)
        return found;
    xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (t) {
        const xcb_window_t* kids = xcb_query_tree_children(t);
        for (int i = 0; i < xcb_query_tree_children_length(t) && !found; ++i)
            found = ownedWindow(c, kids[i], pidAtom, pid, depth - 1);
    }
    std::free(t);
    return found;
}

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool meets(int ox, int oy, int ow, int oh) const { return ox < x + w && x < ox + ow && oy < y + h && y < oy + oh; }
};

// The window's place on the root.
Rect onRoot(xcb_connection_t* c, xcb_window_t root, xcb_window_t w)
{
    Rect r;
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    xcb_translate_coordinates_reply_t* t
        = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
    if (g && t)
        r = { t->dst_x, t->dst_y, g->width, g->height };
    std::free(g);
    std::free(t);
    return r;
}

std::vector<uint8_t> grab(xcb_connection_t* c, xcb_window_t root, const Rect& r)
{
    xcb_get_image_reply_t* img = xcb_get_image_reply(c,
        xcb_get_image(
            c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(r.x), int16_t(r.y), uint16_t(r.w), uint16_t(r.h), ~0u),
        nullptr);
    std::vector<uint8_t> pixels;
    if (img)
        pixels.assign(xcb_get_image_data(img), xcb_get_image_data(img) + xcb_get_image_data_length(img));
    std::free(img);
    return pixels;
}

// Pixels (of 4 bytes) that differ.
long differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size())
        return long(a.size() + b.size());
    long n = 0;
    for (size_t i = 0; i + 3 < a.size(); i += 4)
        n += std::memcmp(&a[i], &b[i], 4) != 0;
    return n;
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
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_damage_id);
    if (!ext || !ext->present) {
        std::fprintf(stderr, "the X server has no DAMAGE\n");
        return 1;
    }
    std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    const xcb_damage_damage_t damage = xcb_generate_id(c);
    xcb_damage_create(c, damage, root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    xcb_flush(c);

    // The server's time now: that of a change to a property of our own.
    const xcb_atom_t startAtom = atom(c, "_QUILLEX_PROBE_START");
    xcb_change_property(c, XCB_PROP_MODE_APPEND, root, startAtom, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
    xcb_timestamp_t serverStart = 0;
    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
        const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
        const bool ours = (e->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && p->atom == startAtom;
        if (ours)
            serverStart = p->time;
        std::free(e);
        if (ours)
            break;
    }
    const auto start = std::chrono::steady_clock::now();
    // An X server on this machine counts CLOCK_MONOTONIC (steady_clock's
    // clock) in whole milliseconds: a frame's time is then known to half a
    // millisecond from the start's exact time. Otherwise it is counted
    // from the server's time of the property change.
    const double startMono = std::chrono::duration<double, std::milli>(start.time_since_epoch()).count();
    const auto startWhole = xcb_timestamp_t(std::floor(startMono));
    const bool sameClock = std::abs(int32_t(startWhole - serverStart)) <= 2;
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    double ms = -1;
    // Frames drawn into the window's area, grabbed as they were reported.
    struct Frame {
        double ms;
        std::vector<uint8_t> pixels;
    };
    std::vector<Frame> frames;
    Rect area;
    xcb_window_t window = XCB_WINDOW_NONE;
    const uint8_t damageEvent = ext->first_event + XCB_DAMAGE_NOTIFY;
    pollfd fd { xcb_get_file_descriptor(c), POLLIN, 0 };
    const auto since
        = [&] { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(); };
    // Until the settled time after the map (20 s at most without one).
    for (;;) {
        const double limit = ms < 0 ? 20000 : ms + settleMs;
        const int left = int(limit - since());
        if (left <= 0)
            break;
        if (poll(&fd, 1, left) <= 0)
            continue;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const uint8_t type = e->response_type & 0x7F;
            if (type == XCB_MAP_NOTIFY && ms < 0) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
                const double at = since();
                window = ownedWindow(c, map->window, pidAtom, pid, 3);
                if (window != XCB_WINDOW_NONE) {
                    ms = at;
                    area = onRoot(c, root, window);
                }
            } else if (type == damageEvent && window != XCB_WINDOW_NONE) {
                const auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(e);
                const double at = sameClock
                    ? double(int32_t(d->timestamp - startWhole)) + 0.5 - (startMono - std::floor(startMono))
                    : double(xcb_timestamp_t(d->timestamp - serverStart));
                if (area.meets(d->area.x, d->area.y, d->area.width, d->area.height))
                    frames.push_back({ at, grab(c, root, area) });
            }
            std::free(e);
        }
        if (xcb_connection_has_error(c))
            break;
    }
    const long rss = residentKib(pid);
    double painted = -1;
    if (window != XCB_WINDOW_NONE) {
        area = onRoot(c, root, window);
        const std::vector<uint8_t> settled = grab(c, root, area);
        // A caret's column may blink: up to two pixels a row may differ.
        for (const Frame& f : frames) {
            if (differing(f.pixels, settled) <= 2L * area.h) {
                painted = f.ms;
                break;
            }
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    xcb_disconnect(c);
    if (ms < 0) {
        std::fprintf(stderr, "no window was mapped\n");
        return 1;
    }
    if (painted < 0) {
        std::fprintf(stderr, "no frame drawn matched the settled window\n");
        return 1;
    }
    std::printf("%.1f %.1f %ld\n", ms, painted, rss);
    return 0;
}

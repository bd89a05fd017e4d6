// A small X client for the end-to-end tests: finds the program's window and looks at it or acts
// on it the way a window manager or a user would.
//
//   e2e_xprobe wait-window PID TIMEOUT_MS   prints the id of PID's mapped top-level window
//   e2e_xprobe geometry WID                 prints "WIDTH HEIGHT"
//   e2e_xprobe min-size WID                 prints the minimum size the window asks for
//   e2e_xprobe viewable WID                 prints 1 when the window is mapped and viewable
//   e2e_xprobe unmap WID                    hides the window
//   e2e_xprobe focused WID                  prints 1 when WID (or a child) has the input focus
//   e2e_xprobe unfocus                      gives the input focus to the root window
//   e2e_xprobe title WID                    prints the window's title
//   e2e_xprobe close WID                    asks the window to close (WM_DELETE_WINDOW)
//   e2e_xprobe screenshot WID OUT.ppm       writes the window's pixels, prints the colour count
//   e2e_xprobe move WID X Y                 moves the pointer to X, Y inside the window
//   e2e_xprobe click WID X Y                moves the pointer there and clicks the left button
//
// The pointer and button are real input events (XTest): they reach the program through the X
// server exactly as a user's mouse does.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

Display* dpy = nullptr;

int ignore_errors(Display*, XErrorEvent*) { return 0; }

long window_pid(Window w) {
  Atom pid_atom = XInternAtom(dpy, "_NET_WM_PID", True);
  if (pid_atom == None) return -1;
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(dpy, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
      data != nullptr && n == 1) {
    pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data) XFree(data);
  return pid;
}

Window find_window(long pid) {
  Window root = DefaultRootWindow(dpy), parent, *children = nullptr;
  unsigned int n = 0;
  Window found = 0;
  if (!XQueryTree(dpy, root, &root, &parent, &children, &n)) return 0;
  for (unsigned int i = 0; i < n && !found; ++i) {
    XWindowAttributes a;
    if (window_pid(children[i]) == pid && XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable &&
        a.width > 1) {
      found = children[i];
    }
  }
  if (children) XFree(children);
  return found;
}

bool is_ancestor_or_self(Window ancestor, Window w) {
  while (w != 0 && w != PointerRoot) {
    if (w == ancestor) return true;
    Window root, parent, *children = nullptr;
    unsigned int n;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return false;
    if (children) XFree(children);
    if (w == root) return false;
    w = parent;
  }
  return false;
}

Window parse_id(const char* s) { return static_cast<Window>(std::strtoul(s, nullptr, 0)); }

// Moves the pointer to the point X, Y of window w (in the window's own coordinates).
bool move_pointer(Window w, const char* x, const char* y) {
  int root_x = 0, root_y = 0;
  Window child;
  if (!XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), std::atoi(x), std::atoi(y), &root_x, &root_y, &child)) {
    return false;
  }
  XTestFakeMotionEvent(dpy, DefaultScreen(dpy), root_x, root_y, CurrentTime);
  XSync(dpy, False);
  return true;
}

// Whether the X server takes fake input events; says so on standard error when it does not.
bool has_xtest() {
  int event_base, error_base, major, minor;
  if (XTestQueryExtension(dpy, &event_base, &error_base, &major, &minor)) return true;
  std::fprintf(stderr, "e2e_xprobe: the X server has no XTest\n");
  return false;
}

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// A box of the screen, in the root window's coordinates.
struct Box {
  int x, y, width, height;
  bool meets(const XRectangle& r) const {
    return r.x < x + width && x < r.x + r.width && r.y < y + height && y < r.y + r.height;
  }
};

// Handles every event already received; returns true when one of them reported a change of
// the pixels inside `box`.
bool drain_damage(int damage_event, const Box& box) {
  bool damaged = false;
  while (XPending(dpy) > 0) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.type == damage_event + XDamageNotify) {
      if (box.meets(reinterpret_cast<XDamageNotifyEvent*>(&ev)->area)) damaged = true;
    }
  }
  return damaged;
}

// Waits until a change inside `box` is reported or `until` passes; returns whether one came.
bool wait_damage(int damage_event, const Box& box, Clock::time_point until) {
  for (;;) {
    if (drain_damage(damage_event, box)) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left));
  }
}

int type_keys(Window w, long gap_ms, char** box_args, int count, char** names) {
  int damage_event, damage_error;
  if (!has_xtest()) return 1;
  if (!XDamageQueryExtension(dpy, &damage_event, &damage_error)) {
    std::fprintf(stderr, "e2e_xprobe: the X server has no DAMAGE\n");
    return 1;
  }
  std::vector<KeyCode> codes;
  for (int i = 0; i < count; ++i) {
    const KeySym sym = XStringToKeysym(names[i]);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
    if (code == 0) {
      std::fprintf(stderr, "e2e_xprobe: no key for \"%s\"\n", names[i]);
      return 2;
    }
    codes.push_back(code);
  }
  Box box{0, 0, std::atoi(box_args[2]), std::atoi(box_args[3])};
  Window child;
  if (!XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), std::atoi(box_args[0]), std::atoi(box_args[1]), &box.x,
                             &box.y, &child)) {
    return 1;
  }
  XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
  // Every rectangle drawn anywhere on the screen (the program draws into its window's children
  // as well); only those that meet the box count.
  const Damage damage = XDamageCreate(dpy, DefaultRootWindow(dpy), XDamageReportRawRectangles);
  XSync(dpy, False);
  drain_damage(damage_event, box);
  // The keys go out on their own schedule, one every gap, whatever the screen does; each key's
  // figure is the first change inside the box after its press (a frame already on its way when
  // the key went out counts for it too, which only matters when keys come faster than frames).
  const auto gap = std::chrono::milliseconds(gap_ms);
  const auto last_wait = std::chrono::seconds(1);
  std::vector<Clock::time_point> pressed;
  std::vector<double> times(codes.size(), -1.0);
  std::size_t unseen = 0;
  const auto start = Clock::now();
  for (;;) {
    while (pressed.size() < codes.size() && Clock::now() >= start + gap * static_cast<long>(pressed.size())) {
      pressed.push_back(Clock::now());
      XTestFakeKeyEvent(dpy, codes[pressed.size() - 1], True, CurrentTime);
      XTestFakeKeyEvent(dpy, codes[pressed.size() - 1], False, CurrentTime);
      XFlush(dpy);
    }
    const bool all_pressed = pressed.size() == codes.size();
    // After the last key: until it is seen (at most a second), and to the end of its gap.
    const auto until = !all_pressed              ? start + gap * static_cast<long>(pressed.size())
                       : unseen < pressed.size() ? pressed.back() + last_wait
                                                 : pressed.back() + gap;
    if (all_pressed && Clock::now() >= until) break;
    if (wait_damage(damage_event, box, until)) {
      const auto seen = Clock::now();
      for (; unseen < pressed.size(); ++unseen) times[unseen] = ms_between(pressed[unseen], seen);
    }
  }
  for (const double ms : times) std::printf("%.2f\n", ms);
  XDamageDestroy(dpy, damage);
  XSync(dpy, False);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) {
    std::fprintf(stderr, "e2e_xprobe: no display\n");
    return 2;
  }
  XSetErrorHandler(ignore_errors);
  const std::string cmd = argv[1];
  if (cmd == "wait-window" && argc == 4) {
    const long pid = std::strtol(argv[2], nullptr, 10);
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::atol(argv[3]));
    while (Clock::now() < deadline) {
      if (Window w = find_window(pid)) {
        std::printf("0x%lx\n", w);
        return 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 1;
  }
  if (cmd == "unfocus") {
    XSetInputFocus(dpy, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(dpy, False);
    return 0;
  }
  if (argc < 3) return 2;
  const Window w = parse_id(argv[2]);
  if (cmd == "geometry") {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a)) return 1;
    std::printf("%d %d\n", a.width, a.height);
  } else if (cmd == "min-size") {
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(dpy, w, &hints, &supplied) || !(hints.flags & PMinSize)) return 1;
    std::printf("%d %d\n", hints.min_width, hints.min_height);
  } else if (cmd == "viewable") {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a)) return 1;
    std::printf("%d\n", a.map_state == IsViewable ? 1 : 0);
  } else if (cmd == "unmap") {
    XUnmapWindow(dpy, w);
    XSync(dpy, False);
  } else if (cmd == "focused") {
    Window focus;
    int revert;
    XGetInputFocus(dpy, &focus, &revert);
    std::printf("%d\n", is_ancestor_or_self(w, focus) ? 1 : 0);
  } else if (cmd == "title") {
    // The UTF-8 title that GTK sets, else the plain one.
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    const Atom net_name = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    if (XGetWindowProperty(dpy, w, net_name, 0, 1024, False, utf8, &type, &format, &n, &after, &data) == Success &&
        data != nullptr && type == utf8) {
      std::printf("%.*s\n", static_cast<int>(n), reinterpret_cast<const char*>(data));
      XFree(data);
    } else {
      if (data) XFree(data);
      char* name = nullptr;
      if (!XFetchName(dpy, w, &name) || name == nullptr) return 1;
      std::printf("%s\n", name);
      XFree(name);
    }
  } else if (cmd == "close") {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &ev);
    XSync(dpy, False);
  } else if (cmd == "screenshot" && argc == 4) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a)) return 1;
    XImage* img = XGetImage(dpy, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (img == nullptr) return 1;
    std::ofstream out(argv[3], std::ios::binary);
    out << "P6\n" << a.width << " " << a.height << "\n255\n";
    std::set<unsigned long> colours;
    for (int y = 0; y < a.height; ++y) {
      for (int x = 0; x < a.width; ++x) {
        const unsigned long p = XGetPixel(img, x, y);
        colours.insert(p);
        const char rgb[3] = {static_cast<char>((p >> 16) & 0xff), static_cast<char>((p >> 8) & 0xff),
                             static_cast<char>(p & 0xff)};
        out.write(rgb, 3);
      }
    }
    XDestroyImage(img);
    std::printf("%zu\n", colours.size());
  } else if (cmd == "type" && argc >= 9) {
    if (const int status = type_keys(w, std::atol(argv[3]), argv + 4, argc - 8, argv + 8); status != 0) return status;
  } else if ((cmd == "move" || cmd == "click") && argc == 5) {
    if (!has_xtest()) return 1;
    if (!move_pointer(w, argv[3], argv[4])) return 1;
    if (cmd == "click") {
      XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
      XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
      XSync(dpy, False);
    }
  } else {
    return 2;
  }
  XCloseDisplay(dpy);
  return 0;
}

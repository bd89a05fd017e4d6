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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atol(argv[3]));
    while (std::chrono::steady_clock::now() < deadline) {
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
  } else if ((cmd == "move" || cmd == "click") && argc == 5) {
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(dpy, &event_base, &error_base, &major, &minor)) {
      std::fprintf(stderr, "e2e_xprobe: the X server has no XTest\n");
      return 1;
    }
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

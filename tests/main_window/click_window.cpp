// click_window CAPTION X Y [SECONDS]
//
// Waits (up to SECONDS, 20 by default) for a viewable window whose title
// (_NET_WM_NAME, else WM_NAME) is exactly CAPTION, then clicks the left mouse
// button at (X, Y) of its client area through the XTEST extension, as a user
// would. Exit status 0 after the click, 1 when no such window appeared, 2 on
// bad arguments or without a display or XTEST.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Title(Display* display, Window window) {
  static const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
  static const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  for (const auto& [property, type] : {std::pair{netWmName, utf8}, std::pair{Atom(XA_WM_NAME), Atom(AnyPropertyType)}}) {
    Atom actualType;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        data) {
      std::string title(reinterpret_cast<char*>(data), count);
      XFree(data);
      if (format == 8 && count > 0) return title;
    }
  }
  return {};
}

// Depth-first over the window tree.
Window Find(Display* display, Window window, const std::string& caption) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
      Title(display, window) == caption)
    return window;
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) found = Find(display, children[i], caption);
  if (children) XFree(children);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: click_window CAPTION X Y [SECONDS]\n");
    return 2;
  }
  const std::string caption = argv[1];
  const int x = std::atoi(argv[2]);
  const int y = std::atoi(argv[3]);
  const int seconds = argc > 4 ? std::atoi(argv[4]) : 20;

  Display* display = XOpenDisplay(nullptr);
  int event, error, major, minor;
  if (!display || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
    std::fprintf(stderr, "click_window: no X display with XTEST\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  Window window = 0;
  for (int tries = 0; tries < seconds * 10 && !window; ++tries) {
    window = Find(display, root, caption);
    if (!window) usleep(100 * 1000);
  }
  if (!window) {
    std::fprintf(stderr, "click_window: no window \"%s\"\n", caption.c_str());
    XCloseDisplay(display);
    return 1;
  }
  // Give the program a moment to finish showing the window before the click.
  usleep(500 * 1000);
  int rootX, rootY;
  Window child;
  XTranslateCoordinates(display, window, root, x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, 50);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}

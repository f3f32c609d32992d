// Before anything that takes the GL headers without their prototypes.
#include "openglkit/OpenGL.h"

#include "ViewControllers/Wall/WallWindowSurface.h"

#include <QGuiApplication>

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdlib>

#include <algorithm>
#include <vector>

namespace zelvo {

namespace {

Display* xDisplay(void* display) { return static_cast<Display*>(display); }

bool isSoftware(const std::string& renderer) {
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (renderer.find(name) != std::string::npos) return true;
  return false;
}

}  // namespace

namespace {

thread_local bool onRenderThread = false;
XIOErrorHandler guiHandler = nullptr;

// Xlib's handler of a lost connection, for every connection of the process. The default,
// and Qt's after its message, ends the process from whichever thread met the loss: from a
// render thread, that exit would run while the GUI thread runs on. There it only returns;
// the connection's exit handler (below) then leaves it dead, and the thread ends.
int connectionBroke(Display* display) {
  if (onRenderThread) return 0;
  return guiHandler ? guiHandler(display) : 0;
}

void installHandler() {
  static const bool installed = [] {
    guiHandler = XSetIOErrorHandler(connectionBroke);
    return true;
  }();
  (void)installed;
}

}  // namespace

void WallWindowSurface::markRenderThread() { onRenderThread = true; }

void WallWindowSurface::guardGuiConnection() {
  installHandler();
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->display()) return;
  // The GUI's own connection ends the process as before, but not from a render thread.
  XSetIOErrorExitHandler(
      x11->display(),
      [](Display* display, void*) {
        if (!onRenderThread) std::exit(1);
        // Xlib holds the connection for the exit it expects; without one, let it go.
        XUnlockDisplay(display);
      },
      nullptr);
}

void WallWindowSurface::connectionLost(void*, void* surface) {
  // Returning from here leaves the connection dead rather than ending the process: the
  // render thread sees the loss at its next call and ends; the GUI's own connection
  // decides what becomes of the application.
  static_cast<WallWindowSurface*>(surface)->lost_ = true;
}

std::unique_ptr<WallWindowSurface> WallWindowSurface::create(unsigned long window, std::string& error) {
  // The GL driver stays loaded for the process's life: closing a wall's connection would
  // otherwise unload it with the last display that holds it, to be loaded again by the
  // next wall (and a sanitizer's run cannot follow a library that goes). A connection of
  // its own holds it, never used after this.
  static Display* const keepsTheDriver = [] {
    Display* display = XOpenDisplay(nullptr);
    int count = 0;
    // Its configurations come from the driver: asking for them loads it.
    if (display)
      if (GLXFBConfig* configs = glXGetFBConfigs(display, DefaultScreen(display), &count)) XFree(configs);
    return display;
  }();
  (void)keepsTheDriver;
  installHandler();
  std::unique_ptr<WallWindowSurface> s(new WallWindowSurface);
  s->window_ = window;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    error = "no X display";
    return nullptr;
  }
  s->display_ = display;
  XSetIOErrorExitHandler(
      display,
      [](Display* d, void* data) {
        connectionLost(d, data);
        // Xlib holds the connection for the exit it expects; without one, let it go.
        XUnlockDisplay(d);
      },
      s.get());

  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) {
    error = "the view's window is not on the display";
    return nullptr;
  }
  // A resize shows black until a frame of the new size comes, never the old frame
  // stretched or left in a corner: the server clears the whole window at every resize.
  XSetWindowAttributes set{};
  set.background_pixel = BlackPixel(display, XScreenNumberOfScreen(attributes.screen));
  set.bit_gravity = ForgetGravity;
  XChangeWindowAttributes(display, window, CWBackPixel | CWBitGravity, &set);
  XSync(display, False);

  // GLX, as Qt's own windows on X use it: a software driver then puts each frame into the
  // server through shared memory, one copy, where EGL on X writes it down the socket.
  const int configAttributes[] = {GLX_DRAWABLE_TYPE,
                                  GLX_WINDOW_BIT,
                                  GLX_RENDER_TYPE,
                                  GLX_RGBA_BIT,
                                  GLX_DOUBLEBUFFER,
                                  True,
                                  GLX_RED_SIZE,
                                  8,
                                  GLX_GREEN_SIZE,
                                  8,
                                  GLX_BLUE_SIZE,
                                  8,
                                  None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, XScreenNumberOfScreen(attributes.screen), configAttributes, &count);
  // The configuration of the window's own visual: any other may not draw into it.
  GLXFBConfig config = nullptr;
  for (int i = 0; configs && i < count && !config; ++i) {
    int visual = 0;
    if (glXGetFBConfigAttrib(display, configs[i], GLX_VISUAL_ID, &visual) == Success &&
        static_cast<VisualID>(visual) == XVisualIDFromVisual(attributes.visual))
      config = configs[i];
  }
  if (configs) XFree(configs);
  if (!config) {
    error = "no GLX configuration for the window's visual";
    return nullptr;
  }
  s->config_ = config;
  // A legacy context: Mesa then gives its highest compatibility profile.
  GLXContext context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
  if (!context) {
    error = "no GLX context";
    return nullptr;
  }
  s->context_ = context;
  const GLXWindow surface = glXCreateWindow(display, config, window, nullptr);
  if (!surface) {
    error = "no GLX surface on the view's window";
    return nullptr;
  }
  s->surface_ = surface;
  if (!s->makeCurrent()) {
    error = "the GLX context does not draw into the view's window";
    return nullptr;
  }
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  s->renderer_ = renderer ? renderer : "";
  s->software_ = isSoftware(s->renderer_);
  // Software GL under a virtual X server has no refresh to wait for: its swap is a copy
  // into the server, and the render thread keeps its own beat. A GPU's swap waits for
  // the display's refresh and paces the thread.
  s->setSwapInterval(s->software_ ? 0 : 1);
  s->doneCurrent();
  return s;
}

WallWindowSurface::~WallWindowSurface() {
  Display* display = xDisplay(display_);
  // A lost connection is left as it is: closing it would write to a server that is gone.
  if (!display || lost_) return;
  glXMakeContextCurrent(display, None, None, nullptr);
  if (surface_) glXDestroyWindow(display, surface_);
  if (context_) glXDestroyContext(display, static_cast<GLXContext>(context_));
  XCloseDisplay(display);
}

bool WallWindowSurface::makeCurrent() {
  if (lost_) return false;
  return glXMakeContextCurrent(xDisplay(display_), surface_, surface_, static_cast<GLXContext>(context_)) == True &&
         !lost_;
}

void WallWindowSurface::doneCurrent() {
  if (lost_) return;
  glXMakeContextCurrent(xDisplay(display_), None, None, nullptr);
}

void WallWindowSurface::setSwapInterval(int interval) {
  if (lost_) return;
  using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
  using SwapIntervalMesa = int (*)(unsigned);
  if (auto ext = reinterpret_cast<SwapIntervalExt>(
          glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")))) {
    ext(xDisplay(display_), surface_, interval);
    swapInterval_ = interval;
  } else if (auto mesa = reinterpret_cast<SwapIntervalMesa>(
                 glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")))) {
    if (mesa(static_cast<unsigned>(interval)) == 0) swapInterval_ = interval;
  }
}

bool WallWindowSurface::swap() {
  if (lost_) return false;
  glXSwapBuffers(xDisplay(display_), surface_);
  // One round trip: the server has put the frame into the window before the frame
  // counts as shown, and a server that falls behind holds the next frame back.
  if (!lost_) XSync(xDisplay(display_), False);
  return !lost_;
}

bool WallWindowSurface::size(int& width, int& height) {
  if (lost_) return false;
  Window root = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  if (!XGetGeometry(xDisplay(display_), window_, &root, &x, &y, &w, &h, &border, &depth) || lost_) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

}  // namespace zelvo

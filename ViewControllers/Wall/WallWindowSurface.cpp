// Before anything that takes the GL headers without their prototypes.
#include "openglkit/OpenGL.h"

#include "ViewControllers/Wall/WallWindowSurface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xlib.h>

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

void WallWindowSurface::connectionLost(void*, void* surface) {
  // Returning from here leaves the connection dead rather than ending the process: the
  // render thread sees the loss at its next call and ends; the GUI's own connection
  // decides what becomes of the application.
  static_cast<WallWindowSurface*>(surface)->lost_ = true;
}

std::unique_ptr<WallWindowSurface> WallWindowSurface::create(unsigned long window, std::string& error) {
  std::unique_ptr<WallWindowSurface> s(new WallWindowSurface);
  s->window_ = window;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    error = "no X display";
    return nullptr;
  }
  s->display_ = display;
  XSetIOErrorExitHandler(
      display, [](Display* d, void* data) { connectionLost(d, data); }, s.get());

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

  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay egl = getPlatformDisplay ? getPlatformDisplay(EGL_PLATFORM_X11_KHR, display, nullptr) : EGL_NO_DISPLAY;
  if (egl == EGL_NO_DISPLAY || !eglInitialize(egl, nullptr, nullptr)) {
    error = "no EGL on the X display";
    return nullptr;
  }
  s->egl_ = egl;
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error = "desktop OpenGL is not available through EGL";
    return nullptr;
  }
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                     EGL_WINDOW_BIT,
                                     EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_BIT,
                                     EGL_RED_SIZE,
                                     8,
                                     EGL_GREEN_SIZE,
                                     8,
                                     EGL_BLUE_SIZE,
                                     8,
                                     EGL_NONE};
  EGLint count = 0;
  eglChooseConfig(egl, configAttributes, nullptr, 0, &count);
  std::vector<EGLConfig> configs(static_cast<size_t>(std::max(count, 0)));
  if (count < 1 || !eglChooseConfig(egl, configAttributes, configs.data(), count, &count) || count < 1) {
    error = "no RGB8 window configuration";
    return nullptr;
  }
  // The configuration of the window's own visual: any other may not draw into it.
  EGLConfig config = nullptr;
  for (EGLint i = 0; i < count && !config; ++i) {
    EGLint visual = 0;
    if (eglGetConfigAttrib(egl, configs[static_cast<size_t>(i)], EGL_NATIVE_VISUAL_ID, &visual) &&
        static_cast<VisualID>(visual) == XVisualIDFromVisual(attributes.visual))
      config = configs[static_cast<size_t>(i)];
  }
  if (!config) {
    error = "no EGL configuration for the window's visual";
    return nullptr;
  }
  s->config_ = config;
  EGLSurface surface = eglCreateWindowSurface(egl, config, static_cast<EGLNativeWindowType>(window), nullptr);
  if (surface == EGL_NO_SURFACE) {
    error = "no EGL surface on the view's window";
    return nullptr;
  }
  s->surface_ = surface;
  // No attributes: Mesa then gives its highest compatibility profile.
  EGLContext context = eglCreateContext(egl, config, EGL_NO_CONTEXT, nullptr);
  if (context == EGL_NO_CONTEXT) {
    error = "no EGL context";
    return nullptr;
  }
  s->context_ = context;
  if (!s->makeCurrent()) {
    error = "the EGL context does not draw into the view's window";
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
  auto* egl = static_cast<EGLDisplay>(egl_);
  if (egl && !lost_) {
    eglMakeCurrent(egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_) eglDestroyContext(egl, static_cast<EGLContext>(context_));
    if (surface_) eglDestroySurface(egl, static_cast<EGLSurface>(surface_));
    eglTerminate(egl);
  }
  // A lost connection is left as it is: closing it would write to a server that is gone.
  if (display_ && !lost_) XCloseDisplay(xDisplay(display_));
}

bool WallWindowSurface::makeCurrent() {
  if (lost_) return false;
  return eglMakeCurrent(static_cast<EGLDisplay>(egl_), static_cast<EGLSurface>(surface_),
                        static_cast<EGLSurface>(surface_), static_cast<EGLContext>(context_)) == EGL_TRUE;
}

void WallWindowSurface::doneCurrent() {
  if (lost_) return;
  eglMakeCurrent(static_cast<EGLDisplay>(egl_), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void WallWindowSurface::setSwapInterval(int interval) {
  if (lost_) return;
  if (eglSwapInterval(static_cast<EGLDisplay>(egl_), interval)) swapInterval_ = interval;
}

bool WallWindowSurface::swap() {
  if (lost_) return false;
  const bool swapped = eglSwapBuffers(static_cast<EGLDisplay>(egl_), static_cast<EGLSurface>(surface_)) == EGL_TRUE;
  // One round trip: the server has put the frame into the window before the frame
  // counts as shown, and a server that falls behind holds the next frame back.
  if (!lost_) XSync(xDisplay(display_), False);
  return swapped && !lost_;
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

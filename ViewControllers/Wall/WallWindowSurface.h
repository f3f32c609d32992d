#pragma once
// The wall's own X window as the render thread's drawing surface: a GLX window on the
// native child window of the view, through an X connection of its own, so that
// the render thread draws each frame straight into the window's back buffer and swaps it
// in, without a read-back and without the GUI thread. The context is made current on
// the window once per thread and stays current.
//
// Threads: made and destroyed on the GUI thread; between, used by one thread at a time
// (the GUI thread for the set-up and tear-down, the render thread while it runs).
//
// The window's loss (the X server going away) does not end the process from here: the
// connection's fatal error only marks the surface lost, and every later call fails
// without a word to the server.

#include <atomic>
#include <memory>
#include <string>

namespace zelvo {

class WallWindowSurface {
 public:
  // None, with the reason, when there is no X display, no GLX configuration or context for
  // the window, or the context does not draw into it.
  static std::unique_ptr<WallWindowSurface> create(unsigned long window, std::string& error);
  ~WallWindowSurface();
  WallWindowSurface(const WallWindowSurface&) = delete;
  WallWindowSurface& operator=(const WallWindowSurface&) = delete;

  // On the calling thread. False when the window is gone.
  bool makeCurrent();
  void doneCurrent();
  // The back buffer in, and the server done with it: what the window shows is this
  // frame when it returns. False when the window is gone.
  bool swap();
  // The window's size in pixels as the server has it now; false when it is gone.
  bool size(int& width, int& height);
  // Whether the context draws in software (Mesa's llvmpipe, softpipe, swrast): then a
  // swap is a copy into the server with no display refresh to wait for.
  bool softwareRenderer() const { return software_; }
  // 0: the caller paces its frames; 1: each swap waits for the display's refresh.
  int swapInterval() const { return swapInterval_; }
  void setSwapInterval(int interval);
  bool lost() const { return lost_.load(); }

  // Called by the render thread as it starts: a connection lost under it (its own, or the
  // GUI's that an off-screen context draws through) ends the thread, not the process.
  // The GUI thread ends the process as Qt does, after the render threads have stopped.
  static void markRenderThread();
  // GUI thread, before a render thread draws through the GUI's own X connection.
  static void guardGuiConnection();
  const std::string& renderer() const { return renderer_; }

 private:
  WallWindowSurface() = default;
  static void connectionLost(void* display, void* surface);

  void* display_ = nullptr;    // Display*
  void* config_ = nullptr;     // GLXFBConfig
  unsigned long surface_ = 0;  // GLXWindow
  void* context_ = nullptr;    // GLXContext
  unsigned long window_ = 0;
  bool software_ = false;
  int swapInterval_ = 0;
  std::string renderer_;
  std::atomic<bool> lost_{false};
};

}  // namespace zelvo

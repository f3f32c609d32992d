#pragma once
// The operator's preferences as the wall, its view and the main window act on them: the
// values the preferences window's typed readers give, read again at every call. Main
// thread only.

namespace zelvo {

class WallPreferencesPort {
 public:
  virtual ~WallPreferencesPort() = default;
  // Seconds between the sequence's pages.
  virtual int sequenceInterval() const = 0;
  // Seconds between tries to reconnect a lost recorder.
  virtual double autoReconnectInterval() const = 0;
  virtual bool autoReconnectFlag() const = 0;
  // Whether pictures keep their aspect ratio.
  virtual bool aspectRatio() const = 0;
};

}  // namespace zelvo

#pragma once
// ByteStream over a QTcpSocket. Created, opened, used and destroyed on the network
// thread: the socket's notifiers belong to the thread that created it.
//
// Qt does not signal bytes left unread again, so every readyRead is drained here,
// one BytesAvailable event per read, until nothing is buffered. A peer close
// (Qt's RemoteHostClosedError) becomes a read of 0 bytes after the buffered bytes,
// not an error. Qt reports a reset met on read the same way; a second descriptor of
// the socket, kept beside Qt's, tells them apart (a reset leaves the connection
// closed, a close leaves it waiting for our own), and a reset becomes an error
// with RemoteHostClosedError as its code. Every socket
// gets TCP keep-alive (idle 30 s, interval 10 s, 3 probes), so a recorder that
// vanished without a word is found within about a minute.
//
// The socket's read buffer holds at most ReadBufferLimit bytes: while the client
// is slower than the recorder, the rest waits in the kernel, and TCP's window
// makes the recorder wait, instead of the backlog growing inside the program.
// Qt reads on from the kernel once reads have made room.
//
// Qt's write buffer has no bound either, so write takes only what keeps it within
// WriteBufferLimit (possibly nothing) and leaves the rest with the writer, which
// hears SpaceAvailable each time Qt has handed bytes to the kernel.

#include <QString>
#include <cstdint>

#include "Network/ByteStream.h"

class QTcpSocket;

namespace zelvo {

class TcpByteStream : public ByteStream {
 public:
  static constexpr int KeepAliveIdleSeconds = 30;
  static constexpr int KeepAliveIntervalSeconds = 10;
  static constexpr int KeepAliveProbes = 3;
  // Sixteen reads of the client's chunk: a whole key frame of a D1 camera, and a
  // few hundred milliseconds of a busy recorder's cameras.
  static constexpr int64_t ReadBufferLimit = int64_t{256} * 1024;
  // Qt hands its buffer to the kernel once per turn of the event loop, in which it
  // reads at most ReadBufferLimit: as much may go out as came in, so a recorder that
  // reads what it is sent never sees the client's queue grow (each keep-alive read
  // is answered with as many bytes). What does not fit waits in the client's queue.
  static constexpr int64_t WriteBufferLimit = ReadBufferLimit;

  TcpByteStream(QString host, uint16_t port);
  ~TcpByteStream() override;

  void setEventHandler(EventHandler handler) override { handler_ = std::move(handler); }
  void open() override;
  int64_t read(uint8_t* buffer, int64_t maxLength) override;
  int64_t write(const uint8_t* bytes, int64_t length) override;
  void close() override;
  StreamError error() const override { return error_; }
  int64_t bytesToWrite() const override;

  // The socket's descriptor once open, -1 before (tests read its options).
  intptr_t socketDescriptor() const;
  // Bytes received and not yet read (never more than ReadBufferLimit).
  int64_t bufferedBytes() const;

 private:
  void connected();
  void drain();
  void errorOccurred(int socketError);
  // The peer closed or reset the connection: noted once, while the socket can still
  // tell which.
  void peerEnded();
  void emitEvent(Event event);

  QString host_;
  uint16_t port_;
  QTcpSocket* socket_ = nullptr;
  EventHandler handler_;
  StreamError error_;
  bool closed_ = false;
  bool peerClosed_ = false;
  bool peerReset_ = false;
  int watchDescriptor_ = -1;  // the socket's, duplicated once connected
  bool endReported_ = false;
  bool draining_ = false;
};

}  // namespace zelvo

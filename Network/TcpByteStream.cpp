/*
 * Wraps a QTcpSocket as a ByteStream that reports to one handler: open wires the socket's signals,
 * connected sets keep-alive and duplicates the descriptor, and drain turns buffered bytes and the
 * peer's end into events. Once close sets closed_, emitEvent drops every event, read and write
 * return -1, and open does nothing. peerEnded records how the peer ended, and drain reports that
 * once, after the buffered bytes.
 */
#include "Network/TcpByteStream.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTcpSocket>
#include <algorithm>

#include "Foundation/Log.h"

namespace zelvo {

TcpByteStream::TcpByteStream(QString host, uint16_t port) : host_(std::move(host)), port_(port) {}

TcpByteStream::~TcpByteStream() { close(); }

void TcpByteStream::open() {
  // Opens once: a second call, or a call after close, does nothing, so a closed stream cannot be
  // reopened.
  if (socket_ || closed_) return;
  socket_ = new QTcpSocket;
  socket_->setReadBufferSize(ReadBufferLimit);
  QObject::connect(socket_, &QTcpSocket::connected, socket_, [this] { connected(); });
  QObject::connect(socket_, &QTcpSocket::readyRead, socket_, [this] { drain(); });
  QObject::connect(socket_, &QTcpSocket::bytesWritten, socket_, [this] { emitEvent(SpaceAvailable); });
  // peerEnded runs first so that the drain that follows sees peerClosed_ and reports the end after
  // the last buffered bytes.
  QObject::connect(socket_, &QTcpSocket::disconnected, socket_, [this] {
    peerEnded();
    drain();
  });
  QObject::connect(socket_, &QTcpSocket::errorOccurred, socket_,
                   [this](QAbstractSocket::SocketError socketError) { errorOccurred(socketError); });
  socket_->connectToHost(host_, port_);
}

void TcpByteStream::connected() {
  socket_->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
  auto fd = static_cast<int>(socket_->socketDescriptor());
  int idle = KeepAliveIdleSeconds, interval = KeepAliveIntervalSeconds, probes = KeepAliveProbes;
  if (setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) != 0 ||
      setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) != 0 ||
      setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes) != 0)
    zelvoLog("Cannot set TCP keep-alive timing on the connection to %s:%u", host_.toUtf8().constData(), port_);
  // Qt closes its descriptor as soon as it meets the end or a reset; this one keeps
  // the socket's state readable until the stream is closed.
  if (watchDescriptor_ < 0) watchDescriptor_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  emitEvent(OpenCompleted);
}

void TcpByteStream::drain() {
  // A handler that closes the stream ends the loop; nested readyReads (none are
  // expected, but a handler may spin an event loop) are folded into this one.
  if (draining_) return;
  draining_ = true;
  while (!closed_ && socket_ && socket_->bytesAvailable() > 0) emitEvent(BytesAvailable);
  // endReported_ lets the end through once, though both disconnected and RemoteHostClosedError
  // call drain.
  if (!closed_ && peerClosed_ && !endReported_) {
    endReported_ = true;
    if (peerReset_) {
      error_ = {QAbstractSocket::RemoteHostClosedError, "Connection reset by peer"};
      emitEvent(ErrorOccurred);
    } else {
      emitEvent(BytesAvailable);  // its read returns 0: the end of the stream
    }
  }
  draining_ = false;
}

void TcpByteStream::peerEnded() {
  if (peerClosed_) return;
  peerClosed_ = true;
  tcp_info info{};
  socklen_t length = sizeof info;
  // Without the duplicate descriptor, or when getsockopt fails, the end counts as a close, not a
  // reset.
  peerReset_ = watchDescriptor_ >= 0 && ::getsockopt(watchDescriptor_, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
               info.tcpi_state == TCP_CLOSE;
}

void TcpByteStream::errorOccurred(int socketError) {
  if (closed_) return;
  // This code means a peer close or reset, so it takes the path disconnected takes instead of
  // becoming an error here.
  if (socketError == QAbstractSocket::RemoteHostClosedError) {
    peerEnded();
    drain();
    return;
  }
  error_ = {socketError, socket_->errorString().toStdString()};
  emitEvent(ErrorOccurred);
}

void TcpByteStream::emitEvent(Event event) {
  if (!closed_ && handler_) handler_(event);
}

int64_t TcpByteStream::read(uint8_t* buffer, int64_t maxLength) {
  if (!socket_ || closed_) return -1;
  // With nothing buffered, 0 means the peer's end and -1 means no bytes yet.
  if (socket_->bytesAvailable() == 0) return peerClosed_ ? 0 : -1;
  qint64 n = socket_->read(reinterpret_cast<char*>(buffer), maxLength);
  if (n < 0) error_ = {socket_->error(), socket_->errorString().toStdString()};
  return n;
}

int64_t TcpByteStream::write(const uint8_t* bytes, int64_t length) {
  if (!socket_ || closed_) return -1;
  // Example: with 200 KiB queued, room is 262144 - 204800 = 57344, so a 100 KiB write takes 57344
  // bytes; with 300 KiB queued, room clamps to 0.
  const int64_t room = std::max<int64_t>(0, WriteBufferLimit - socket_->bytesToWrite());
  length = std::min(length, room);
  if (length == 0) return 0;
  qint64 n = socket_->write(reinterpret_cast<const char*>(bytes), length);
  if (n < 0) error_ = {socket_->error(), socket_->errorString().toStdString()};
  return n;
}

void TcpByteStream::close() {
  closed_ = true;
  if (watchDescriptor_ >= 0) {
    ::close(watchDescriptor_);
    watchDescriptor_ = -1;
  }
  if (!socket_) return;
  // abort() emits disconnected() synchronously: nothing of this socket may reach
  // the client once it has let go of it.
  QObject::disconnect(socket_, nullptr, nullptr, nullptr);
  socket_->abort();
  // deleteLater defers the deletion to the event loop, so close may run inside one of this
  // socket's own signals.
  socket_->deleteLater();
  socket_ = nullptr;
}

int64_t TcpByteStream::bytesToWrite() const { return socket_ ? socket_->bytesToWrite() : 0; }

int64_t TcpByteStream::bufferedBytes() const { return socket_ ? socket_->bytesAvailable() : 0; }

intptr_t TcpByteStream::socketDescriptor() const { return socket_ ? socket_->socketDescriptor() : -1; }

}  // namespace zelvo

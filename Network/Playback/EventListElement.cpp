/*
 * Reads one event-list entry from a received message and formats it for logs.
 */
#include "Network/Playback/EventListElement.h"

#include <cinttypes>
#include <cstdio>

#include "Network/ByteBuffer.h"
#include "Network/Playback/EventType.h"

namespace zelvo {

void EventListElement::readFrom(ByteBuffer& buffer) {
  // The whole WireSize is checked before anything is popped, so a short message throws before any
  // field changes, and none is left half read. The fields are then read in wire order: type, event
  // ID, channel mask, date, media ID, position.
  if (buffer.remaining() < WireSize) throw ReadError("event runs past the end of the message");
  type_ = buffer.popInt8();  // NOLINT(bugprone-signed-char-misuse): a signed byte on the wire (0xFF is -1)
  eventID_ = buffer.popUint8();
  channelMask_.setAsUint32(buffer.popUint32());
  buffer.popObject(dateTime_);
  mediaID_ = buffer.popUint64();
  buffer.popObject(mediaPosition_);
}

void EventListElement::writeTo(ByteBuffer&) const {}

std::string EventListElement::description() const {
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "(mediaID) %" PRIu64 ", (eventID) %d", mediaID_, eventID_);
  // The type comes first, by name; the numbers are formatted separately, since the strings are
  // joined by concatenation.
  return std::string(eventTypeName(type_)) + ", " + dateTime_.description() + ", (channel) " +
         channelMask_.description() + ", " + mediaPosition_.description() + ", " + numbers;
}

}  // namespace zelvo

/*
 * Builds one time track per channel from a time-slice list, then answers which sections recorded
 * within an interval and which recorded moment lies nearest a given time. Each slice is spread
 * over every channel set in its mask. A channel without a slice has no track, and the per-channel
 * queries answer nullopt for it.
 */
#include "Network/Playback/TimeTable.h"

#include "Network/BitMask32.h"
#include "Network/Playback/Description.h"

namespace zelvo {

TimeTable::TimeTable(const TimeSliceList& timeSliceList, int inScale) {
  // A scale below 2 is ignored and scale_ keeps the value it held at construction.
  if (inScale >= 2) scale_ = inScale;
  fillWithTimeSlices(timeSliceList);
}

void TimeTable::fillWithTimeSlices(const TimeSliceList& timeSliceList) {
  // Refilling replaces the tracks rather than adding to them.
  timeTracks_.clear();
  // A slice whose mask has channels 0 and 3 set merges its interval and section into both track 0
  // and track 3.
  for (const TimeSlice& slice : timeSliceList.timeSlices())
    for (int channel = 0; channel < BitMask32::BitCount; ++channel)
      if (slice.channelMask().isSet(channel))
        timeTracks_[channel].merge(slice.interval(), slice.sectionID(), static_cast<uint32_t>(scale_));
}

const TimeTrack* TimeTable::timeTrackForChannel(int channel) const {
  auto it = timeTracks_.find(channel);
  return it == timeTracks_.end() ? nullptr : &it->second;
}

void TimeTable::getSectionsByInterval(const Interval& interval, std::set<uint32_t>& result) const {
  // Gathers the sections of all channels into result, which is not cleared first, so a caller can
  // collect several intervals into one set.
  for (const auto& [channel, track] : timeTracks_) track.getSectionsByInterval(interval, result);
}

std::vector<uint32_t> TimeTable::sectionsByInterval(const Interval& interval) const {
  std::set<uint32_t> sections;
  getSectionsByInterval(interval, sections);
  // The set drops duplicates and sorts, so a section recorded on two channels appears once, in
  // ascending order.
  return {sections.begin(), sections.end()};
}

std::optional<std::vector<uint32_t>> TimeTable::sectionsByInterval(const Interval& interval, uint32_t ofChannel) const {
  // A channel of BitCount or more can have no track; it is answered like a channel without one,
  // and the check also keeps a large value from turning negative in the cast to int.
  if (ofChannel >= static_cast<uint32_t>(BitMask32::BitCount)) return std::nullopt;
  const TimeTrack* track = timeTrackForChannel(static_cast<int>(ofChannel));
  if (!track) return std::nullopt;
  return track->sectionsByInterval(interval);
}

std::optional<DateTime> TimeTable::nearestDateTime(const DateTime& t, const Interval& onInterval,
                                                   uint32_t ofChannel) const {
  if (ofChannel >= static_cast<uint32_t>(BitMask32::BitCount)) return std::nullopt;
  const TimeTrack* track = timeTrackForChannel(static_cast<int>(ofChannel));
  if (!track) return std::nullopt;
  return track->nearestDateTime(t, onInterval);
}

std::string TimeTable::description() const {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& [channel, track] : timeTracks_) entries.emplace_back(std::to_string(channel), track.description());
  return describeDictionary(entries);
}

}  // namespace zelvo

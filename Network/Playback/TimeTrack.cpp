/*
 * Holds one channel's recordings as a merged timeline of every interval plus one timeline per
 * section. Each merge feeds both, so section queries read the per-section timelines while
 * nearestDateTime reads only the merged one.
 */
#include "Network/Playback/TimeTrack.h"

#include "Network/Playback/Description.h"

namespace zelvo {

void TimeTrack::merge(const Interval& interval, uint32_t ofSection, uint32_t withScale) {
  mergedTimeline_.merge(interval, withScale);
  timelineOfSection(ofSection).merge(interval, withScale);
}

// operator[] creates an empty timeline the first time a section is named.
Timeline& TimeTrack::timelineOfSection(uint32_t section) { return timelines_[section]; }

void TimeTrack::getSectionsByInterval(const Interval& interval, std::set<uint32_t>& result) const {
  // result is not cleared first, so sections from several tracks collect in one set.
  for (const auto& [section, timeline] : timelines_)
    if (timeline.intersectWithInterval(interval)) result.insert(section);
}

std::vector<uint32_t> TimeTrack::sectionsByInterval(const Interval& interval) const {
  std::set<uint32_t> sections;
  getSectionsByInterval(interval, sections);
  return {sections.begin(), sections.end()};
}

std::optional<DateTime> TimeTrack::nearestDateTime(const DateTime& t, const Interval& onInterval) const {
  std::optional<DateTime> best;
  int64_t bestDistance = 0;
  const int64_t at = Timeline::secondsSinceEpoch(t);
  // Each merged slice is clipped to onInterval; slices outside it are skipped.
  for (const Interval& slice : mergedTimeline_.slices()) {
    std::optional<Interval> recorded = Timeline::intersection(slice, onInterval);
    if (!recorded) continue;
    // A time inside a clipped slice is its own answer.
    if (Timeline::contains(*recorded, t)) return t;
    // For a slice after t the distance runs to its start, otherwise back to its end: t at 100 s,
    // slices 130–200 and 20–60 give 30 and 40, so 130 wins.
    const bool before = at < Timeline::secondsSinceEpoch(recorded->from());
    const DateTime& edge = before ? recorded->from() : recorded->to();
    int64_t distance = before ? Timeline::secondsSinceEpoch(edge) - at : at - Timeline::secondsSinceEpoch(edge);
    // On equal distances the earlier edge is kept.
    if (!best || distance < bestDistance || (distance == bestDistance && Timeline::compare(edge, *best) < 0)) {
      best = edge;
      bestDistance = distance;
    }
  }
  // nullopt when no slice overlaps onInterval.
  return best;
}

std::string TimeTrack::description() const {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& [section, timeline] : timelines_)
    entries.emplace_back(std::to_string(section), timeline.description());
  return "merged : " + mergedTimeline_.description() + ", " + describeDictionary(entries);
}

}  // namespace zelvo

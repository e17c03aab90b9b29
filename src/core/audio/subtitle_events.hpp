#pragma once
// The subtitle contract: a subtitle is a word key shown for a duration; the HUD shows at most
// two at a time and fades out the newest of a key on a stop.

#include "core/event_manager.hpp"

namespace quelmark {

class PlaySubtitleEvent : public EventManager<PlaySubtitleEvent, int, float> {};
class StopSubtitleEvent : public EventManager<StopSubtitleEvent, int> {};

}  // namespace quelmark

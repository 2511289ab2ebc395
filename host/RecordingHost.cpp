/*
 * Answers a test's questions by filtering the recorded requests in the order they came, from
 * scratch on each call, so the returned lists are copies that a later clear() does not touch.
 */
#include "host/RecordingHost.h"

size_t RecordingHost::count(Request::Kind kind) const {
    size_t n = 0;
    for (const Request& r : requests_)
        if (r.kind == kind) ++n;
    return n;
}

std::vector<std::string> RecordingHost::toasts() const {
    std::vector<std::string> texts;
    for (const Request& r : requests_)
        if (r.kind == Request::Kind::Toast) texts.push_back(r.text);
    return texts;
}

std::vector<int> RecordingHost::interstitialPlaces() const {
    std::vector<int> places;
    for (const Request& r : requests_)
        if (r.kind == Request::Kind::Interstitial) places.push_back(r.place);
    return places;
}

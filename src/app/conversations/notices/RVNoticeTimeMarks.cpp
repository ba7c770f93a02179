/*
 * Marks which notices of a page show their time, walking the page once while the anchor moves to
 * each notice that is marked.
 */
#include "RVNoticeTimeMarks.h"

// The flags are set on the shared notices themselves, and null entries are dropped from the
// result. Without an anchor, times 1000, 800 and 650 give shown, hidden (200) and shown (350,
// measured from 1000, not from 800). A gap of exactly 300 stays hidden.
RVNoticeList RVNoticeTimeMarks::configTimeStatusWithNewList(const RVNoticeList& page,
                                                            std::shared_ptr<RVNoticeMessageItem> anchor) {
    RVNoticeList result;
    result.reserve(page.size());
    for (const auto& notice : page) {
        if (!notice) {
            continue;
        }
        if (!anchor) {
            notice->timeDisplayStatus = true;
            anchor = notice;
        } else if (anchor->time - notice->time > kStretchSeconds) {
            notice->timeDisplayStatus = true;
            anchor = notice;
        } else {
            notice->timeDisplayStatus = false;
        }
        result.push_back(notice);
    }
    return result;
}

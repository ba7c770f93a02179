#pragma once

#include "RVNoticeMessageDBHelper.h"

// Which cards of a page of notices (newest first) show their time: a card shows it when it lies
// more than five minutes before the last card that showed one, so a time appears at most once per
// five-minute stretch. anchor is the last notice already listed (null for the first page, whose
// first notice then shows its time).
class RVNoticeTimeMarks {
public:
    static RVNoticeList configTimeStatusWithNewList(const RVNoticeList& page,
                                                    std::shared_ptr<RVNoticeMessageItem> anchor);

    static constexpr double kStretchSeconds = 300;
};

#pragma once

#include <QString>

class RVSearchBarView;

// Every operation is optional; the matching block of the bar runs after it.
class RVSearchBarViewDelegate {
public:
    virtual ~RVSearchBarViewDelegate() = default;
    virtual void rvSearchBarViewTextDidBeginEditing(RVSearchBarView* bar) { (void)bar; }
    virtual void rvSearchBarViewTextDidEndEditing(RVSearchBarView* bar) { (void)bar; }
    virtual void rvSearchBarViewTextDidChange(RVSearchBarView* bar, const QString& text) {
        (void)bar, (void)text;
    }
    virtual void rvSearchBarViewDidClickDone(RVSearchBarView* bar) { (void)bar; }
};

#pragma once

// What a document's layout may want to hear while the document is filled a slice at a time
// before anyone sees it (JournalBuild): a layout that lays lines out as they change would
// otherwise lay out a line growing slice by slice again at each. The view's layout takes it;
// a document with any other layout is filled all the same.
class FilledLayout {
public:
    virtual void setFilling(bool filling) = 0;

protected:
    ~FilledLayout() = default;
};

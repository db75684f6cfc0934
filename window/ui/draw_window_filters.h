// The document window's side of the filters: the services a filter run asks of its window (the
// edit guard, the merge of a changed area, the modified mark, the view refresh, the document's
// lock and the smooth view), and the filter, repeat and colour-range commands on the window's
// document.
#pragma once

#include "filters/core/filter_commands.h"

class TDrawWindow;

class TDrawWindowFilters final : public IFilterWindow {
public:
    explicit TDrawWindowFilters(TDrawWindow& w) : m_w(w) {}
    bool canAcceptFilterCmd() override;
    void startMergeThread(const sRect& rect) override;
    void setModified(bool modified) override;
    void updatePaperView() override;
    std::recursive_mutex* documentMutex() override;
    bool smoothZoom() const override;

private:
    TDrawWindow& m_w;
};

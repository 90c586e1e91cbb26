// The first visible line of a view with more lines than a scroll bar can count.
//
// The toolkit's scrolled windows count in pixels held in an int, so a file of more than about
// 2 GiB cannot be scrolled through by pixel. The hex view keeps its first line as a 64-bit line
// index instead and moves it by lines, pages, to either end or to a line; the scroll bar only
// shows where it is, in proportion once the lines outnumber the bar's range, and dragging the
// thumb moves to the line in that proportion. Every line stays reachable by keys and Go to.
#pragma once

#include <cstdint>

namespace tp::viewers {

class HexScroll {
  public:
    // The bar's range never exceeds this many units.
    static constexpr int kMaxBarRange = 1 << 30;

    // The number of lines, keeping the first line where it is unless it is now past the last
    // page.
    void set_lines(uint64_t lines);
    // Whole rows that fit the window (at least 1 is assumed); the first line stays unless it is
    // now past the last page (a resize keeps the first visible offset where it can).
    void set_page(uint64_t rows);

    uint64_t lines() const { return lines_; }
    uint64_t page() const { return page_; }
    uint64_t top() const { return top_; }
    // The first line of the last page: the highest first line there is.
    uint64_t last_top() const { return lines_ > page_ ? lines_ - page_ : 0; }

    // Moves the first line, kept between 0 and last_top().
    void scroll_to(uint64_t line);
    void scroll_by(int64_t delta);
    void page_up() { scroll_by(-static_cast<int64_t>(page_)); }
    void page_down() { scroll_by(static_cast<int64_t>(page_)); }
    void home() { scroll_to(0); }
    void end() { scroll_to(last_top()); }

    // The scroll bar: its range, thumb size and position in units (all 0 without lines).
    int bar_range() const;
    int bar_thumb() const;
    int bar_position() const;
    // The thumb was moved to `position`: the first line in the same proportion.
    void scroll_to_bar(int position);

  private:
    uint64_t lines_ = 0;
    uint64_t page_ = 1;
    uint64_t top_ = 0;
};

} // namespace tp::viewers

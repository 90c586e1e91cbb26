/*
 * Keeps the first line of a HexScroll between 0 and last_top() after every change, and maps it to
 * and from a scroll bar whose range stops at kMaxBarRange. Line counts up to that cap are used as
 * bar units directly. Above the cap, the thumb size and position are scaled by 128-bit products,
 * so multiplying two 64-bit counts cannot wrap.
 */
#include "viewers/engine/hex_scroll.h"

#include <algorithm>

namespace tp::viewers {

namespace {

using Wide = unsigned __int128;

// a * b / c without overflow; c > 0.
uint64_t scale(uint64_t a, uint64_t b, uint64_t c) {
    // The product is formed in 128 bits: a count near 2^40 times 2^30 units would overflow 64 bits
    // before the division.
    return static_cast<uint64_t>(static_cast<Wide>(a) * b / c);
}

} // namespace

void HexScroll::set_lines(uint64_t lines) {
    lines_ = lines;
    top_ = std::min(top_, last_top());
}

void HexScroll::set_page(uint64_t rows) {
    page_ = std::max<uint64_t>(rows, 1);
    top_ = std::min(top_, last_top());
}

void HexScroll::scroll_to(uint64_t line) {
    top_ = std::min(line, last_top());
}

void HexScroll::scroll_by(int64_t delta) {
    if (delta < 0) {
        // Negating delta + 1 and adding 1 back keeps INT64_MIN from overflowing: -5 gives 4 + 1 =
        // 5, and INT64_MIN gives 2^63.
        const auto back = static_cast<uint64_t>(-(delta + 1)) + 1;
        scroll_to(top_ > back ? top_ - back : 0);
    } else {
        const auto ahead = static_cast<uint64_t>(delta);
        // Saturates instead of wrapping; scroll_to then brings the line back to last_top().
        scroll_to(top_ > UINT64_MAX - ahead ? UINT64_MAX : top_ + ahead);
    }
}

int HexScroll::bar_range() const {
    return static_cast<int>(std::min<uint64_t>(lines_, kMaxBarRange));
}

int HexScroll::bar_thumb() const {
    if (lines_ == 0) return 0;
    if (lines_ <= kMaxBarRange) return static_cast<int>(std::min(page_, lines_));
    // Example: with 2^31 lines and a page of 50, the thumb is 50 × 2^30 / 2^31 = 25 units. It is
    // never below 1, so it stays visible.
    return static_cast<int>(std::max<uint64_t>(1, scale(std::min(page_, lines_), kMaxBarRange, lines_)));
}

int HexScroll::bar_position() const {
    if (lines_ <= kMaxBarRange) return static_cast<int>(top_);
    const uint64_t travel = static_cast<uint64_t>(bar_range() - bar_thumb());
    if (top_ == last_top()) return static_cast<int>(travel); // the end shows as the end
    // top_ is below last_top() here, so the divisor is nonzero.
    return static_cast<int>(scale(top_, travel, last_top()));
}

void HexScroll::scroll_to_bar(int position) {
    if (position <= 0) return home();
    if (lines_ <= kMaxBarRange) return scroll_to(static_cast<uint64_t>(position));
    const uint64_t travel = static_cast<uint64_t>(bar_range() - bar_thumb());
    // Any position at or past the travel reaches the last page exactly, and the travel is nonzero
    // for the division below.
    if (static_cast<uint64_t>(position) >= travel) return end();
    scroll_to(scale(static_cast<uint64_t>(position), last_top(), travel));
}

} // namespace tp::viewers

/*
 * Draws a progress line on standard error and erases it in the destructor, but only when something
 * was drawn.
 */
#include "cli/Progress.h"

#include <iostream>

namespace zk::cli {

TerminalProgress::~TerminalProgress() {
    if (drawn_) std::cerr << "\r\033[K" << std::flush;
}

void TerminalProgress::Progress(std::size_t done, std::size_t total,
                                std::chrono::milliseconds left) {
    Draw(done, total, ", zbývá nejvýše " + DurationText(left));
}

void TerminalProgress::Draw(std::size_t done, std::size_t total, const std::string& tail) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    // Updates are limited to one per 100 ms, but the final done == total update always shows.
    if (done != total && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    drawn_ = true;
    std::cerr << "\r\033[K" << done << " / " << total << tail << std::flush;
}

}  // namespace zk::cli

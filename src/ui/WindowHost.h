#pragma once

#include <string>

namespace zk {

// What a window's logic needs from the platform. The toolkit's dialog
// implements it; tests use a recording host.
class WindowHost {
public:
    virtual ~WindowHost() = default;

    // Puts the text into status panel `panel` and repaints it before returning,
    // so it stays visible while the handler blocks in a driver call.
    virtual void ShowStatus(int panel, const std::string& text) = 0;

    // One pass over the waiting user-interface events; may run other handlers
    // of this window.
    virtual void ProcessPendingEvents() = 0;

    // Waits; the window stays painted but takes no user input meanwhile
    // (input waits for the next pass over pending events).
    virtual void Sleep(unsigned milliseconds) = 0;

    // The window's periodic timer.
    virtual void StartTimer(unsigned intervalMs) = 0;
    virtual void StopTimer() = 0;

    // Decimal separator of the user's regional settings (UTF-8).
    virtual std::string DecimalSeparator() const = 0;

    // Closes the window; called only when no handler of it is running.
    virtual void CloseWindow() = 0;
};

}  // namespace zk

#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ui/MainWindowHost.h"

namespace zktest {

// A window host without a toolkit: records every status text in order and
// lets a test act as the user at the moments the platform would let it
// (while a status text is painted, during a pass over pending events or a
// pause, while a modal window is shown).
class TestHost : public zk::MainWindowHost {
public:
    struct Status {
        int panel;
        std::string text;
        friend bool operator==(const Status&, const Status&) = default;
    };

    std::vector<Status> statuses;
    int closeCount = 0;
    int eventPasses = 0;
    std::vector<unsigned> sleeps;
    bool timerRunning = false;
    unsigned timerInterval = 0;
    std::string decimalSeparator = ",";

    std::function<void(const Status&)> onStatus;
    std::function<void()> onPendingEvents;
    // During a pause, for a platform whose pause lets events through.
    std::function<void(unsigned milliseconds)> onSleep;
    std::function<void()> onClose;

    std::set<zk::MenuWindow> availableWindows{zk::MenuWindow::Connection};
    std::vector<zk::MenuWindow> shownWindows;
    std::function<void(zk::MenuWindow, zk::TData&)> onShowModal;
    std::vector<std::string> warnings;

    // Texts shown in one panel, in order.
    std::vector<std::string> TextsOf(int panel) const {
        std::vector<std::string> texts;
        for (const auto& s : statuses)
            if (s.panel == panel) texts.push_back(s.text);
        return texts;
    }

    void ShowStatus(int panel, const std::string& text) override {
        statuses.push_back({panel, text});
        if (onStatus) onStatus(statuses.back());
    }
    void ProcessPendingEvents() override {
        ++eventPasses;
        if (onPendingEvents) onPendingEvents();
    }
    void Sleep(unsigned milliseconds) override {
        sleeps.push_back(milliseconds);
        if (onSleep) onSleep(milliseconds);
    }
    void StartTimer(unsigned intervalMs) override {
        timerRunning = true;
        timerInterval = intervalMs;
    }
    void StopTimer() override { timerRunning = false; }
    std::string DecimalSeparator() const override { return decimalSeparator; }
    void CloseWindow() override {
        ++closeCount;
        if (onClose) onClose();
    }
    bool WindowAvailable(zk::MenuWindow window) const override {
        return availableWindows.count(window) != 0;
    }
    void ShowModalWindow(zk::MenuWindow window, zk::TData& data) override {
        shownWindows.push_back(window);
        if (onShowModal) onShowModal(window, data);
    }
    void ShowWarning(const std::string& text) override { warnings.push_back(text); }
};

}  // namespace zktest

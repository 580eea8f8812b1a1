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
        int Panel;
        std::string Text;
        friend bool operator==(const Status&, const Status&) = default;
    };

    std::vector<Status> Statuses;
    int CloseCount = 0;
    int EventPasses = 0;
    std::vector<unsigned> Sleeps;
    bool TimerRunning = false;
    unsigned TimerInterval = 0;
    std::string Separator = ",";  // what DecimalSeparator() answers

    std::function<void(const Status&)> OnStatus;
    std::function<void()> OnPendingEvents;
    // During a pause, for a platform whose pause lets events through.
    std::function<void(unsigned milliseconds)> OnSleep;
    std::function<void()> OnClose;

    std::set<zk::MenuWindow> AvailableWindows{zk::MenuWindow::Connection};
    std::vector<zk::MenuWindow> ShownWindows;
    std::function<void(zk::MenuWindow, zk::TData&)> OnShowModal;
    std::vector<std::string> Warnings;

    // Texts shown in one panel, in order.
    std::vector<std::string> TextsOf(int panel) const {
        std::vector<std::string> texts;
        for (const auto& s : Statuses)
            if (s.Panel == panel) texts.push_back(s.Text);
        return texts;
    }

    void ShowStatus(int panel, const std::string& text) override {
        Statuses.push_back({panel, text});
        if (OnStatus) OnStatus(Statuses.back());
    }
    void ProcessPendingEvents() override {
        ++EventPasses;
        if (OnPendingEvents) OnPendingEvents();
    }
    void Sleep(unsigned milliseconds) override {
        Sleeps.push_back(milliseconds);
        if (OnSleep) OnSleep(milliseconds);
    }
    void StartTimer(unsigned intervalMs) override {
        TimerRunning = true;
        TimerInterval = intervalMs;
    }
    void StopTimer() override { TimerRunning = false; }
    std::string DecimalSeparator() const override { return Separator; }
    void CloseWindow() override {
        ++CloseCount;
        if (OnClose) OnClose();
    }
    bool WindowAvailable(zk::MenuWindow window) const override {
        return AvailableWindows.count(window) != 0;
    }
    void ShowModalWindow(zk::MenuWindow window, zk::TData& data) override {
        ShownWindows.push_back(window);
        if (OnShowModal) OnShowModal(window, data);
    }
    void ShowWarning(const std::string& text) override { Warnings.push_back(text); }
};

}  // namespace zktest

#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "protocol/CommandSet.h"
#include "ui/LiveWindowLogic.h"

namespace zk {

// What the counters window shows: a row per counter with its caption, its
// value, its preset field and its three buttons. The start/stop buttons'
// captions are the window's record of the run state: "Stop" = the counter
// runs.
struct CountersWindowState {
    std::string Caption = "Okamžité hodnoty čítačů";
    std::string Label1Caption = "CNT0";
    std::string Label2Caption = "CNT1";
    std::string Label5Caption = "Aktuální hodnota";
    std::string Label6Caption = "Přednastavení";
    std::string Label3Caption = "0";  // CNT0's value
    std::string Label4Caption = "0";  // CNT1's value
    std::string Edit1Text = "0";      // CNT0's preset
    std::string Edit2Text = "0";      // CNT1's preset
    std::string Button1Caption = "Start";
    std::string Button2Caption = "Start";
    std::string Button3Caption = "Vynulovat";
    std::string Button4Caption = "Vynulovat";
    std::string Button6Caption = "Nastavit";
    std::string Button7Caption = "Nastavit";
    std::string Button5Caption = "Cancel";
};

// The counters window (TForm4). The buttons only record the user's requests;
// the timer's tick carries them out and reads both counters.
class CountersWindowLogic : public LiveWindowLogic {
public:
    static constexpr unsigned kTimerIntervalMs = 100;
    // How long the message of an invalid preset stays, the window taking no
    // input meanwhile.
    static constexpr unsigned kPresetMessagePauseMs = 1000;

    CountersWindowLogic(WindowHost& host, TData* data);

    const CountersWindowState& State() const { return state_; }
    // The view's way to store what the user typed into the preset fields.
    CountersWindowState& Input() { return state_; }

    // Starts the timer.
    void FormCreate();
    // Start/stop of CNT0 and CNT1: the caption changes at once, the module
    // follows in the next tick.
    void Button1Click();
    void Button2Click();
    // "Vynulovat" of CNT0 and CNT1.
    void Button3Click();
    void Button4Click();
    // "Nastavit" of CNT0 and CNT1.
    void Button6Click();
    void Button7Click();
    // "Cancel".
    void Button5Click();
    // One tick: the requests, then both counters' values.
    void Timer1Timer();

    std::uint32_t Counter0Value() const { return counterValues_[0]; }
    std::uint32_t Counter1Value() const { return counterValues_[1]; }
    bool RunStateKnown() const { return runStateKnown_; }

private:
    void StartStopClick(unsigned counter);
    void Tick();
    // False when the tick ends (a failed exchange, shown).
    bool WriteRunState();
    bool WriteClear();
    bool WritePreset(unsigned counter);
    std::string& RunCaption(unsigned counter);

    CountersWindowState state_;
    std::array<std::uint32_t, kCounterCount> counterValues_{};
    std::array<bool, kCounterCount> startStopClicked_{};
    std::array<bool, kCounterCount> clearRequested_{};
    std::array<bool, kCounterCount> presetRequested_{};
    bool runStateKnown_ = false;
};

}  // namespace zk

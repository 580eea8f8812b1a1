/*
 * Button clicks in the counters window only set request flags and flip captions. Each timer tick
 * turns the flags into module writes in a fixed order: the run state, then the clear, then each
 * preset. It then reads every counter and shows the values. The run state is read from the module
 * on the first tick, and again after a failed run-state write, so that the start/stop captions
 * match the module.
 */
#include "ui/CountersWindowLogic.h"

#include "core/NumberText.h"

namespace zk {
namespace {

constexpr const char* kCaptionStart = "Start";  // the counter is stopped
constexpr const char* kCaptionStop = "Stop";    // the counter runs
constexpr const char* kTextBadPreset[kCounterCount] = {" Chyba hodnoty přednastavení CNT0",
                                                       " Chyba hodnoty přednastavení CNT1"};
constexpr std::uint8_t kCounterRegisters[kCounterCount] = {regCounter0, regCounter1};

}  // namespace

CountersWindowLogic::CountersWindowLogic(WindowHost& host, TData* data)
    : LiveWindowLogic(host, data) {}

void CountersWindowLogic::FormCreate() {
    HandlerGuard guard(*this);
    host_.StartTimer(kTimerIntervalMs);
}

// Counter 0 maps to Button1's caption, and every other index maps to Button2's.
std::string& CountersWindowLogic::RunCaption(unsigned counter) {
    return counter == 0 ? state_.Button1Caption : state_.Button2Caption;
}

void CountersWindowLogic::StartStopClick(unsigned counter) {
    HandlerGuard guard(*this);
    startStopClicked_[counter] = true;
    std::string& caption = RunCaption(counter);
    // Two clicks before a tick turn Start into Stop and back into Start. The flag stays set, so
    // the tick writes the state the last caption shows.
    caption = caption == kCaptionStart ? kCaptionStop : kCaptionStart;
}

void CountersWindowLogic::Button1Click() { StartStopClick(0); }
void CountersWindowLogic::Button2Click() { StartStopClick(1); }

void CountersWindowLogic::Button3Click() {
    HandlerGuard guard(*this);
    clearRequested_[0] = true;
}

void CountersWindowLogic::Button4Click() {
    HandlerGuard guard(*this);
    clearRequested_[1] = true;
}

void CountersWindowLogic::Button6Click() {
    HandlerGuard guard(*this);
    presetRequested_[0] = true;
}

void CountersWindowLogic::Button7Click() {
    HandlerGuard guard(*this);
    presetRequested_[1] = true;
}

void CountersWindowLogic::Button5Click() {
    HandlerGuard guard(*this);
    RequestClose();
}

void CountersWindowLogic::Timer1Timer() {
    HandleTick(kTimerIntervalMs, [&] { Tick(); });
}

void CountersWindowLogic::Tick() {
    // Each counter's bit in the read mask picks its caption: a set bit shows "Stop", a clear bit
    // shows "Start".
    if (!runStateKnown_) {
        const ModuleReply reply = Module().ReadRegister(regCounterRun);
        if (!reply.Ok()) return ShowFailure(reply);
        const std::uint8_t running = CounterBitsOf(reply.Data);
        for (unsigned n = 0; n < kCounterCount; ++n)
            RunCaption(n) = (running & CounterBit(n)) != 0 ? kCaptionStop : kCaptionStart;
        runStateKnown_ = true;
    }
    // A failed write ends the tick early. A failed run-state write skips the clear and the
    // presets, and their flags stay set for the next tick.
    if (!WriteRunState() || !WriteClear()) return;
    for (unsigned n = 0; n < kCounterCount; ++n)
        if (!WritePreset(n)) return;

    // Before each read, clicks made meanwhile are recorded; the next tick
    // carries them out. A failed CNT1 read keeps CNT0's new value unshown.
    for (unsigned n = 0; n < kCounterCount; ++n) {
        // Clicks handled here only set flags or flip captions. A timer tick arriving during this
        // pass returns at once because the tick scope is active.
        host_.ProcessPendingEvents();
        const ModuleReply reply = Module().ReadRegister(kCounterRegisters[n]);
        if (!reply.Ok()) return ShowFailure(reply);
        counterValues_[n] = Unsigned32Of(reply.Data);
    }
    // Both labels change only after every read succeeded, so the window never shows one counter's
    // new value beside the other's old one.
    state_.Label3Caption = std::to_string(counterValues_[0]);
    state_.Label4Caption = std::to_string(counterValues_[1]);
    ShowSuccessStatus();
}

// The mask is built from both captions, not only from the clicked counter. Example: CNT0 "Stop"
// and CNT1 "Start" give running = CounterBit(0), so an unclicked counter is rewritten with its
// current state.
bool CountersWindowLogic::WriteRunState() {
    if (!startStopClicked_[0] && !startStopClicked_[1]) return true;
    // The flags are reset before the write, so a failed write is not retried as a click. Instead,
    // the run state is read again on the next tick.
    startStopClicked_ = {};
    std::uint8_t running = 0;
    for (unsigned n = 0; n < kCounterCount; ++n)
        if (RunCaption(n) == kCaptionStop)
            running = static_cast<std::uint8_t>(running | CounterBit(n));
    const ModuleReply reply = Module().WriteRegister(regCounterRun, CounterBitsData(running));
    if (reply.Ok()) return true;
    // The captions would claim a state the module may not have taken: the
    // next tick reads the run state again.
    runStateKnown_ = false;
    ShowFailure(reply);
    return false;
}

bool CountersWindowLogic::WriteClear() {
    if (!clearRequested_[0] && !clearRequested_[1]) return true;
    // All requested clears go out in one write. Requests for both counters give CounterBit(0) |
    // CounterBit(1).
    std::uint8_t clear = 0;
    for (unsigned n = 0; n < kCounterCount; ++n)
        if (clearRequested_[n]) clear = static_cast<std::uint8_t>(clear | CounterBit(n));
    // The flags are reset before the write, so a failed clear is not repeated on the next tick.
    clearRequested_ = {};
    const ModuleReply reply = Module().WriteRegister(regCounterClear, CounterBitsData(clear));
    if (reply.Ok()) return true;
    ShowFailure(reply);
    return false;
}

bool CountersWindowLogic::WritePreset(unsigned counter) {
    if (!presetRequested_[counter]) return true;
    presetRequested_[counter] = false;
    const auto value = ParseInteger32(counter == 0 ? state_.Edit1Text : state_.Edit2Text);
    // An unparsable preset drops the request and shows its message for the pause. It returns true,
    // so the tick still goes on to read the counters.
    if (!value) {
        ShowStatusLine(kTextBadPreset[counter]);
        host_.Sleep(kPresetMessagePauseMs);
        return true;
    }
    const ModuleReply reply = Module().WriteRegister(
        kCounterRegisters[counter], Unsigned32Data(static_cast<std::uint32_t>(*value)));
    if (reply.Ok()) return true;
    ShowFailure(reply);
    return false;
}

}  // namespace zk

/*
 * "Zapsat" gathers the ticked boxes into one 32-bit map and writes it to the digital I/O register
 * in a single exchange. The status line then shows the write message or the reply's failure text.
 */
#include "ui/DigitalOutputsWindowLogic.h"

namespace zk {
namespace {
constexpr const char* kTextWritten = " Data zapsána";
}

DigitalOutputsWindowLogic::DigitalOutputsWindowLogic(WindowHost& host, TData* data)
    : LiveWindowLogic(host, data) {
    for (unsigned n = 0; n < kDigitalChannelCount; ++n)
        state_.CheckBoxCaptions[n] = "DOUT" + std::to_string(n);
}

void DigitalOutputsWindowLogic::Button1Click() {
    HandleConnected([&](TData&) {
        std::uint32_t outputs = 0;
        for (unsigned n = 0; n < kDigitalChannelCount; ++n)
            if (state_.CheckBoxChecked[n]) outputs |= 1u << n;
        const ModuleReply reply = Module().WriteRegister(regDigitalIo, BitMap32Data(outputs));
        if (reply.Ok())
            ShowStatusLine(kTextWritten);
        else
            ShowFailure(reply);
    });
}

void DigitalOutputsWindowLogic::Button2Click() {
    HandlerGuard guard(*this);
    RequestClose();
}

}  // namespace zk

#pragma once

#include <cstdint>
#include <string>

#include "AnalogInputs.h"
#include "ConfigMemory.h"
#include "Counters.h"
#include "DigitalIo.h"
#include "protocol/CommandSet.h"
#include "protocol/FrameData.h"
#include "protocol/WireFormat.h"
#include "zksim/Simulator.h"

namespace zksim {

// Status register bits set at power-up.
inline constexpr std::uint32_t kStatusPwr = zk::statusPwr;
inline constexpr std::uint32_t kStatusRst = zk::statusRst;

// One module: answers a request frame as its firmware would. Bus address and
// speed are those of cells 63/62 at power-on; writing the cells changes them
// only for the next power-on.
class Module {
public:
    Module(const ModuleSpec& spec, const ConfigMemory& config, SimClock::time_point powerOn);

    // The reply: same address, command and parameter, D1 = 0; replies to
    // configuration reads and writes also echo the cell (D2, D3). Commands and
    // registers the firmware does not know are answered with D2-D5 = 0; writes
    // to read-only or unknown registers change nothing. When
    // `refuseConfigWrite` is set, a configuration write is acknowledged but
    // not stored.
    zkwire::Frame Handle(const zkwire::Frame& request, SimClock::time_point now,
                         bool refuseConfigWrite = false);

    std::uint8_t BusAddress() const { return busAddress_; }
    std::uint8_t BusBaudCode() const { return busBaudCode_; }
    std::uint8_t DeclaredAddress() const { return spec_.Address; }
    Model GetModel() const { return spec_.Model; }
    const ConfigMemory& Config() const { return config_; }
    // The output register: the logical states last written.
    std::uint32_t DigitalOutputs() const { return digital_.Outputs(); }
    // The type text's first eight characters and the four of the version.
    std::string TypeText() const;
    // Another signal on an analog input (a calibrator connected, the input
    // shorted), its period starting at `since`. False for an input beyond AIN11.
    bool SetAnalogSignal(unsigned input, const AnalogSignal& signal, SimClock::time_point since) {
        return analog_.SetSignal(input, signal, since);
    }
    bool SetInputSkew(unsigned input, const InputSkew& skew) {
        return analog_.SetSkew(input, skew);
    }
    const AnalogInputs& Analog() const { return analog_; }

private:
    zk::FrameData ReadRegister(std::uint8_t reg, SimClock::time_point now);
    void WriteRegister(std::uint8_t reg, const zk::FrameData& data, SimClock::time_point now);
    zk::FrameData Identify(std::uint8_t part) const;
    ScaledReading CalibratedInput(unsigned input, SimClock::time_point now);

    ModuleSpec spec_;
    ConfigMemory config_;
    std::uint8_t busAddress_;
    std::uint8_t busBaudCode_;
    AnalogInputs analog_;
    DigitalIo digital_;
    Counters counters_;
    std::uint32_t status_ = kStatusPwr | kStatusRst;
};

}  // namespace zksim

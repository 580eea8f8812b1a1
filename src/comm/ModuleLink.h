#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/FrameData.h"
#include "protocol/InterfaceKind.h"

namespace zk {

struct TData;

// The outcome of one exchange: the status code (0 = success), the reply's
// D1..D5 (all 0 after a failure) and, after a failure, the library's text of
// the code.
struct ModuleReply {
    std::uint8_t Status = 0;
    FrameData Data;
    std::string Text;

    bool Ok() const { return Status == 0; }
};

// The one way a window talks to the module: single exchanges of the command
// set with the module at the link's address. Tests replace it with a fake;
// a trace of the exchanges hooks in here.
class ModuleLink {
public:
    virtual ~ModuleLink() = default;

    ModuleReply ReadRegister(std::uint8_t reg);
    ModuleReply WriteRegister(std::uint8_t reg, const FrameData& value);
    // One configuration cell: page = high byte of the address. On success the
    // value read is ConfigValueOf(reply.Data).
    ModuleReply ReadCell(std::uint16_t address);
    ModuleReply WriteCell(std::uint16_t address, std::uint8_t value);
    // Identification part 0, 1 or 2: four characters in D2..D5.
    ModuleReply Identify(std::uint8_t part);
    ModuleReply ReadStatus();
    ModuleReply ClearStatus();

    // The library's text of a code; for 0 its text of success, which the
    // polling windows show.
    virtual std::string ErrorText(std::uint8_t status) = 0;

    // One exchange of any command of the set.
    virtual ModuleReply Exchange(std::uint8_t command, std::uint8_t parameter,
                                 const FrameData& request) = 0;
};

// The link over the program's connection: ModuleCommand through the loaded
// driver library with the record's interface and handle, to `address`, in
// the connection's turn (ArbitratedExchange). Only on the thread that owns
// the record.
class DriverModuleLink : public ModuleLink {
public:
    DriverModuleLink(const TData& data, std::uint8_t address) : data_(data), address_(address) {}

    std::uint8_t Address() const { return address_; }
    void SetAddress(std::uint8_t address) { address_ = address; }

    std::string ErrorText(std::uint8_t status) override;
    ModuleReply Exchange(std::uint8_t command, std::uint8_t parameter,
                         const FrameData& request) override;

private:
    const TData& data_;
    std::uint8_t address_;
};

// The program's connection as a caller sees it at one moment. A thread that
// does not own the record (the trend's sampling) works on such a copy
// (CopyOfConnection); its Generation says under which load of the library
// the handle was valid.
struct ConnectionLine {
    InterfaceKind Kind = ikCom;
    std::uint32_t Handle = 0;
    std::optional<std::uint64_t> Generation;  // unset: the caller owns the record
};

// The same over a copy of the connection (CopyOfConnection), for a thread
// that does not own the record. Once the library is closed or replaced its
// exchanges fail without sending anything, until it gets a new copy.
class LineModuleLink : public ModuleLink {
public:
    LineModuleLink(const ConnectionLine& line, std::uint8_t address)
        : line_(line), address_(address) {}

    std::string ErrorText(std::uint8_t status) override;
    ModuleReply Exchange(std::uint8_t command, std::uint8_t parameter,
                         const FrameData& request) override;

private:
    ConnectionLine line_;
    std::uint8_t address_;
};

}  // namespace zk

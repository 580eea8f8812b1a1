#pragma once

#include <cstdint>
#include <string>

#include "comm/ModuleLink.h"

namespace zk {

// The field-service tools' answer to a line that loses replies: each exchange
// goes through another link and, when it fails,
// - a read (registers, status, configuration cells, identification) is sent
//   again, up to `retries` more times;
// - a configuration write is sent again only after a read of the cell shows
//   that it does not hold the new value (the write may have been stored and
//   only its reply lost); a cell that holds it counts as written;
// - any other write (outputs, counters, clearing the status) is not repeated:
//   nothing reads back what it did.
// A failure that was answered by another try counts as one retry.
class RetryingModuleLink : public ModuleLink {
public:
    RetryingModuleLink(ModuleLink& inner, unsigned retries) : inner_(inner), retries_(retries) {}

    unsigned Retries() const { return count_; }

    std::string ErrorText(std::uint8_t status) override { return inner_.ErrorText(status); }
    ModuleReply Exchange(std::uint8_t command, std::uint8_t parameter,
                         const FrameData& request) override;

private:
    ModuleReply Read(std::uint8_t command, std::uint8_t parameter, const FrameData& request);
    ModuleReply WriteCell(std::uint8_t page, const FrameData& request);

    ModuleLink& inner_;
    unsigned retries_;
    unsigned count_ = 0;
};

}  // namespace zk

#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "cli/Options.h"
#include "comm/InterfaceNames.h"
#include "comm/ModuleLink.h"
#include "core/TData.h"
#include "service/RetryingModuleLink.h"

namespace zk::cli {

// The connection to use: the settings file zksetup would read (or the one in
// --settings), changed by the options. kExitOk, or an exit code and what is
// wrong.
int ResolveConnection(const Options& options, TData& data, std::string& problem);

// The connection to the module in `data`, once opened; closed at the end.
// Every exchange over it is tried again on no reply, as --retries says.
class ModuleConnection {
public:
    ModuleConnection(TData& data, const Options& options) : data_(data), options_(options) {}
    ~ModuleConnection();
    ModuleConnection(const ModuleConnection&) = delete;
    ModuleConnection& operator=(const ModuleConnection&) = delete;

    // Opens the interface and identifies the module: kExitOk, or an exit
    // code and what is wrong.
    int Open(std::string& problem);
    bool IsOpen() const { return link_ != nullptr; }
    ModuleLink& Link() { return *link_; }
    // Failed exchanges tried again, the identification's included.
    unsigned Retries() const { return identifyRetries_ + (link_ ? link_->Retries() : 0); }

private:
    TData& data_;
    const Options& options_;
    std::unique_ptr<DriverModuleLink> driverLink_;
    std::unique_ptr<RetryingModuleLink> link_;
    unsigned identifyRetries_ = 0;
};

}  // namespace zk::cli

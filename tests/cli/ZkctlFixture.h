#pragma once

// zkctl run in-process (RunZkctl) through the real driver libraries to an
// in-process simulator with three modules: a ZK-4411 at address 1 (9600 Bd),
// a ZK-4411 at 2 (19200 Bd) and a ZK-4412 at 3 (9600 Bd).

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "InProcessSimulator.h"
#include "TempFolder.h"
#include "cli/Zkctl.h"

namespace zktest {

struct Outcome {
    int Code;
    std::string Out;
    std::string Err;
};

class Zkctl : public ::testing::Test {
protected:
    void SetUp() override {
        zksim::SimulatorOptions options;
        options.Modules = Modules();
        options.Cards = false;
        options.UdpHost6.clear();
        simulator_.emplace(options);
        ASSERT_TRUE(simulator_->Running()) << simulator_->StartError();
    }
    virtual std::vector<zksim::ModuleSpec> Modules() const {
        using zksim::Model;
        return {{1, Model::ZK4411, "1.03", 4, {}, {}, {}},
                {2, Model::ZK4411, "1.03", 5, {}, {}, {}},
                {3, Model::ZK4412, "1.03", 4, {}, {}, {}}};
    }
    zksim::Simulator& Sim() { return simulator_->Sim(); }
    std::string Path(const std::string& name) const { return folder.Path() + "/" + name; }
    void FaultAt(zksim::Fault fault, std::uint64_t exchange) {
        zksim::FaultPlan plan;
        plan.Rules.push_back({fault, 0.0, exchange, 0});
        Sim().SetFaults(plan);
    }

    // zkctl with the settings of an empty folder (the defaults) unless the
    // arguments name another, over UDP unless they choose another interface.
    Outcome Run(std::vector<std::string> arguments, const std::string& input = {}) {
        std::istringstream in(input);
        return Run(std::move(arguments), in);
    }
    Outcome Run(std::vector<std::string> arguments, std::istream& in) {
        std::vector<std::string> all{"zkctl"};
        if (std::find(arguments.begin(), arguments.end(), "--settings") == arguments.end())
            all.insert(all.end(), {"--settings", folder.Path()});
        if (std::find(arguments.begin(), arguments.end(), "-i") == arguments.end())
            all.insert(all.end(), {"-i", "lan", "--udp-port", std::to_string(Sim().UdpPort())});
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<const char*> argv;
        for (const std::string& a : all) argv.push_back(a.c_str());
        std::ostringstream out, err;
        const int code =
            zk::cli::RunZkctl(static_cast<int>(argv.size()), argv.data(), out, err, in, stop);
        return {code, out.str(), err.str()};
    }
    static std::size_t Lines(const std::string& text) {
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }

    TempFolder folder;
    zk::cli::StopFlag stop = 0;

private:
    std::optional<InProcessSimulator> simulator_;
};

}  // namespace zktest

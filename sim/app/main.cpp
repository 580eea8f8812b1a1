// zkmodsim: plays ZK-4410/4411/4412 modules until SIGINT or SIGTERM;
// "zkmodsim ctl ..." talks to one that runs.

#include <signal.h>

#include <cstdio>
#include <iostream>
#include <string_view>

#include "CommandLine.h"
#include "ControlClient.h"

int main(int argc, char** argv) {
    // zkmodsim ctl COMMAND...: one command to the running simulator.
    if (argc >= 2 && std::string_view(argv[1]) == "ctl") {
        // A bare "ctl" is a usage error, with exit code 2 like a bad option.
        if (argc == 2) {
            std::cerr << "zkmodsim ctl: a command (\"zkmodsim ctl help\" lists them)\n";
            return 2;
        }
        // The arguments after "ctl" are joined with single spaces into the one text line that the
        // control client sends.
        std::string line = argv[2];
        for (int i = 3; i < argc; ++i) line += std::string(" ") + argv[i];
        return zksim::RunControlClient(line, std::cout, std::cerr);
    }

    zksim::CommandLine commandLine;
    std::string error;
    // Leaves out argv[0]; on failure the error text says why.
    if (!zksim::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), commandLine,
                                 error)) {
        std::cerr << "zkmodsim: " << error << "\n(--help lists the options)\n";
        return 2;
    }
    if (commandLine.Help) {
        std::cout << zksim::UsageText();
        return 0;
    }

    // Blocked before any thread starts, so only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A write to a closed socket or pipe then returns an error instead of ending the process.
    signal(SIGPIPE, SIG_IGN);

    // Set before Start so that failed saves reported from the serving thread reach stderr.
    commandLine.Options.SaveFailed = [](const std::string& reason) {
        std::cerr << "zkmodsim: state file not saved: " << reason << std::endl;
    };
    auto simulator = zksim::Simulator::Start(commandLine.Options, error);
    if (!simulator) {
        std::cerr << "zkmodsim: " << error << "\n";
        return 1;
    }
    // Start's warnings, such as address clashes, are printed before "ready".
    for (const auto& warning : simulator->Warnings()) std::cerr << "zkmodsim: " << warning << "\n";
    for (const auto& module : commandLine.Options.Modules)
        std::cout << "module " << zk::ModelName(module.Model) << " at address "
                  << unsigned{module.Address} << "\n";
    for (const auto& endpoint : simulator->Endpoints())
        std::cout << "listening: " << endpoint << "\n";
    // Flushed with endl, so a process reading stdout learns when every endpoint listens.
    std::cout << "ready" << std::endl;

    int received = 0;
    // The main thread waits here until SIGINT or SIGTERM; which of the two arrived is not used.
    sigwait(&stopSignals, &received);
    simulator->Stop();
    // Printed again after Stop, which may have added warnings such as a failed save.
    for (const auto& warning : simulator->Warnings()) std::cerr << "zkmodsim: " << warning << "\n";
    std::cout << "stopped" << std::endl;
    return 0;
}

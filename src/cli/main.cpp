// zkctl: the field-service tools of zksetup on the command line.
#include <csignal>
#include <iostream>

#include "cli/Zkctl.h"

namespace {

zk::cli::StopFlag stopRequested = 0;

extern "C" void RequestStop(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char* argv[]) {
    // No SA_RESTART: a wait in progress ends, and the stop is seen at once.
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::ios::sync_with_stdio(false);
    const int code = zk::cli::RunZkctl(argc, argv, std::cout, std::cerr, std::cin, stopRequested);
    std::cout.flush();
    return code;
}

/*
 * Parses the command line, loads and checks the configuration, starts the gateway and then waits
 * for signals synchronously, with no handlers, until told to stop or until the gateway finds its
 * id taken. Each way out returns one of the exit codes declared with RunZkgate.
 */
#include "gate/GatewayProgram.h"

#include <CLI/CLI.hpp>
#include <csignal>
#include <ctime>

#include "gate/ConfigLoader.h"
#include "gate/Gateway.h"
#include "gate/GatewayLog.h"

namespace zk::gate {

int RunZkgate(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app(
        "zkgate – hodnoty modulů ZK-4410/4411/4412 na brokeru MQTT, jako služba.\n"
        "SIGHUP načte konfiguraci znovu, SIGTERM bránu ukončí.",
        "zkgate");
    app.get_formatter()->label("Usage", "Použití");
    app.get_formatter()->label("OPTIONS", "VOLBY");
    app.get_formatter()->label("TEXT", "TEXT");
    app.set_help_flag("-h,--help", "vypíše nápovědu")->group("Volby");
    app.footer(
        "Návratové kódy: 0 ukončena signálem, 2 chybné volby nebo konfigurace,\n"
        "3 sériovou linku používá jiná brána, 4 k brokeru je připojena jiná brána se stejným id.");
    std::string file = "/etc/zkgate/zkgate.toml";
    bool check = false;
    app.add_option("-c,--config", file, "konfigurační soubor (TOML)")
        ->type_name("SOUBOR")
        ->capture_default_str()
        ->group("Volby");
    app.add_flag("--check", check, "jen zkontroluje konfiguraci")->group("Volby");
    // An asked-for help goes to out with code 0; any other parse error goes to err with code 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        err << "zkgate: " << e.what() << "\n";
        return kExitConfig;
    }

    GatewayLog log(err);
    GatewayConfig config;
    ConfigError error;
    // A configuration refused at start ends the program, while the same refusal after SIGHUP only
    // keeps the running one.
    if (!LoadGatewayConfig(file, config, error)) {
        log.Error("konfigurace odmítnuta: " + error.Text());
        return kExitConfig;
    }
    if (check) {
        out << file << ": konfigurace v pořádku\n";
        return kExitOk;
    }

    Gateway gateway(log);
    // Only a taken serial line ends the start here; any other result goes on into the signal loop.
    if (gateway.Start(config) == Gateway::StartResult::LineTaken) return kExitLineTaken;

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    // After 200 ms sigtimedwait returns -1, so the id check below runs about five times a second
    // even when no signal arrives.
    const timespec tick{0, 200'000'000};
    while (true) {
        const int signal = sigtimedwait(&signals, nullptr, &tick);
        // Checked before the signal, so a taken id gives exit 4 even if SIGTERM arrived in the
        // same wait.
        if (gateway.IdTaken()) {
            gateway.Stop();
            return kExitIdTaken;
        }
        if (signal == SIGTERM || signal == SIGINT) break;
        // Timeouts and any other result go round again.
        if (signal != SIGHUP) continue;
        GatewayConfig next;
        if (!LoadGatewayConfig(file, next, error)) {
            log.Error("nová konfigurace odmítnuta, běží dál předchozí: " + error.Text());
            continue;
        }
        gateway.Reload(next);
    }
    gateway.Stop();
    return kExitOk;
}

}  // namespace zk::gate

// The gateway's configuration file: what a plant's file says arrives in the
// gateway, and a file with a mistake is refused with the line and the reason.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "TempFolder.h"
#include "gate/ConfigLoader.h"

namespace zk::gate {
namespace {

const std::string kHead = R"([gateway]
id = "gw1"

[broker]
host = "broker.local"
user = "gw1"
password_file = "secret"
)";

const std::string kLanBus = R"(
[[bus]]
id = "line1"
interface = "lan"
ip = "10.0.0.5"

  [[bus.module]]
  address = 1
  din = { period_ms = 100 }
)";

class ConfigLoaderTest : public ::testing::Test {
protected:
    // Each test starts with a valid password file that only the owner may read and write, because
    // kHead's password_file points at "secret" and the loader refuses a file that others may read.
    void SetUp() override { Secret("s3cret-Pass\n", 0600); }

    // Writes the password file, then sets its mode. The temporary ofstream is destroyed at the end
    // of its statement, so the text is flushed and the file closed before chmod runs.
    void Secret(const std::string& text, mode_t mode) {
        const std::string path = folder.Path() + "/secret";
        std::ofstream(path) << text;
        chmod(path.c_str(), mode);
    }
    std::string Path() const { return folder.Path() + "/zkgate.toml"; }
    // Writes the text as zkgate.toml in the temporary folder and loads it, leaving the result in
    // config and any refusal in error for the test to inspect. The temporary stream is closed
    // before the loader opens the file.
    bool Parse(const std::string& text) {
        std::ofstream(Path()) << text;
        return LoadGatewayConfig(Path(), config, error);
    }

    zktest::TempFolder folder;
    GatewayConfig config;
    ConfigError error;
};

TEST_F(ConfigLoaderTest, APlantsFileArrivesInTheGateway) {
    ASSERT_TRUE(Parse(kHead + R"(
[commands]
enabled = true
allow = [ { bus = "line1", address = 1, dout = [0, 3], cnt = [1] } ]

[[bus]]
id = "line1"
interface = "lan"
ip = "10.0.0.5"
udp_port = 5001
udp_timeout = 1500

  [[bus.module]]
  address = 1
  ain = { period_ms = 250, inputs = [6, 0] }
  cnt = { period_ms = 100, publish_ms = 1000 }

  [[bus.module]]
  address = 12
  status = { period_ms = 0 }

[[bus]]
id = "hall-2"
interface = "modbus"
port = 3
speed = 19200
parity = "none"
reply_timeout = 200

  [[bus.module]]
  address = 7
  din = { period_ms = 50 }
)")) << error.Text();
    // The expectations below check both the values given in the file and the defaults for keys the
    // file leaves out.
    EXPECT_EQ(config.Id, "gw1");
    // No prefix is given in the file, so "zk" is the default.
    EXPECT_EQ(config.TopicPrefix, "zk");
    // No port is given, so the default is 1883, the usual MQTT port.
    EXPECT_EQ(config.Broker.Port, 1883u);
    // The trailing newline written by SetUp is not part of the password.
    EXPECT_EQ(config.Broker.Password, "s3cret-Pass");
    // The file names the password file as the relative "secret". The stored path is the one in the
    // configuration file's folder.
    EXPECT_EQ(config.Broker.PasswordFile, folder.Path() + "/secret");
    ASSERT_EQ(config.Buses.size(), 2u);

    const BusConfig& lan = config.Buses[0];
    EXPECT_EQ(lan.Interface.InterfaceType, ikLanConverter);
    EXPECT_EQ(lan.Interface.IpAddress, "10.0.0.5");
    EXPECT_EQ(lan.Interface.UdpPort, 5001u);
    EXPECT_EQ(lan.Interface.UdpTimeout, 1500u);
    ASSERT_EQ(lan.Modules.size(), 2u);
    const ModuleConfig& first = lan.Modules[0];
    EXPECT_EQ(first.Address, 1);
    EXPECT_TRUE(first.Group(ValueGroup::Ain).Enabled);
    EXPECT_EQ(first.Group(ValueGroup::Ain).Period, std::chrono::milliseconds(250));
    // The inputs keep the order they were written in, 6 before 0; they are not sorted.
    EXPECT_EQ(first.Group(ValueGroup::Ain).Inputs, (std::vector<unsigned>{6, 0}));
    EXPECT_TRUE(first.Group(ValueGroup::Cnt).Enabled);
    EXPECT_EQ(first.Group(ValueGroup::Cnt).PublishEvery, std::chrono::milliseconds(1000));
    // A group without publish_ms gets a PublishEvery of zero.
    EXPECT_EQ(first.Group(ValueGroup::Ain).PublishEvery, std::chrono::milliseconds(0));
    // A group that the module's table does not mention stays disabled.
    EXPECT_FALSE(first.Group(ValueGroup::Din).Enabled);
    // A period of 0 is accepted and kept as zero.
    EXPECT_EQ(lan.Modules[1].Group(ValueGroup::Status).Period, std::chrono::milliseconds(0));

    const BusConfig& modbus = config.Buses[1];
    EXPECT_EQ(modbus.Interface.InterfaceType, ikModbusCom);
    EXPECT_EQ(modbus.Interface.ComPort, 3);
    EXPECT_EQ(modbus.Line.SpeedIndex, 5);   // 19200 Bd
    EXPECT_EQ(modbus.Line.ParityIndex, 2);  // none
    EXPECT_EQ(modbus.Line.ReplyTimeoutMs, 200u);

    EXPECT_TRUE(config.Commands.Enabled);
    ASSERT_EQ(config.Commands.Allow.size(), 1u);
    // dout = [0, 3] becomes a bit mask: bit 0 plus bit 3 is 1 + 8 = 0x9. In the same way cnt = [1]
    // becomes 0x2.
    EXPECT_EQ(config.Commands.Allow[0].Outputs, 0x9u);
    EXPECT_EQ(config.Commands.Allow[0].Counters, 0x2u);
}

TEST_F(ConfigLoaderTest, AnInputListLeftOutMeansAllTwelveAndCommandsAreOffByDefault) {
    ASSERT_TRUE(Parse(kHead + R"(
[[bus]]
id = "line1"
interface = "com"
port = 1
  [[bus.module]]
  address = 1
  ain = { period_ms = 100 }
)")) << error.Text();
    // The module gives ain without an inputs list, so all 12 analog inputs are read.
    EXPECT_EQ(config.Buses[0].Modules[0].Group(ValueGroup::Ain).Inputs.size(), 12u);
    EXPECT_FALSE(config.Commands.Enabled);
    EXPECT_EQ(config.Buses[0].Line.SpeedIndex, 4);  // 9600 Bd
}

// One refused file. Line is the 1-based line that the error must report, or 0 when the error has
// no line, and Reason is a substring the error's reason must contain.
struct Mistake {
    const char* Name;
    std::string Text;
    int Line;
    const char* Reason;
};

TEST_F(ConfigLoaderTest, AFileWithAMistakeIsRefusedWithItsLineAndReason) {
    const std::string& head = kHead;  // 7 lines
    const std::string module = "  [[bus.module]]\n  address = 1\n  din = { period_ms = 100 }\n";
    const std::string lan = "[[bus]]\nid = \"line1\"\ninterface = \"lan\"\nip = \"10.0.0.5\"\n";
    const Mistake mistakes[] = {
        {"syntax", head + "[[bus]]\nid = line1\n", 9, "chyba zápisu TOML"},
        {"unknown key", head + lan + "  [[bus.module]]\n  address = 1\n  din = { perod_ms = 10 }\n",
         14, "neznámý klíč \"perod_ms\""},
        {"speed the module does not take",
         head + "[[bus]]\nid = \"a\"\ninterface = \"com\"\nport = 1\nspeed = 9601\n" + module, 12,
         "9601 Bd modul nezná"},
        {"unknown interface", head + "[[bus]]\nid = \"a\"\ninterface = \"lam\"\n" + module, 10,
         "neznámé rozhraní \"lam\""},
        {"key of another interface",
         head + "[[bus]]\nid = \"a\"\ninterface = \"com\"\nport = 1\nip = \"1.2.3.4\"\n" + module,
         12, "\"ip\" k rozhraní com nepatří"},
        {"module address twice", head + lan + module + module, 15,
         "modul s adresou 1 už je na sběrnici \"line1\" (řádek 12)"},
        {"address out of range", head + lan + "  [[bus.module]]\n  address = 256\n", 13,
         "\"address\" musí být od 0 do 255"},
        {"bus id twice", head + lan + module + lan + module, 15,
         "sběrnice \"line1\" už je uvedena (řádek 8)"},
        {"one COM port for two buses",
         head + "[[bus]]\nid = \"a\"\ninterface = \"com\"\nport = 2\n" + module +
             "[[bus]]\nid = \"b\"\ninterface = \"modbus\"\nport = 2\n" + module,
         15, "port COM2 už používá sběrnice \"a\""},
        {"input that does not exist",
         head + lan +
             "  [[bus.module]]\n  address = 1\n  ain = { period_ms = 5, inputs = [3, 12] }\n",
         14, "\"inputs\" smí obsahovat jen čísla od 0 do 11"},
        {"period left out", head + lan + "  [[bus.module]]\n  address = 1\n  cnt = { }\n", 14,
         "chybí klíč \"period_ms\""},
        {"UDP time-out below the converter's least", head + lan + "udp_timeout = 500\n" + module,
         12, "\"udp_timeout\" musí být od 1000"},
        {"gateway id that is no topic level",
         "[gateway]\nid = \"gw/1\"\n[broker]\nhost = \"b\"\n" + lan + module, 2, "\"id\" brány"},
        {"no gateway table", "[broker]\nhost = \"b\"\n" + lan + module, 0,
         "chybí tabulka [gateway]"},
        {"no bus", head, 0, "není uvedena žádná sběrnice"},
        {"bus without modules", head + lan, 8, "nemá žádný modul"},
        {"allow-list naming an unknown bus",
         head + "[commands]\nallow = [ { bus = \"line9\", address = 1, dout = [0] } ]\n" + lan +
             module,
         9, "neznámou sběrnici \"line9\""},
        {"allow-list allowing nothing",
         head + lan + module + "[commands]\nallow = [ { bus = \"line1\", address = 1 } ]\n", 16,
         "nepovoluje nic"},
        {"output that does not exist",
         head + lan + module +
             "[commands]\nallow = [ { bus = \"line1\", address = 1, dout = [32] } ]\n",
         16, "\"dout\" smí obsahovat jen čísla od 0 do 31"},
        {"client certificate without its key",
         "[gateway]\nid = \"g\"\n[broker]\nhost = \"b\"\nca_file = \"secret\"\ncert_file = "
         "\"secret\"\n" +
             lan + module,
         6, "\"cert_file\" i \"key_file\""},
    };
    for (const Mistake& m : mistakes) {
        // Names the case in any failure message, because all the cases run in one test.
        SCOPED_TRACE(m.Name);
        EXPECT_FALSE(Parse(m.Text));
        EXPECT_EQ(error.Line, m.Line) << error.Text();
        EXPECT_NE(error.Reason.find(m.Reason), std::string::npos) << error.Text();
        // The full text must start with the file path, then ":<line>" only when there is a line,
        // then ": ". The rfind with position 0 only matches at the very start.
        EXPECT_EQ(
            error.Text().rfind(Path() + (m.Line > 0 ? ":" + std::to_string(m.Line) : "") + ": ", 0),
            0u)
            << error.Text();
    }
}

TEST_F(ConfigLoaderTest, APasswordFileOthersMayReadIsRefusedAndItsContentNeverShown) {
    // Each mode lets the group or others read or write the file, and each one must be refused.
    for (const mode_t mode : {0640, 0604, 0660, 0622}) {
        Secret("s3cret-Pass\n", mode);
        EXPECT_FALSE(Parse(kHead + kLanBus));
        EXPECT_EQ(error.Line, 7) << error.Text();
        EXPECT_NE(error.Reason.find("chmod 600 " + folder.Path() + "/secret"), std::string::npos)
            << error.Text();
        // The password must not leak into the error, even though the file could be read.
        EXPECT_EQ(error.Text().find("s3cret"), std::string::npos);
    }
    // An empty password file is refused, and a missing one is refused with a different reason.
    Secret("", 0600);
    EXPECT_FALSE(Parse(kHead + kLanBus));
    EXPECT_NE(error.Reason.find("je prázdný"), std::string::npos) << error.Text();
    std::remove((folder.Path() + "/secret").c_str());
    EXPECT_FALSE(Parse(kHead + kLanBus));
    EXPECT_NE(error.Reason.find("nelze otevřít"), std::string::npos) << error.Text();
}

TEST_F(ConfigLoaderTest, TheFirstLineOfThePasswordFileIsThePassword) {
    // The cases cover a file without a newline, a file with a newline, and a CRLF line followed by
    // more text. All three give the same password, so "\r" is stripped and later lines are
    // ignored.
    for (const char* text : {"s3cret-Pass", "s3cret-Pass\n", "s3cret-Pass\r\nsecond line\n"}) {
        // Mode 0400 is read-only for the owner, and it is accepted as well as 0600.
        Secret(text, 0400);
        ASSERT_TRUE(Parse(kHead + kLanBus)) << error.Text();
        EXPECT_EQ(config.Broker.Password, "s3cret-Pass");
    }
}

}  // namespace
}  // namespace zk::gate

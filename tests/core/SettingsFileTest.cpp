/*
 * Exercises ReadSettings and WriteSettings on a TData record against a settings file in a fresh
 * temporary folder per test. Files are written from UTF-8 text converted to Windows-1250 and
 * converted back when read, so expectations stay readable. The tests cover how values are parsed,
 * cut or defaulted, how names, quotes, blanks, comments and repeats are read, and that a save
 * changes only the keys it owns. A save keeps every other line, line break and letter case.
 * Failures, oversized files, permissions and the move to the user's configuration folder when the
 * program folder is unwritable are checked too.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "FileBytes.h"
#include "ScopedEnv.h"
#include "TempFolder.h"
#include "core/SettingsFile.h"
#include "protocol/Win1250.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public ::testing::Test {
protected:
    // The folder is set before anything asks for SettingsFilePath, and data starts from the
    // defaults that several tests compare against.
    void SetUp() override {
        SetSettingsFolder(folder.Path());
        SetDefaults(&data);
    }
    void TearDown() override {
        // TearDown runs before the members are destroyed, so write permission is back before the
        // temporary folder is removed.
        chmod(folder.Path().c_str(), 0700);  // so the folder can be removed
        SetSettingsFolder({});
    }

    // Writes the file from UTF-8 text, stored as Windows-1250 like the real one.
    void WriteFile(const std::string& utf8) { WriteRaw(Utf8ToWin1250(utf8)); }
    // Bytes go to disk unchanged, for files that are not valid text.
    void WriteRaw(const std::string& bytes) { zktest::WriteFileBytes(SettingsFilePath(), bytes); }
    std::string ReadFile() const {
        return Win1250ToUtf8(zktest::ReadFileBytes(SettingsFilePath()));
    }

    zktest::TempFolder folder;
    TData data;
};

// Without a file the read returns false and leaves every field at its default. A null record is
// refused by both calls.
TEST_F(SettingsFileTest, NoFileKeepsDefaults) {
    EXPECT_FALSE(ReadSettings(&data));
    TData defaults;
    SetDefaults(&defaults);
    EXPECT_EQ(data.InterfaceType, defaults.InterfaceType);
    EXPECT_EQ(data.ModuleAddress, defaults.ModuleAddress);
    EXPECT_EQ(data.IpAddress, defaults.IpAddress);
    EXPECT_FALSE(ReadSettings(nullptr));
    EXPECT_FALSE(WriteSettings(nullptr));
}

// "ZK-9020" is kind 3. Keys the file lacks keep their defaults: address 1, 9600 baud and UDP port
// 5000.
TEST_F(SettingsFileTest, OnlyInterfaceKey) {
    WriteFile("[Připojení]\nRozhraní=ZK-9020\n");
    EXPECT_TRUE(ReadSettings(&data));
    EXPECT_EQ(data.InterfaceType, 3);
    EXPECT_EQ(data.ModuleAddress, 1);
    EXPECT_EQ(data.BaudRate, 9600u);
    EXPECT_EQ(data.UdpPort, 5000u);
}

// With this interface value the read returns false and does not take the Adresa key, so the
// address stays 1.
TEST_F(SettingsFileTest, InterfaceValueJklMeansNoInterface) {
    WriteFile("[Připojení]\nRozhraní=jkl\nAdresa=9\n");
    EXPECT_FALSE(ReadSettings(&data));
    EXPECT_EQ(data.ModuleAddress, 1);
}

// The interface value must match exactly: "zk-9020" gives kind 0, yet the read succeeds and takes
// Adresa=7.
TEST_F(SettingsFileTest, InterfaceNameMatchesExactlyButOtherKeysAreRead) {
    WriteFile("[Připojení]\nRozhraní=zk-9020\nAdresa=7\n");
    EXPECT_TRUE(ReadSettings(&data));
    EXPECT_EQ(data.InterfaceType, 0);
    EXPECT_EQ(data.ModuleAddress, 7);
}

// Out-of-range numbers are cut to the field's width: address 300 becomes 44, port 259 - 256 = 3
// and base 70000 - 65536 = 4464. A text that is not a number, or an empty value, keeps the current
// value. The IP address is taken as text, so a host name is accepted.
TEST_F(SettingsFileTest, ValuesAreCutOrDefaulted) {
    WriteFile(
        "[Připojení]\nRozhraní=Modbus COMx\nAdresa=300\nRychlost=abc\nParita=2\n"
        "[COMx]\nČíslo portu=259\n"
        "[ZK-9040]\nBázová adresa=70000\n"
        "[ZK-9010]\nIP adresa=plc-hala.local\nUDP port=\nUDP timeout=2500\n"
        "[ZK-9050U]\nŘadič EUART=3\n");
    // Set to 5 beforehand to show that the read sets IpVersion to 4 though the file has no key for
    // it.
    data.IpVersion = 5;
    EXPECT_TRUE(ReadSettings(&data));
    EXPECT_EQ(data.InterfaceType, 5);
    EXPECT_EQ(data.ModuleAddress, 44);
    EXPECT_EQ(data.BaudRate, 9600u);  // not a number: the current value
    EXPECT_EQ(data.Parity, 2);
    EXPECT_EQ(data.ComPort, 3);
    EXPECT_EQ(data.IsaBaseAddress, 70000 - 65536);
    EXPECT_EQ(data.IpAddress, "plc-hala.local");
    EXPECT_EQ(data.UdpPort, 5000u);  // empty: the current value
    EXPECT_EQ(data.UdpTimeout, 2500u);
    EXPECT_EQ(data.EuartController, 3);
    EXPECT_EQ(data.IpVersion, 4);
}

// The 32-bit fields take a negative number as its two's complement; saved and
// read again they must keep it, not fall back to the defaults.
TEST_F(SettingsFileTest, NegativeNumbersInUnsignedFieldsSaveAndReadBackTheSame) {
    WriteFile(
        "[Připojení]\nRozhraní=ZK-9010\nRychlost=-1\n"
        "[ZK-9010]\nUDP port=-2\nUDP timeout=-2147483648\n");
    ASSERT_TRUE(ReadSettings(&data));
    // The two's complement worked out: -1 is 2^32 - 1, -2 is 2^32 - 2 and -2147483648 is 2^31.
    EXPECT_EQ(data.BaudRate, 4294967295u);
    EXPECT_EQ(data.UdpPort, 4294967294u);
    EXPECT_EQ(data.UdpTimeout, 2147483648u);
    ASSERT_TRUE(WriteSettings(&data));

    TData back;
    SetDefaults(&back);
    ASSERT_TRUE(ReadSettings(&back));
    EXPECT_EQ(back.BaudRate, data.BaudRate);
    EXPECT_EQ(back.UdpPort, data.UdpPort);
    EXPECT_EQ(back.UdpTimeout, data.UdpTimeout);
}

// The save writes the PCI card kind under the name "ZK-9030" with its address and rate. It does
// not write the COM port or parity, so the file's 4 and 1 remain. The ISA base read back is 672,
// not the 0x100 set on the record. Comments, an unknown key and a foreign section survive.
TEST_F(SettingsFileTest, SaveKeepsOtherSectionsKeysAndComments) {
    WriteFile(
        "; nastavení dílny\n"
        "[Připojení]\nRozhraní=COMx\nAdresa=3\nRychlost=1200\nParita=1\nPoznámka=nechat\n"
        "[COMx]\nČíslo portu=4\n"
        "[ZK-9040]\nBázová adresa=672\n"
        "; LAN\n[ZK-9010]\nIP adresa=10.0.0.9\nUDP port=6000\nUDP timeout=3000\n"
        "[ZK-9050U]\nŘadič EUART=2\n"
        "[Cizí]\nklíč=hodnota\n");
    data.InterfaceType = ikPciCard;
    data.ModuleAddress = 5;
    data.BaudRate = 19200;
    data.ComPort = 9;
    data.IsaBaseAddress = 0x100;
    ASSERT_TRUE(WriteSettings(&data));

    TData back;
    SetDefaults(&back);
    ASSERT_TRUE(ReadSettings(&back));
    EXPECT_EQ(back.InterfaceType, 2);
    EXPECT_EQ(back.ModuleAddress, 5);
    EXPECT_EQ(back.BaudRate, 19200u);
    EXPECT_EQ(back.Parity, 1);   // not written for this kind
    EXPECT_EQ(back.ComPort, 4);  // kept
    EXPECT_EQ(back.IsaBaseAddress, 672);
    EXPECT_EQ(back.IpAddress, "10.0.0.9");
    EXPECT_EQ(back.UdpPort, 6000u);
    EXPECT_EQ(back.EuartController, 2);

    const std::string text = ReadFile();
    EXPECT_NE(text.find("; nastavení dílny"), std::string::npos);
    EXPECT_NE(text.find("; LAN"), std::string::npos);
    EXPECT_NE(text.find("Poznámka=nechat"), std::string::npos);
    EXPECT_NE(text.find("[Cizí]"), std::string::npos);
    EXPECT_NE(text.find("klíč=hodnota"), std::string::npos);
    EXPECT_NE(text.find("Rozhraní=ZK-9030"), std::string::npos);
}

// The file is read as the Windows profile functions read it.
TEST_F(SettingsFileTest, ReadLikeTheWindowsProfileFunctions) {
    struct Case {
        const char* What;
        const char* File;  // UTF-8 here, Windows-1250 on disk
        std::uint8_t Interface;
        std::uint8_t Address;
        std::string Ip;
    };
    const Case cases[] = {
        {"double quotes", "[Připojení]\nRozhraní=\"ZK-9020\"\nAdresa=\"7\"\n", 3, 7,
         kDefaultIpAddress},
        {"single quotes", "[Připojení]\nRozhraní='ZK-9010'\n[ZK-9010]\nIP adresa='10.1.2.3'\n", 4,
         1, "10.1.2.3"},
        {"unmatched quote kept", "[Připojení]\nRozhraní=\"ZK-9020\nAdresa=\"7'\n", 0, 1,
         kDefaultIpAddress},
        {"blanks around", "[ Připojení ]\n  Rozhraní  =  ZK-9040  \nAdresa = 9\n", 1, 9,
         kDefaultIpAddress},
        {"first of two keys",
         "[Připojení]\nRozhraní=ZK-9040\nAdresa=3\nRozhraní=ZK-9030\nAdresa=4\n", 1, 3,
         kDefaultIpAddress},
        {"first of two sections", "[Připojení]\nRozhraní=ZK-9020\n[Připojení]\nRozhraní=ZK-9010\n",
         3, 1, kDefaultIpAddress},
        {"names in another case",
         "[PŘIPOJENÍ]\nROZHRANÍ=ZK-9010\nadresa=12\n[zk-9010]\nip ADRESA=10.0.0.5\n", 4, 12,
         "10.0.0.5"},
        {"comment line", "[Připojení]\n;Rozhraní=ZK-9040\nRozhraní=ZK-9020\n", 3, 1,
         kDefaultIpAddress},
        {"key only in a later section",
         "[Připojení]\nRozhraní=ZK-9010\n[Cizí]\nAdresa=7\nIP adresa=10.9.9.9\n[Připojení]\n"
         "Adresa=8\n",
         4, 1, kDefaultIpAddress},
    };
    // Each case rewrites the file and reads into a fresh record, so no case sees another's values.
    for (const Case& c : cases) {
        WriteFile(c.File);
        TData read;
        SetDefaults(&read);
        EXPECT_TRUE(ReadSettings(&read)) << c.What;
        EXPECT_EQ(read.InterfaceType, c.Interface) << c.What;
        EXPECT_EQ(read.ModuleAddress, c.Address) << c.What;
        EXPECT_EQ(read.IpAddress, c.Ip) << c.What;
    }
}

// A key the connection section lacks goes into that section, not into a later
// section that holds the same key.
TEST_F(SettingsFileTest, SaveAddsAMissingKeyToItsOwnSection) {
    WriteFile("[Připojení]\nRozhraní=COMx\n[Cizí]\nAdresa=7\n[Připojení]\nRychlost=1200\n");
    data.ModuleAddress = 5;
    ASSERT_TRUE(WriteSettings(&data));
    EXPECT_EQ(ReadFile(),
              "[Připojení]\nRozhraní=COMx\nAdresa=5\nRychlost=9600\n[Cizí]\nAdresa=7\n"
              "[Připojení]\nRychlost=1200\n\n[COMx]\nČíslo portu=1\n");
}

// A section or key written in another letter case is the one the save
// updates: nothing is added beside it, nothing else of the file changes.
TEST_F(SettingsFileTest, SaveUpdatesNamesWrittenInAnotherCaseInPlace) {
    const std::string before =
        "; dílna\r\n[připojení]\r\nrozhraní=COMx\r\nADRESA=3\r\nRychlost=1200\r\n"
        "[comx]\r\nčíslo PORTU=4\r\n[Cizí]\r\nklíč = \"hodnota\"\r\n";
    WriteFile(before);
    data.InterfaceType = ikModbusCom;
    data.ModuleAddress = 8;
    data.BaudRate = 19200;
    data.ComPort = 6;
    data.Parity = 2;
    ASSERT_TRUE(WriteSettings(&data));
    EXPECT_EQ(ReadFile(),
              "; dílna\r\n[připojení]\r\nrozhraní=Modbus "
              "COMx\r\nADRESA=8\r\nRychlost=19200\r\nParita=2\r\n"
              "[comx]\r\nčíslo PORTU=6\r\n[Cizí]\r\nklíč = \"hodnota\"\r\n");
}

// A lone CR ends a line as LF and CR LF do, so that no value holds a line
// break: what is read is saved as it was read, and reads back the same. Each
// line keeps its own break through a save.
TEST_F(SettingsFileTest, LoneCarriageReturnEndsALine) {
    WriteFile(
        "[Připojení]\rRozhraní=ZK-9010\r\nAdresa=4\n[ZK-9010]\r"
        "IP adresa=10.0.0.9\r\r; dílna\nUDP port=6000\r");
    ASSERT_TRUE(ReadSettings(&data));
    EXPECT_EQ(data.InterfaceType, 4);
    EXPECT_EQ(data.ModuleAddress, 4);
    EXPECT_EQ(data.IpAddress, "10.0.0.9");
    EXPECT_EQ(data.UdpPort, 6000u);

    data.ModuleAddress = 5;
    ASSERT_TRUE(WriteSettings(&data));
    EXPECT_EQ(ReadFile(),
              "[Připojení]\rRozhraní=ZK-9010\r\nAdresa=5\nRychlost=9600\r[ZK-9010]\r"
              "IP adresa=10.0.0.9\r\r; dílna\nUDP port=6000\rUDP timeout=2000\r");
    TData back;
    SetDefaults(&back);
    ASSERT_TRUE(ReadSettings(&back));
    EXPECT_EQ(back.IpAddress, "10.0.0.9");
    EXPECT_EQ(back.ModuleAddress, 5);
}

// Writing the EUART kind puts its section name and controller key on disk in Windows-1250.
TEST_F(SettingsFileTest, FileIsWindows1250) {
    data.InterfaceType = ikPciEuartCard;
    data.EuartController = 1;
    ASSERT_TRUE(WriteSettings(&data));
    const std::string raw = zktest::ReadFileBytes(SettingsFilePath());
    EXPECT_NE(raw.find(Utf8ToWin1250("[Připojení]")), std::string::npos);
    EXPECT_NE(raw.find(Utf8ToWin1250("Řadič EUART=1")), std::string::npos);
    // If the UTF-8 spelling is absent, nothing was written unconverted.
    EXPECT_EQ(raw.find("Připojení"), std::string::npos);  // no UTF-8 in the file
}

// Kind 9 has no name of its own, so it is written as "COMx" and read back as a COM kind. The
// checks below show that each kind saves only its own section. The fields of other kinds read back
// as defaults: port 1, base 0x300, the default IP address, timeout 2000, controller 0 and parity
// 0.
TEST_F(SettingsFileTest, PerKindKeysRoundTrip) {
    struct Case {
        std::uint8_t Kind;
        const char* Name;
    };
    const Case cases[] = {{0, "COMx"},    {1, "ZK-9040"},     {2, "ZK-9030"},  {3, "ZK-9020"},
                          {4, "ZK-9010"}, {5, "Modbus COMx"}, {6, "ZK-9050U"}, {9, "COMx"}};
    for (const auto& c : cases) {
        // Removing the file means an earlier kind's section cannot show up in this kind's read.
        fs::remove(SettingsFilePath());
        TData out;
        SetDefaults(&out);
        out.InterfaceType = static_cast<InterfaceKind>(c.Kind);
        out.ComPort = 7;
        out.IsaBaseAddress = 0x2A0;
        out.IpAddress = "192.0.2.1";
        out.UdpPort = 7000;
        out.UdpTimeout = 1500;
        out.EuartController = 2;
        out.Parity = 2;
        ASSERT_TRUE(WriteSettings(&out));
        const std::string text = ReadFile();
        EXPECT_NE(text.find(std::string("Rozhraní=") + c.Name + "\n"), std::string::npos) << c.Name;
        TData back;
        SetDefaults(&back);
        ASSERT_TRUE(ReadSettings(&back));
        const bool com = c.Kind == 0 || c.Kind == 5 || c.Kind > 6;
        EXPECT_EQ(back.ComPort, com ? 7 : 1) << c.Name;
        EXPECT_EQ(back.IsaBaseAddress, c.Kind == 1 ? 0x2A0 : 0x300) << c.Name;
        EXPECT_EQ(back.IpAddress, c.Kind == 4 ? "192.0.2.1" : kDefaultIpAddress) << c.Name;
        EXPECT_EQ(back.UdpTimeout, c.Kind == 4 ? 1500u : 2000u) << c.Name;
        EXPECT_EQ(back.EuartController, c.Kind == 6 ? 2 : 0) << c.Name;
        EXPECT_EQ(back.Parity, c.Kind == 5 ? 2 : 0) << c.Name;
    }
}

// A COM save does not write Parita, so the 2 from the Modbus save stays in the file and is read
// back.
TEST_F(SettingsFileTest, ParityFromEarlierModbusSaveSurvivesComSave) {
    data.InterfaceType = ikModbusCom;
    data.Parity = 2;
    ASSERT_TRUE(WriteSettings(&data));
    data.InterfaceType = ikCom;
    data.Parity = 0;
    ASSERT_TRUE(WriteSettings(&data));
    TData back;
    SetDefaults(&back);
    ASSERT_TRUE(ReadSettings(&back));
    EXPECT_EQ(back.InterfaceType, 0);
    EXPECT_EQ(back.Parity, 2);
}

// The line breaks in the value cannot start new lines, so no second Adresa key appears and the
// address stays 1.
TEST_F(SettingsFileTest, LineBreakInIpAddressCannotAddKeys) {
    data.InterfaceType = ikLanConverter;
    data.IpAddress = "10.0.0.1\n[Připojení]\nAdresa=99";
    ASSERT_TRUE(WriteSettings(&data));
    TData back;
    SetDefaults(&back);
    ASSERT_TRUE(ReadSettings(&back));
    EXPECT_EQ(back.ModuleAddress, 1);
}

// The calibration record's reference and technician: kept in their own
// section, read whether or not the file names an interface, saved only once
// they were set, every other line as it was.
TEST_F(SettingsFileTest, CalibrationSectionRoundTrips) {
    WriteFile("; dílna\n[Kalibrace]\nTechnik=Jiří Dvořák\nPoznámka=nechat\n");
    EXPECT_FALSE(ReadSettings(&data));  // no interface named
    EXPECT_TRUE(data.Calibration.Remembered);
    EXPECT_EQ(data.Calibration.Technician, "Jiří Dvořák");
    EXPECT_EQ(data.Calibration.ReferenceMaker, "");

    data.Calibration.ReferenceMaker = "Kalibrátory a.s.";
    data.Calibration.ReferenceCertificateDue = "31.12.2026";
    data.Calibration.ReferenceUncertainty = "0,01 % ± 0,2 mV";
    data.Calibration.Ambient = "23 °C\n[Připojení]\nAdresa=99";  // one line in the file
    ASSERT_TRUE(WriteSettings(&data));
    TData back;
    SetDefaults(&back);
    ASSERT_TRUE(ReadSettings(&back));
    EXPECT_EQ(back.ModuleAddress, 1);
    EXPECT_EQ(back.Calibration.Technician, "Jiří Dvořák");
    EXPECT_EQ(back.Calibration.ReferenceMaker, "Kalibrátory a.s.");
    EXPECT_EQ(back.Calibration.ReferenceCertificateDue, "31.12.2026");
    EXPECT_EQ(back.Calibration.ReferenceUncertainty, "0,01 % ± 0,2 mV");
    const std::string text = ReadFile();
    EXPECT_NE(text.find("; dílna"), std::string::npos);
    EXPECT_NE(text.find("Poznámka=nechat"), std::string::npos);
    EXPECT_NE(text.find("Etalon výrobce=Kalibrátory a.s."), std::string::npos);

    // A record that never set them adds no section.
    ASSERT_TRUE(fs::remove(SettingsFilePath()));
    TData plain;
    SetDefaults(&plain);
    ASSERT_TRUE(WriteSettings(&plain));
    EXPECT_EQ(ReadFile().find("Kalibrace"), std::string::npos);
}

// The inputs are leading NUL bytes, an unclosed section, empty names, 5000 0xFF bytes and 200000
// '[' characters. Whatever the first read finds, the save must succeed, and the file it leaves
// must read back as naming an interface.
TEST_F(SettingsFileTest, CorruptAndBinaryFilesNeverCrash) {
    const std::string files[] = {
        std::string("\0\1\2\3[Připojení]\nRozhraní=ZK-9020\n", 30),
        "[Připojení\nRozhraní=ZK-9020\n===\n[]\n=x\n",
        "[Připojení]\nRozhraní=ZK-9020\n" + std::string(5000, '\xFF') + "\n[\n",
        std::string(200000, '['),
    };
    for (const auto& bytes : files) {
        WriteRaw(bytes);
        TData read;
        SetDefaults(&read);
        ReadSettings(&read);  // whatever it finds; it must not crash
        EXPECT_TRUE(WriteSettings(&read));
        TData back;
        SetDefaults(&back);
        EXPECT_TRUE(ReadSettings(&back));
    }
}

// Padding runs up to 6u << 20 = 6291456 bytes. The read still takes the keys, but the save
// refuses, names the path in its failure text and leaves the size unchanged.
TEST_F(SettingsFileTest, HugeFileIsReadButNeverOverwritten) {
    std::string bytes = Utf8ToWin1250("[Připojení]\nRozhraní=ZK-9010\nAdresa=12\n");
    bytes += "[Výplň]\n";
    while (bytes.size() < (6u << 20)) bytes += "klíč=" + std::string(100, 'x') + "\n";
    WriteRaw(bytes);
    EXPECT_TRUE(ReadSettings(&data));
    EXPECT_EQ(data.InterfaceType, 4);
    EXPECT_EQ(data.ModuleAddress, 12);
    std::string failure;
    EXPECT_FALSE(WriteSettings(&data, failure));
    EXPECT_NE(failure.find(SettingsFilePath()), std::string::npos) << failure;
    EXPECT_EQ(fs::file_size(SettingsFilePath()), bytes.size());
}

TEST_F(SettingsFileTest, UnwritableFolderReportsFalseAndKeepsTheFile) {
    WriteFile("[Připojení]\nRozhraní=ZK-9020\n");
    // Root ignores permission bits, so the 0500 part runs only for other users.
    if (geteuid() != 0) {
        chmod(folder.Path().c_str(), 0500);
        EXPECT_FALSE(WriteSettings(&data));
        chmod(folder.Path().c_str(), 0700);
        EXPECT_NE(ReadFile().find("ZK-9020"), std::string::npos);
    }
    // Even root cannot create files in /proc.
    SetSettingsFolder("/proc");
    zktest::ScopedEnv config("XDG_CONFIG_HOME", "/proc/no-such-folder");
    std::string failure;
    EXPECT_FALSE(WriteSettings(&data, failure));
    // The failure text names the configuration path that could not be made.
    EXPECT_NE(failure.find("/proc/no-such-folder"), std::string::npos) << failure;
    SetSettingsFolder(folder.Path());
}

// An installed copy: the program's folder cannot be written, so the settings
// go to the user's configuration folder (made when missing) and are read from
// there at the next start.
TEST_F(SettingsFileTest, AnUnwritableProgramFolderKeepsTheSettingsInTheConfigFolder) {
    SetSettingsFolder("/proc");
    const std::string configHome = folder.Path() + "/config";
    zktest::ScopedEnv config("XDG_CONFIG_HOME", configHome);
    data.InterfaceType = ikLanConverter;
    data.ModuleAddress = 17;
    std::string failure;
    ASSERT_TRUE(WriteSettings(&data, failure)) << failure;
    const std::string file = configHome + "/zksetup/zksetup.ini";
    EXPECT_EQ(SettingsFilePath(), file);
    EXPECT_NE(Win1250ToUtf8(zktest::ReadFileBytes(file)).find("Adresa=17"), std::string::npos);
    EXPECT_EQ(fs::status(configHome + "/zksetup").permissions(), fs::perms::owner_all);

    TData back;
    SetDefaults(&back);
    ASSERT_TRUE(ReadSettings(&back));
    EXPECT_EQ(back.InterfaceType, 4);
    EXPECT_EQ(back.ModuleAddress, 17);
}

// After two saves the folder holds only zksetup.ini, so a save leaves no other file behind.
TEST_F(SettingsFileTest, SaveLeavesNoTemporaryFiles) {
    ASSERT_TRUE(WriteSettings(&data));
    ASSERT_TRUE(WriteSettings(&data));
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        EXPECT_EQ(entry.path().filename(), "zksetup.ini");
        ++files;
    }
    EXPECT_EQ(files, 1);
}

// A save keeps the file's 0640 mode.
TEST_F(SettingsFileTest, SaveKeepsFilePermissions) {
    WriteFile("[Připojení]\nRozhraní=COMx\n");
    chmod(SettingsFilePath().c_str(), 0640);
    ASSERT_TRUE(WriteSettings(&data));
    struct stat st {};
    ASSERT_EQ(stat(SettingsFilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace zk

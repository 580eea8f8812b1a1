// The tool's settings file reader on any file, through ReadSettings. What it
// reads, the tool saves when it exits and reads at the next start: saving the
// settings read must give a file that reads as the same settings.

#include <cstdlib>
#include <fstream>
#include <string>

#include "FuzzFolder.h"
#include "core/SettingsFile.h"
#include "core/TData.h"

namespace {

const std::string& Folder() {
    static const zkfuzz::FuzzFolder folder("zk-fuzz-settings");
    static const bool pointed = (zk::SetSettingsFolder(folder.Path()), true);
    static_cast<void>(pointed);
    return folder.Path();
}

bool SameSettings(const zk::TData& a, const zk::TData& b) {
    return a.InterfaceType == b.InterfaceType && a.ModuleAddress == b.ModuleAddress &&
           a.BaudRate == b.BaudRate && a.Parity == b.Parity &&
           a.IsaBaseAddress == b.IsaBaseAddress && a.ComPort == b.ComPort &&
           a.IpAddress == b.IpAddress && a.UdpPort == b.UdpPort && a.UdpTimeout == b.UdpTimeout &&
           a.IpVersion == b.IpVersion && a.EuartController == b.EuartController;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = Folder() + "/" + zk::kSettingsFileName;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    zk::TData first;
    zk::SetDefaults(&first);
    if (!zk::ReadSettings(&first)) return 0;

    if (!zk::WriteSettings(&first)) std::abort();
    zk::TData second;
    zk::SetDefaults(&second);
    if (!zk::ReadSettings(&second) || !SameSettings(first, second)) std::abort();
    return 0;
}

#pragma once

#include <string>

namespace zkplatform {

// True when the file at `path` is a complete ELF shared object for the machine
// this program runs on: its class, byte order and machine are this build's,
// it is of type ET_DYN, and its program header table, its section header
// table and the file part of every loadable segment lie within the file. A
// file cut short would otherwise be mapped and kill the process at its first
// use (SIGBUS).
bool IsCompleteSharedObject(const std::string& path);

}  // namespace zkplatform

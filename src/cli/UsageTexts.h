#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace zk::cli {

// The command-line parser in Czech: its help labels, checks that refuse in
// Czech, and a Czech text for each of its refusals.

// Help labels ("Použití", "VOLBY", ...).
void TranslateHelp(CLI::App& app);

// A whole number (decimal, or 0x... as the parser reads it) from `low` to
// `high`: "hodnota 256 není v rozsahu 0-255".
CLI::Validator NumberIn(long long low, long long high);

// One of the words: "hodnota x není jedna z: ain, din, status, cnt".
CLI::Validator OneOf(const std::vector<std::string>& words);

// The parser's refusal in Czech ("chybí podpříkaz", "--address: hodnota 256
// není v rozsahu 0-255"); one the table does not know keeps the parser's text
// in brackets.
std::string UsageErrorText(const CLI::ParseError& error);

}  // namespace zk::cli

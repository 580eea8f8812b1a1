/*
 * Puts CLI11's parser into Czech in three ways. It sets the labels used in help output. It
 * provides two validators whose refusals are written in Czech. It keeps a table of regular
 * expressions that rewrites the parser's English error messages into Czech, using the captured
 * parts. The table is built once, on first use, and is tried in order: the first pattern that
 * matches the whole message decides the text.
 */
#include "cli/UsageTexts.h"

#include <cerrno>
#include <cstdlib>
#include <regex>

namespace zk::cli {
namespace {

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    // A separator goes before every word but the first. An empty list gives an empty string.
    for (const std::string& word : words) text += (text.empty() ? "" : ", ") + word;
    return text;
}

// The parser's messages and their Czech texts; $1... are the parts in brackets.
struct Translation {
    std::regex English;
    const char* Czech;
};

const std::vector<Translation>& Translations() {
    // A function-local static, so the regexes are compiled once, thread-safely, on the first
    // error, rather than on every lookup.
    static const std::vector<Translation> table = [] {
        // Order matters, because the first full match wins. "A subcommand is required" must come
        // before "(.+) is required", or it would become "chybí povinný argument A subcommand".
        // Likewise, the specific messages must precede "(.+) requires (.+)".
        const std::pair<const char*, const char*> pairs[] = {
            {"A subcommand is required", "chybí podpříkaz"},
            {"Requires at least \\d+ subcommands", "chybí podpříkaz"},
            {"(.+) is required", "chybí povinný argument $1"},
            {"The following argument was not expected: (.*)", "nečekaný argument: $1"},
            {"The following arguments were not expected: (.*)", "nečekané argumenty: $1"},
            {"Could not convert: (.+) = (.*)", "$1: hodnotu $2 nelze přečíst"},
            {"The value (.+) is not an allowed value for (.+)", "$2: hodnota $1 není dovolena"},
            {"(.+): too many inputs for a flag", "$1 je přepínač bez hodnoty"},
            {"(.+): Should be true/false or a number", "$1 je přepínač bez hodnoty"},
            {"Expected exactly (\\d+) arguments? to (.+), got (\\d+)",
             "$2: zadáno hodnot $3, čeká se $1"},
            {"(.+): At least (\\d+) required but received (\\d+)",
             "$1: zadáno hodnot $3, nejméně $2"},
            {"(.+): At Most (\\d+) required but received (\\d+)",
             "$1: zadáno hodnot $3, nejvýše $2"},
            {"(.+): \\d+ required .* missing", "$1: chybí hodnota"},
            {"(.+) requires (.+)", "$1 vyžaduje $2"},
            {"(.+) excludes (.+)", "$1 nelze použít spolu s $2"},
            {"(.+): Value (.+) not in range (.+) to (.+)", "$1: hodnota $2 není v rozsahu $3-$4"},
            {"(.+): Value (.+) could not be converted", "$1: hodnotu $2 nelze přečíst"},
        };
        std::vector<Translation> list;
        for (const auto& [english, czech] : pairs) list.push_back({std::regex(english), czech});
        return list;
    }();
    return table;
}

}  // namespace

void TranslateHelp(CLI::App& app) {
    auto formatter = app.get_formatter();
    formatter->label("Usage", "Použití");
    formatter->label("OPTIONS", "VOLBY");
    formatter->label("SUBCOMMAND", "PODPŘÍKAZ");
    formatter->label("SUBCOMMANDS", "PODPŘÍKAZY");
    formatter->label("Positionals", "Argumenty");
    formatter->label("REQUIRED", "POVINNÉ");
    formatter->label("TEXT", "TEXT");
    formatter->column_width(34);
}

CLI::Validator NumberIn(long long low, long long high) {
    return CLI::Validator(
        [low, high](std::string& input) -> std::string {
            char* end = nullptr;
            errno = 0;
            // Base 0 lets strtoll read decimal, a 0x prefix as hex and a leading 0 as octal:
            // "0x1F" is 31 and "010" is 8.
            const long long value = std::strtoll(input.c_str(), &end, 0);
            // Refuses empty text and trailing characters such as "12a". It also refuses values
            // beyond long long, which strtoll reports through ERANGE; errno is cleared first
            // because strtoll sets it only on failure.
            if (input.empty() || end == nullptr || *end != '\0' || errno == ERANGE)
                return "hodnota " + input + " není celé číslo";
            // Both bounds are inclusive. With 0-255, 255 passes and 256 gives "hodnota 256 není v
            // rozsahu 0-255".
            if (value < low || value > high)
                return "hodnota " + input + " není v rozsahu " + std::to_string(low) + "-" +
                       std::to_string(high);
            return {};
        },
        "");
}

CLI::Validator OneOf(const std::vector<std::string>& words) {
    return CLI::Validator(
        [words](std::string& input) -> std::string {
            for (const std::string& word : words)
                if (input == word) return {};
            return "hodnota " + input + " není jedna z: " + Joined(words);
        },
        "");
}

std::string UsageErrorText(const CLI::ParseError& error) {
    const std::string english = error.what();
    for (const Translation& t : Translations())
        if (std::regex_match(english, t.English))
            return std::regex_replace(english, t.English, t.Czech,
                                      std::regex_constants::format_first_only);
    // The checks above (NumberIn, OneOf) refuse in Czech already.
    if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) return english;
    // Messages the table does not know keep the parser's English text inside brackets.
    return "volby nelze přečíst (" + english + ")";
}

}  // namespace zk::cli

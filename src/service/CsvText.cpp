/*
 * Builds one comma-separated CSV line ended by "\n". Only a field holding a comma, quote, CR or LF
 * is quoted; an empty field list gives just "\n".
 */
#include "service/CsvText.h"

namespace zk {

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ',';
        const std::string& field = fields[i];
        if (field.find_first_of(",\"\r\n") == std::string::npos) {
            line += field;
            continue;
        }
        line += '"';
        for (const char c : field) {
            // Each quote inside a quoted field is written twice, so a"b becomes "a""b".
            if (c == '"') line += '"';
            line += c;
        }
        line += '"';
    }
    return line + "\n";
}

}  // namespace zk

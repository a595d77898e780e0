// Feeds arbitrary bytes to the theme file reader and checks that whatever it
// read writes and reads back unchanged, as a theme file and as a values file.
// The same bytes also go to the values file reader, which takes text from
// elsewhere too.
#include <cstdlib>
#include <string_view>

#include "base/Error.h"
#include "theme/ThemeFile.h"
#include "theme/ThemeFolder.h"

namespace {

using varnel::theme::ThemeData;

// The integers, booleans and texts of `data` that a values file can hold.
ThemeData valuesPart(const ThemeData& data) {
    ThemeData out;
    for (const auto& [name, value] : data.integers) {
        if (varnel::theme::valuesEntryProblem(name).empty()) {
            out.integers.emplace(name, value);
        }
    }
    for (const auto& [name, value] : data.booleans) {
        if (varnel::theme::valuesEntryProblem(name).empty()) {
            out.booleans.emplace(name, value);
        }
    }
    for (const auto& [name, text] : data.texts) {
        if (varnel::theme::valuesEntryProblem(name, text).empty()) {
            out.texts.emplace(name, text);
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const varnel::theme::ParseReport report = varnel::theme::inspectThemeFile(bytes);
    if (report.data != varnel::theme::parseThemeFile(bytes)) {
        std::abort();
    }
    // What was read was all inside the file and never more than it holds.
    std::size_t copied = 0;
    for (const auto& entry : report.data.images) {
        copied += entry.second.size();
    }
    for (const auto& entry : report.data.texts) {
        copied += entry.second.size();
    }
    if (copied > size) {
        std::abort();
    }

    const std::string rendered = varnel::theme::renderThemeFile(report.data);
    const varnel::theme::ParseReport again = varnel::theme::inspectThemeFile(rendered);
    if (again.data != report.data || !again.problems.empty()) {
        std::abort();
    }

    const ThemeData values = valuesPart(report.data);
    if (varnel::theme::parseThemeValues(varnel::theme::renderThemeValues(report.data),
                                        "values.txt") != values) {
        std::abort();
    }

    try {
        const ThemeData parsed = varnel::theme::parseThemeValues(bytes, "values.txt");
        // Values read from text are written back to text that reads the same,
        // except entries the file format itself cannot hold.
        if (varnel::theme::parseThemeValues(varnel::theme::renderThemeValues(parsed),
                                            "values.txt") != valuesPart(parsed)) {
            std::abort();
        }
    } catch (const varnel::Error&) {
        // A refused values file is an answer too.
    }
    return 0;
}

/*
 * Writes one lint result as lines of text and turns it into an exit status. The summary counts
 * come from the same result as the lines above it.
 */
#include "tools/LintCommand.h"

#include <ostream>
#include <set>

#include "engine/data/Lint.h"
#include "engine/data/ResourcePath.h"

namespace novels {

namespace {

std::string Count(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

int RunLint(std::ostream& out) {
    stage::LintResult result = stage::Lint::Check();
    for (const stage::DataError& error : result.Errors)
        out << error.Text() << '\n';
    for (const stage::DataError& warning : result.Warnings) {
        // Built from its parts and not with Text(), so that "warning:" stands between the place
        // and the message.
        out << warning.File;
        if (!warning.Pointer.empty()) out << " at " << warning.Pointer;
        out << ": warning: " << warning.Message << '\n';
    }

    std::string warnings =
        result.Warnings.empty() ? "" : ", " + Count(result.Warnings.size(), "warning", "warnings");
    out << "novels lint: " << stage::ResourcePath::Root().generic_string() << ": ";
    if (result.Errors.empty()) {
        out << "no errors" << warnings << '\n';
        return 0;
    }
    // A set counts each file once: three errors in one file give "3 errors in 1 file".
    std::set<std::string> files;
    for (const stage::DataError& error : result.Errors)
        files.insert(error.File);
    out << Count(result.Errors.size(), "error", "errors") << " in "
        << Count(files.size(), "file", "files") << warnings << '\n';
    return 1;
}

}  // namespace novels

#include "tools/LintCommand.h"

#include <ostream>
#include <set>

#include "engine/data/Lint.h"
#include "engine/data/ResourcePath.h"

namespace novels {

int RunLint(std::ostream& out) {
    std::vector<stage::DataError> errors = stage::Lint::Run();
    for (const stage::DataError& error : errors)
        out << error.Text() << '\n';

    std::string root = stage::ResourcePath::Root().generic_string();
    if (errors.empty()) {
        out << "novels lint: " << root << ": no errors\n";
        return 0;
    }
    std::set<std::string> files;
    for (const stage::DataError& error : errors)
        files.insert(error.File);
    out << "novels lint: " << root << ": " << errors.size()
        << (errors.size() == 1 ? " error" : " errors") << " in " << files.size()
        << (files.size() == 1 ? " file" : " files") << '\n';
    return 1;
}

}  // namespace novels

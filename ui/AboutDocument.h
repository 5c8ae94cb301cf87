#pragma once

#include <string>

namespace quiltor {

// Where the window reads its about document, quiltor.rtf: from the current folder, as it always
// has; else from the program's data folder, found from where the program lies (an installed
// program's share/quiltor, or the build's copy beside the program). Where neither holds it, the
// name alone, whose opening then fails with the message the window has always given.
std::string AboutDocumentPath(const std::string& programFolder);

} // namespace quiltor

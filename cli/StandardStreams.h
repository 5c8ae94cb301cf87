#pragma once

namespace quiltor::cli {

// Standard input, output or error closed when the converter starts: each is held open on
// /dev/null, so that no descriptor the converter opens later takes its number (its cancel
// signal once took descriptor 0 and the converter waited on itself), and remembered as closed,
// so that reading or writing "-" through it fails with "Bad file descriptor".
void HoldClosedStandardStreams();
bool StandardStreamClosed(int fd);

} // namespace quiltor::cli

#pragma once

namespace quiltor {

// Whether a processor this program may run on stands idle at this moment: fewer tasks are
// running on the machine, this one included, than there are processors for it. A second thread
// pays only then; with every processor busy it only adds hand-overs.
bool AProcessorIsIdle();

} // namespace quiltor

#pragma once

namespace plugin::platform {

// Makes the process fit for its run before anything else starts: standard streams that the
// parent left closed are opened on the null device, so that no socket opened later takes their
// number and receives output lines; a write to a closed pipe loses the line instead of ending
// the process; the C library's allocator keeps few pools and gives large blocks back when they
// are freed. Called once, first thing in main.
void prepare_process();

}  // namespace plugin::platform

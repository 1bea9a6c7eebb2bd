#pragma once

namespace plugin::platform {

// Ends the process at once with `status`: no static destructor, no exit handler, no
// thread-local destructor runs, and other threads stop where they are (tasks still running are
// abandoned). POSIX: _Exit. Windows: TerminateProcess, since the C runtime's _Exit there runs
// the exit notifications of the process's modules and threads, which tasks abandoned mid-way do
// not survive. Any thread.
[[noreturn]] void end_process(int status);

}  // namespace plugin::platform

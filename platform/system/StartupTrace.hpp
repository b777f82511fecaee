#pragma once
// A trace of the start-up, printed on request: each step as it ends, with the
// time since the program was loaded and since the step before, on standard
// error. Off until switched on; a step then costs one test of a flag.
//
// Steps may end on any thread; each line is written whole.
#include <string>
#include <string_view>

namespace platform {

// Switches the trace on; its lines start with `program` ("quorvane"). The first
// line tells how long the system took from starting the process to loading the
// program, where the system says (Linux, in 10 ms steps).
void EnableStartupTrace(std::string program);
bool StartupTraceEnabled();

// One line: "<program>: start-up  <ms since loaded>  +<ms since the step before>  <step>".
void TraceStartup(std::string_view step);

}  // namespace platform

// The command line: its subcommands and options, the usage errors, `help` and the suggestion
// for a mistyped subcommand; then the command it names.
#pragma once

namespace sonabrix::cli {

// The exit status of the command the arguments name.
int RunCommandLine(int argc, char** argv);

} // namespace sonabrix::cli

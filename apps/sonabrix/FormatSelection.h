// The output format chosen by the library's rule (cSonabrix::ChooseFormat) from what the
// command line names, and a refusal said as the command line says it: what names several
// formats or tags, or none, and the list of them, or of what there is.
#pragma once

#include <optional>
#include <string>

#include <sonabrix/FormatRequest.h>
#include <sonabrix/cSonabrix.h>

namespace sonabrix::cli {

// The format the request names for the source, set on the control; nothing once the reasons
// are printed.
std::optional<ChosenFormat> ChooseFormat(cSonabrix& control, const FormatRequest& request,
                                         const AudioFormat& source);

// "error 1: ..." on standard error, the options named as the command line names them, then
// what the refusal lists.
void PrintRefusal(const FormatRefusal& refusal, const FormatRequest& request);

// What chose the format, for --verbose: "--format", "--rate 22050 --channels 1", ...
std::string HowChosen(const ChosenFormat& chosen, const FormatRequest& request);

// "--rate 22050 --channels 1": the fields as they were asked for.
std::string Describe(const FormatFields& fields);

} // namespace sonabrix::cli

/*
 * Binds the metadata switches to a MetadataOptions while the command line is parsed, and later
 * hands them to the control. Parsing has to come first: the check attached to --meta refuses
 * malformed values, so the later split can count on an "=" in each field.
 */
#include "MetadataOptions.h"

#include <CLI/CLI.hpp>

#include <sonabrix/cSonabrix.h>

namespace sonabrix::cli {
namespace {

bool IsFieldId(const std::string& id) {
    // A byte above 0x7E fails whether char is signed or not, so ids stay printable ASCII.
    return id.size() == 4 && std::ranges::all_of(id, [](char c) { return c >= 0x20 && c < 0x7F; });
}

// An error text for a --meta value that is not ID=VALUE; empty when it is.
std::string CheckField(const std::string& text) {
    const auto equals = text.find('=');
    if (equals == std::string::npos || !IsFieldId(text.substr(0, equals))) {
        return "expected ID=VALUE with a four-character INFO id, as INAM=Title";
    }
    return {};
}

} // namespace

void AddMetadataOptions(CLI::App& convert, MetadataOptions& options) {
    convert.add_flag("--no-metadata", options.none,
                     "Write none of the source's metadata (INFO, bext, markers, loops, ...)");
    // Each --meta takes exactly one value, so an argument that follows it is not swallowed as
    // another field.
    convert
        .add_option("--meta", options.fields,
                    "Set an INFO field, as INAM=Title (repeatable; an empty value drops it)")
        ->check(CLI::Validator(CheckField, "ID=VALUE"))
        ->take_all()
        ->allow_extra_args(false);
}

void ApplyMetadataOptions(cSonabrix& control, const MetadataOptions& options) {
    control.KeepMetadata(!options.none);
    for (const auto& field : options.fields) {
        // Only the first "=" splits: "INAM=a=b" sets INAM to "a=b", and "INAM=" passes an empty
        // value.
        const auto equals = field.find('=');
        control.SetInfoField(field.substr(0, equals), field.substr(equals + 1));
    }
}

} // namespace sonabrix::cli

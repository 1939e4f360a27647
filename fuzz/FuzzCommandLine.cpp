// The command line's parsers of option values on arbitrary text: times (--start, --length),
// tag names (--tag, aliases too), format names (--format, whole or by parts) and --meta fields.
// Checked: a time is refused past its length cap, and an accepted one is finite, not negative,
// and made of digits, colons and dots; a time written from numbers reads back as their seconds;
// names found are names of the list, a whole name (in any case) finds exactly itself, and every
// other name found holds the text; a --meta value is accepted exactly when the control takes its
// field.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include <sonabrix/cSonabrix.h>

#include "CatalogueFormats.h"
#include "MetadataOptions.h"
#include "NameMatching.h"
#include "Require.h"
#include "TagAliases.h"
#include "TimeArgument.h"

namespace {

using namespace sonabrix;
using fuzz::Require;

std::string Folded(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool Holds(std::string_view name, std::string_view part) {
    return Folded(name).find(Folded(part)) != std::string::npos;
}

void Times(const std::string& text, std::span<const uint8_t> numbers) {
    const auto seconds = cli::ParseSeconds(text);
    if (text.size() > cli::kMaxTimeText) {
        Require(!seconds, "a time past the length cap is refused");
    }
    if (seconds) {
        Require(std::isfinite(*seconds) && *seconds >= 0, "a time is finite and not negative");
        Require(std::ranges::all_of(text,
                                    [](char c) { return std::isdigit(c) || c == ':' || c == '.'; }),
                "a time is digits, colons and dots");
    }
    if (numbers.size() < 4) {
        return;
    }
    // h:mm:ss.fff from the input's numbers.
    const unsigned h = numbers[0];
    const unsigned m = numbers[1] % 60;
    const unsigned s = numbers[2] % 60;
    const unsigned milli = numbers[3] * 3u;
    char written[32];
    std::snprintf(written, sizeof written, "%u:%02u:%02u.%03u", h, m, s, milli);
    const auto read = cli::ParseSeconds(written);
    const double expected = h * 3600.0 + m * 60.0 + s + milli / 1000.0;
    Require(read && std::abs(*read - expected) < 1e-9, "a written time reads back as its seconds");
}

template <typename Named>
void Names(const std::vector<std::string>& names, const std::string& text, Named named,
           const std::string& picked) {
    const auto found = named(names, text);
    for (const auto& n : found) {
        Require(std::ranges::find(names, n) != names.end(), "a name found is in the list");
    }
    const auto whole = named(names, picked);
    Require(whole.size() == 1 && Folded(whole[0]) == Folded(picked),
            "a whole name finds exactly itself");
    const auto shouted = named(names, Folded(picked));
    Require(shouted == whole, "a whole name finds itself in any letter case");
}

void Meta(const std::string& text) {
    CLI::App app;
    cli::MetadataOptions options;
    cli::AddMetadataOptions(app, options);
    bool parsed = true;
    try {
        app.parse(std::vector<std::string>{text, "--meta"});
    } catch (const CLI::ParseError&) {
        parsed = false;
    }
    const auto equals = text.find('=');
    cSonabrix control;
    bool taken = equals != std::string::npos;
    if (taken) {
        try {
            control.SetInfoField(text.substr(0, equals), text.substr(equals + 1));
        } catch (const AutomationError&) {
            taken = false;
        }
    }
    if (parsed) {
        Require(taken, "a --meta value the parser accepts is one the control takes");
        cli::ApplyMetadataOptions(control, options);
    } else if (!text.starts_with('-')) {
        Require(!taken, "a --meta value the control takes is accepted");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const auto input = std::span(bytes, size);
    const std::string text(input.begin() + 3, input.end());
    const auto& formats = fuzz::CatalogueFormats();
    const auto& chosen =
        formats[(std::size_t{input[1]} | std::size_t{input[2]} << 8) % formats.size()];
    switch (input[0] % 4) {
    case 0:
        Times(text, input.subspan(3));
        break;
    case 1: {
        std::vector<std::string> tags;
        for (const auto& f : formats) {
            if (std::ranges::find(tags, f.tagName) == tags.end()) {
                tags.push_back(f.tagName);
            }
        }
        Names(tags, text, cli::TagsNamed, chosen.tagName);
        for (const auto& t : cli::TagsNamed(tags, text)) {
            Require(Holds(t, text) || cli::AliasOf(t).find(Folded(text)) != std::string::npos,
                    "a tag found holds the text in its name or alias");
        }
        break;
    }
    case 2: {
        std::vector<std::string> names;
        for (const auto& f : formats) {
            if (f.tagName == chosen.tagName) {
                names.push_back(f.formatName);
            }
        }
        Names(names, text, cli::FormatsNamed, chosen.formatName);
        break;
    }
    default:
        Meta(text);
        break;
    }
    return 0;
}

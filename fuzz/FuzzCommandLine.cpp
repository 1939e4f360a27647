// The command line's parsers of option values on arbitrary text: times (--start, --length),
// tag names (--tag, aliases too), format names (--format, whole or by parts) and --meta fields.
// Checked: a time is refused past its length cap, and an accepted one is finite, not negative,
// and made of digits, colons and dots; a time written from numbers reads back as their seconds;
// names found are names of the list, a whole name or alias (in any case) finds exactly itself,
// and every tag found holds the text in its name or alias; a --meta value is accepted exactly when
// the control takes its field.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include <sonabrix/TagNames.h>
#include <sonabrix/cSonabrix.h>

#include "CatalogueFormats.h"
#include "MetadataOptions.h"
#include "Require.h"
#include "TimeArgument.h"
#include "platform/Bytes.h"

namespace {

using namespace sonabrix;
using fuzz::Require;

bool SameLetter(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
}

// `name` holds `part`, letter case aside.
bool Holds(std::string_view name, std::string_view part) {
    return std::search(name.begin(), name.end(), part.begin(), part.end(), SameLetter) !=
               name.end() ||
           part.empty();
}

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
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

void Tags(std::span<const FormatChoice> formats, const std::string& text,
          const std::string& chosen) {
    const std::vector<TagName> tags = ListedTags(formats);
    for (const TagName& t : TagsNamed(tags, text)) {
        Require(std::ranges::find(tags, t) != tags.end(), "a tag found is in the list");
        Require(Holds(t.name, text) || Holds(t.alias, text),
                "a tag found holds the text in its name or alias");
    }
    const auto picked = std::ranges::find(tags, chosen, &TagName::name);
    Require(picked != tags.end(), "the listed formats' tags are listed");
    for (const std::string& name : {picked->name, Lower(picked->name), picked->alias}) {
        if (!name.empty()) {
            Require(TagsNamed(tags, name) == std::vector<TagName>{*picked},
                    "a whole name or alias, in any letter case, finds exactly its tag");
        }
    }
}

void Formats(const std::vector<std::string>& names, const std::string& text,
             const std::string& picked) {
    for (const auto& n : FormatsNamed(names, text)) {
        Require(std::ranges::find(names, n) != names.end(), "a format found is in the list");
    }
    for (const std::string& name : {picked, Lower(picked)}) {
        Require(FormatsNamed(names, name) == std::vector<std::string>{picked},
                "a whole name, in any letter case, finds exactly its format");
    }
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
    const auto& chosen = formats[ReadLE16(input, 1) % formats.size()];
    switch (input[0] % 4) {
    case 0:
        Times(text, input.subspan(3));
        break;
    case 1:
        Tags(formats, text, chosen.tagName);
        break;
    case 2: {
        std::vector<std::string> names;
        for (const auto& f : formats) {
            if (f.tagName == chosen.tagName) {
                names.push_back(f.formatName);
            }
        }
        Formats(names, text, chosen.formatName);
        break;
    }
    default:
        Meta(text);
        break;
    }
    return 0;
}

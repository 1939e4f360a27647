// The output format chosen from what a host's user names (FormatRequest.h): the tag by the one
// name rule of TagNames.h, then a format of that tag by its name, by fields, or by the source's
// shape, from the formats the catalogue lists, else made for the fields by the tag's driver.
#include <algorithm>
#include <functional>

#include <sonabrix/FormatRequest.h>
#include <sonabrix/Names.h>

#include "catalogue/CatalogueFormats.h"
#include "catalogue/MadeFormat.h"
#include "control/ControlImpl.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

using Formats = std::vector<FormatChoice>;

constexpr uint16_t kPcmTag = 1;
constexpr uint16_t kFloatTag = 3;
// A text lists this many names, then how many there are in all.
constexpr std::size_t kMostNamed = 8;

// Compares the full tag name exactly, so callers pass a name already resolved by NamedTag or one
// of the fixed names. Catalogue order is kept, which makes front() the first listed format.
Formats OfTag(const Formats& listed, const std::string& tag) {
    Formats formats;
    std::ranges::copy_if(listed, std::back_inserter(formats),
                         [&](const FormatChoice& f) { return f.tagName == tag; });
    return formats;
}

std::vector<std::string> NamesOf(const Formats& formats) {
    std::vector<std::string> names;
    for (const auto& f : formats) {
        names.push_back(f.formatName);
    }
    return names;
}

// Ten names give the first eight followed by ", ... (10 in all)"; exactly eight are listed without
// the count.
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < kMostNamed; ++i) {
        text += (i == 0 ? "" : ", ") + names[i];
    }
    if (names.size() > kMostNamed) {
        text += ", ... (" + std::to_string(names.size()) + " in all)";
    }
    return text;
}

std::vector<std::string> TagTexts(const std::vector<TagName>& tags) {
    std::vector<std::string> texts;
    for (const auto& t : tags) {
        texts.push_back(t.alias.empty() ? t.name : t.alias + " (" + t.name + ")");
    }
    return texts;
}

// A field that is not set matches every format. The bit rate is compared in bits per second,
// widened to 64 bits before the multiplication: 176400 bytes per second match 1411200.
bool Matches(const AudioFormat& f, const FormatFields& w) {
    return (!w.rate || *w.rate == f.rate) && (!w.channels || *w.channels == f.channels) &&
           (!w.bits || *w.bits == f.bits) && (!w.bitrate || *w.bitrate == uint64_t{f.byteRate} * 8);
}

// Records shorter than the base format structure are skipped before they are parsed.
Formats Matching(const Formats& formats, const FormatFields& wanted) {
    Formats found;
    std::ranges::copy_if(formats, std::back_inserter(found), [&](const FormatChoice& f) {
        return f.record.size() >= kWaveFormatSize &&
               Matches(AudioFormat::FromRecord(f.record), wanted);
    });
    return found;
}

// Fills in only the kind, number and text. The tag, the candidate names and the fields stay empty
// for the caller to set where they apply.
FormatRefusal Refusal(ErrorKind kind, std::initializer_list<std::string_view> details) {
    return {kind, ErrorNumberOf(kind), ErrorTextOf(kind, details), {}, {}, {}, {}};
}

ChosenFormat Chosen(const FormatChoice& f, ChosenBy how) {
    return {AudioFormat::FromRecord(f.record), f.tagName, f.formatName, how};
}

// Makes one choice for one request. Choose settles the tag, then hands over to ByFields, ByName or
// Suggested; each returns either a chosen format or a refusal that carries the candidates. Nothing
// here changes the encoder. The object keeps references to the catalogue and the source format, so
// it must not outlive them.
class Choice {
public:
    // suggest: lists the formats each tag suggests for 16-bit PCM of the source's rate and
    // channels in the catalogue.
    Choice(const Catalogue& codecs, std::function<void()> suggest, const AudioFormat& source)
        : codecs_(codecs), suggest_(std::move(suggest)), source_(source),
          listed_(ListedFormats(codecs)) {}

    FormatChoiceResult Choose(const FormatRequest& request) {
        // Stays in force when the request gives fields or a format name but no tag.
        std::string tag = "PCM";
        if (request.tag) {
            auto named = NamedTag(listed_, *request.tag);
            if (auto* refused = std::get_if<FormatRefusal>(&named)) {
                return std::move(*refused);
            }
            tag = std::get<TagName>(named).name;
        }
        // Fields are looked at before the name, so a request with both is refused and neither
        // silently wins.
        if (request.fields.Any()) {
            if (request.format) {
                return Refusal(ErrorKind::FormatAndFields, {});
            }
            return ByFields(tag, request.fields, ChosenBy::Fields);
        }
        if (request.format) {
            return ByName(tag, *request.format);
        }
        if (request.tag) {
            return Suggested(tag);
        }
        // A float source stays float, anything else becomes PCM of its shape.
        const bool keepFloat =
            source_.sampleTag == kFloatTag && !OfTag(listed_, "IEEE Float").empty();
        return ByFields(keepFloat ? "IEEE Float" : "PCM", {}, ChosenBy::SourceShape);
    }

private:
    // The bits the output keeps where none are named: the source's where the tag holds them
    // (PCM in its container's depth, float its width), the one depth of a codec's formats.
    std::optional<uint32_t> KeptBits(const Formats& formats) const {
        // Without a listed format there is no record to tell the tag's number from, and front()
        // would be invalid.
        if (formats.empty()) {
            return std::nullopt;
        }
        const uint16_t tag = AudioFormat::FromRecord(formats.front().record).sampleTag;
        const uint32_t bits = source_.bits;
        // The depth is rounded up to a whole container: a 12-bit source gives 16, a 20-bit one 24.
        // A source that is not PCM gets 16, as its own bit field need not describe PCM samples.
        if (tag == kPcmTag) {
            if (source_.sampleTag != kPcmTag) {
                return 16;
            }
            return bits <= 8 ? 8 : bits <= 16 ? 16 : bits <= 24 ? 24 : 32;
        }
        // Only 32 and 64 are kept from a float source; everything else, such as 16-bit PCM,
        // becomes 32-bit float.
        if (tag == kFloatTag) {
            return source_.sampleTag == kFloatTag && (bits == 32 || bits == 64) ? bits : 32;
        }
        // Other tags give a depth only if all their formats agree on it. Depths of 4 and 4 give 4,
        // while 4 and 8 give none, and the depth then does not narrow the match.
        std::optional<uint32_t> common;
        for (const auto& f : formats) {
            const uint16_t fieldBits = AudioFormat::FromRecord(f.record).bits;
            if (f.record.size() < kWaveFormatSize || (common && *common != fieldBits)) {
                return std::nullopt;
            }
            common = fieldBits;
        }
        return common;
    }

    // A format no driver lists, made by the tag's driver from its fields and checked for them.
    std::optional<ChosenFormat> Made(const std::string& tag, uint16_t number,
                                     const FormatFields& wanted, ChosenBy how) const {
        // The driver is asked with a full shape; a missing depth, as KeptBits may leave it, ends
        // the attempt.
        if (!wanted.rate || !wanted.channels || !wanted.bits) {
            return std::nullopt;
        }
        const auto record = MadeFormat(codecs_, tag, *wanted.rate, *wanted.channels, *wanted.bits);
        if (!record || record->size() < kWaveFormatSize) {
            return std::nullopt;
        }
        AudioFormat made = AudioFormat::FromRecord(*record);
        // The driver's answer is not taken on faith: it must carry the tag's number and agree with
        // every wanted field, including a bit rate, which is not passed to MadeFormat.
        if (made.sampleTag != number || !Matches(made, wanted)) {
            return std::nullopt;
        }
        return ChosenFormat{std::move(made), tag,
                            LayoutFormatName(*wanted.rate, *wanted.bits, *wanted.channels), how};
    }

    // Tries the strictest reading first: the given fields completed from the source, then the
    // given fields alone, then a format made by the driver. With 48000 Hz given and a 44100 Hz,
    // stereo, 16-bit PCM source, the first search under PCM is for 48000 Hz, 2 channels, 16 bits.
    // Only when all three fail is a refusal built.
    FormatChoiceResult ByFields(const std::string& tag, const FormatFields& given,
                                ChosenBy how) const {
        const Formats formats = OfTag(listed_, tag);
        FormatFields kept = given;
        kept.rate = given.rate.value_or(source_.rate);
        kept.channels = given.channels.value_or(source_.channels);
        kept.bits = given.bits ? given.bits : KeptBits(formats);
        const Formats closest = Matching(formats, kept);
        if (closest.size() == 1) {
            return Chosen(closest.front(), how);
        }
        const Formats named = Matching(formats, given);
        // Lets a field that singles out one format win even if that format differs from the source
        // elsewhere. Any() is needed because empty fields match everything, and a tag with one
        // listed format would then be chosen whatever the source's shape.
        if (named.size() == 1 && given.Any()) {
            return Chosen(named.front(), how);
        }
        if (!formats.empty() && formats.front().record.size() >= kWaveFormatSize) {
            // The tag's number is read from a listed format, so a tag with none listed cannot have
            // a format made.
            const uint16_t number = AudioFormat::FromRecord(formats.front().record).sampleTag;
            if (auto made = Made(tag, number, kept, how)) {
                return std::move(*made);
            }
        }
        if (given.Any() && named.size() > 1) {
            // Names the narrower set when the source's shape still leaves several, otherwise all
            // that fit the given fields.
            const auto listed = NamesOf(closest.size() > 1 ? closest : named);
            FormatRefusal refused = Refusal(ErrorKind::SeveralFormatsOfFields,
                                            {tag, FieldsText(given), Joined(listed)});
            refused.tagName = tag;
            refused.formats = listed;
            refused.fields = given;
            return refused;
        }
        // Rate and channels taken from the source stay in the text, since they were part of the
        // search.
        FormatFields shown = kept;
        if (!given.bits) {
            shown.bits.reset(); // the tag's own depth, not asked for
        }
        FormatRefusal refused = Refusal(ErrorKind::NoFormatOfFields, {tag, FieldsText(shown)});
        refused.tagName = tag;
        refused.formats = NamesOf(formats);
        refused.fields = shown;
        return refused;
    }

    FormatChoiceResult ByName(const std::string& tag, const std::string& text) const {
        const Formats formats = OfTag(listed_, tag);
        const auto found = FormatsNamed(NamesOf(formats), text);
        if (found.size() == 1) {
            // Looks the full record up again by its name. The dereference relies on FormatsNamed
            // returning one of the names it was handed; if two formats share a name, the first
            // listed is taken.
            return Chosen(*std::ranges::find(formats, found.front(), &FormatChoice::formatName),
                          ChosenBy::FormatName);
        }
        FormatRefusal refused =
            found.empty() ? Refusal(ErrorKind::UnknownFormat, {tag, text})
                          : Refusal(ErrorKind::AmbiguousFormat, {text, tag, Joined(found)});
        refused.tagName = tag;
        // An unknown name brings back every format of the tag, an ambiguous one only those it
        // matched.
        refused.formats = found.empty() ? NamesOf(formats) : found;
        return refused;
    }

    // The first format the tag suggests for 16-bit PCM of the source's rate and channels.
    FormatChoiceResult Suggested(const std::string& tag) const {
        // Must run before the list is read again: listed_ was taken at construction and does not
        // show what this call adds to the catalogue.
        suggest_();
        const Formats suggested = OfTag(ListedFormats(codecs_), tag);
        if (suggested.empty()) {
            FormatRefusal refused =
                Refusal(ErrorKind::NoFormatForSource,
                        {FieldsText({source_.rate, source_.channels, source_.bits, std::nullopt})});
            refused.tagName = tag;
            refused.fields = {source_.rate, source_.channels, std::nullopt, std::nullopt};
            return refused;
        }
        return Chosen(suggested.front(), ChosenBy::TagSuggestion);
    }

    const Catalogue& codecs_;
    std::function<void()> suggest_;
    const AudioFormat& source_;
    // Read once, so every step except Suggested works on the same list.
    const Formats listed_;
};

} // namespace

// Exactly one match is a success. Otherwise the refusal carries the tags to pick from: all listed
// ones if none matched, only the matches if there were several.
std::variant<TagName, FormatRefusal> NamedTag(std::span<const FormatChoice> listed,
                                              const std::string& text) {
    const auto tags = ListedTags(listed);
    const auto found = TagsNamed(tags, text);
    if (found.size() == 1) {
        return found.front();
    }
    FormatRefusal refused = found.empty()
                                ? Refusal(ErrorKind::UnknownTag, {text})
                                : Refusal(ErrorKind::AmbiguousTag, {text, Joined(TagTexts(found))});
    refused.tags = found.empty() ? tags : found;
    return refused;
}

// Unset fields are left out, and no fields give an empty text. Adding 1000 to the remainder and
// dropping the first digit keeps its leading zeros: 8005 bits per second become "8.005 kbit/s",
// and 64000 become "64 kbit/s".
std::string FieldsText(const FormatFields& fields) {
    std::string text;
    const auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (fields.rate) {
        add(std::to_string(*fields.rate) + " Hz");
    }
    if (fields.channels) {
        add(std::to_string(*fields.channels) + " channels");
    }
    if (fields.bits) {
        add(std::to_string(*fields.bits) + " bits");
    }
    if (fields.bitrate) {
        const uint64_t kbps = *fields.bitrate / 1000;
        const uint64_t rest = *fields.bitrate % 1000;
        add(std::to_string(kbps) + (rest == 0 ? "" : "." + std::to_string(1000 + rest).substr(1)) +
            " kbit/s");
    }
    return text;
}

FormatChoiceResult cSonabrix::Impl::ChooseFormat(const FormatRequest& request,
                                                 const AudioFormat& source) {
    RefuseDuringRun();
    EncWAV& encoder = TheEncoder();
    // Passed as a callable because only a request with a tag alone needs the suggestions; the
    // other paths never query them.
    const auto suggest = [&] {
        GetTags(1, static_cast<int32_t>(source.rate), static_cast<int32_t>(source.channels), 16,
                ACM_SUGGEST);
    };
    auto result = Choice(Codecs, suggest, source).Choose(request);
    // A refusal leaves both the encoder's format and OutputFormatChosen as they were.
    if (const auto* chosen = std::get_if<ChosenFormat>(&result)) {
        encoder.SetFormat(chosen->format.Record(), chosen->formatName, chosen->tagName);
        OutputFormatChosen = true;
    }
    return result;
}

} // namespace sonabrix

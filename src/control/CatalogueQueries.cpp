// The host's view of the installed codecs: tag names for a format and mode, a tag's formats,
// and a description of a tag's driver. Names travel as whole 128-character areas.
#include <sonabrix/Names.h>

#include "control/ControlImpl.h"

namespace sonabrix {
namespace {

// The first tag of the catalogue walk whose name text begins with `text`, and its driver.
struct FoundTag {
    // Both stay null when no tag matches. They point into the catalogue's own lists, so they hold
    // only until it is rebuilt.
    const DriverEntry* driver = nullptr;
    const TagEntry* tag = nullptr;
};

FoundTag FirstTagBeginningWith(const Catalogue& catalogue, const std::string& text) {
    const auto& drivers = catalogue.DriverList();
    // Bounded by the reported count and by the list's real size, so a count larger than the list
    // cannot index past its end.
    for (int32_t d = 0; d < catalogue.DriverCount() && d < static_cast<int32_t>(drivers.size());
         ++d) {
        for (const auto& tag : drivers[static_cast<std::size_t>(d)].TagList()) {
            if (NameBegins(AreaText(tag.TagDetails.szFormatTag), text)) {
                return {&drivers[static_cast<std::size_t>(d)], &tag};
            }
        }
    }
    return {};
}

} // namespace

int32_t cSonabrix::Impl::TagFormatCount(const std::string& text) const {
    const FoundTag found = FirstTagBeginningWith(Codecs, text);
    // An unknown tag and a count below 1 both come back as 0.
    return found.tag != nullptr && found.tag->FormatCount >= 1 ? found.tag->FormatCount : 0;
}

int32_t cSonabrix::Impl::GetTags(int32_t lFormatTag, int32_t lSamplesPerSec, int32_t lChannels,
                                 int32_t lBitsPerSample, eTagsMode eTagMode) {
    // The catalogue's own query record, filled in place, so every field must be set before
    // Refresh. Zero arguments take defaults: 0, 0, 0, 0 asks for tag 1 at 44100 Hz, 2 channels and
    // 16 bits.
    FormatQueryRecord& query = Codecs.FormatQuery();
    query.QueryFormatTag = lFormatTag == 0 ? 1 : lFormatTag;
    query.QuerySampleRate = lSamplesPerSec == 0 ? 44100 : lSamplesPerSec;
    query.QueryChannels = static_cast<int16_t>(lChannels == 0 ? 2 : lChannels);
    query.QueryBits = lBitsPerSample == 0 ? 16 : lBitsPerSample;
    query.QueryFlags = static_cast<uint32_t>(eTagMode);
    if (!Codecs.Refresh()) {
        Events.Error(ErrorKind::CouldNotEnumCodecs);
        return 0;
    }
    // The names are gathered first: a handler that rebuilds the catalogue cannot pull it from
    // under the walk.
    std::vector<std::string> names;
    int32_t result = 0;
    const auto& drivers = Codecs.DriverList();
    for (int32_t d = 0; d < Codecs.DriverCount() && d < static_cast<int32_t>(drivers.size()); ++d) {
        const auto& tags = drivers[static_cast<std::size_t>(d)].TagList();
        // The first tag decides for the whole driver: without formats there, none of the driver's
        // tags are listed.
        if (tags.empty() || TagFormatCount(AreaText(tags.front().TagDetails.szFormatTag)) <= 0) {
            continue;
        }
        for (const auto& tag : tags) {
            names.push_back(AreaText(tag.TagDetails.szFormatTag));
        }
        // Assigned, not summed: listed drivers with 2 and then 3 tags raise five events and return
        // 3.
        result = static_cast<int32_t>(tags.size());
    }
    for (const auto& name : names) {
        Events.TagCodecs(name);
    }
    return result;
}

std::string cSonabrix::Impl::GetTagInfo(const std::string& sTagName) const {
    const FoundTag found = FirstTagBeginningWith(Codecs, sTagName);
    if (found.driver == nullptr) {
        return {};
    }
    const auto& d = found.driver->DriverDetails;
    std::string text;
    // Each field is cut at its NUL before the line end is added, so no padding comes between them.
    // An empty field still gives a bare line end; only an unknown tag gives an empty string.
    for (const std::string& field : {AreaText(d.szLongName), AreaText(d.szFeatures),
                                     AreaText(d.szCopyright), AreaText(d.szLicensing)}) {
        text += TrimAtNul(field) + "\r\n";
    }
    return text;
}

// Works on the catalogue as it stands, without a refresh, so the formats found are those of the
// query it was last built for.
int32_t cSonabrix::Impl::GetFormatsByTag(const std::string& sTagsName) {
    const FoundTag found = FirstTagBeginningWith(Codecs, sTagsName);
    if (found.tag == nullptr) {
        return 0;
    }
    std::vector<std::string> names;
    for (int32_t i = 0;
         i < found.tag->FormatCount && i < static_cast<int32_t>(found.tag->FormatList.size());
         ++i) {
        names.push_back(
            AreaText(found.tag->FormatList[static_cast<std::size_t>(i)].FormatDetails.szFormat));
    }
    // The count less one: five formats raise five events and return 4. It is read before the
    // events because a handler may rebuild the catalogue that found.tag points into.
    const int32_t result = found.tag->FormatCount - 1;
    for (const auto& name : names) {
        Events.TagFormats(name);
    }
    return result;
}

} // namespace sonabrix

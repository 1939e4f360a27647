#include "catalogue/CatalogueListing.h"

#include <algorithm>
#include <mutex>
#include <string_view>

#include "catalogue/QueryFormat.h"
#include "catalogue/TagListing.h"
#include "platform/Numeric.h"
#include "platform/acm/DetailsRecords.h"
#include "platform/acm/DriverRegistry.h"
#include "platform/acm/FormatEnumeration.h"

namespace sonabrix {
namespace {

// The system PCM driver is the only one whose PCM tag is listed; other drivers that also offer
// a "PCM..." tag would duplicate it.
constexpr std::string_view kSystemPcmDriverName = "Microsoft PCM";
constexpr std::string_view kPcmTagPrefix = "PCM";

bool KeepTag(const ACMDRIVERDETAILSA& driver, const FormatTagRecord& tag) {
    return AreaText(driver.szLongName).find(kSystemPcmDriverName) != std::string::npos ||
           std::string_view(tag.szFormatTag.data(), kPcmTagPrefix.size()) != kPcmTagPrefix;
}

FormatTagRecord WideTagRecord(const ACMFORMATTAGDETAILSA& record) {
    FormatTagRecord copy;
    copy.cbStruct = record.cbStruct;
    copy.dwFormatTagIndex = record.dwFormatTagIndex;
    copy.dwFormatTag = record.dwFormatTag;
    copy.cbFormatSize = record.cbFormatSize;
    copy.fdwSupport = record.fdwSupport;
    copy.cStandardFormats = record.cStandardFormats;
    std::ranges::copy(record.szFormatTag, copy.szFormatTag.begin());
    return copy;
}

// The driver's formats under the query, each as enumerated under its tag, in enumeration order;
// a record larger than the driver's largest is not reported. A failing enumeration only lists
// fewer formats.
std::vector<FormatEntry> EnumeratedFormats(const AcmDriver& driver, const FormatQueryRecord& query,
                                           uint32_t support) {
    std::vector<FormatEntry> out;
    const uint32_t capacity = driver.MaxFormatSize();
    if (capacity < kWaveFormatSize || (query.QueryFlags & ~kFormatEnumFlags) != 0) {
        return out;
    }
    std::vector<uint8_t> queryRecord(kWaveFormatSize);
    WriteWaveFormat(QueryFormat(query), queryRecord);
    ForEachFormat(driver, queryRecord, query.QueryFlags,
                  [&](const FormatTagInfo& tag, uint32_t index, const FormatInfo& format) {
                      if (format.record.size() <= capacity) {
                          out.push_back({FormatDetailsOf(format, tag.tag, index, support),
                                         ReadWaveFormat(format.record), format.record});
                      }
                      return true;
                  });
    return out;
}

// The driver's kept tags under the query, each with the formats of its kind.
std::vector<TagEntry> ListTags(const AcmDriver& driver, const ACMDRIVERDETAILSA& details,
                               const FormatQueryRecord& query) {
    DriverTexts texts;
    driver.Details(texts);
    std::vector<FormatTagInfo> tags;
    driver.FormatTags(tags);
    const std::vector<FormatEntry> formats = EnumeratedFormats(driver, query, texts.support);
    std::vector<TagEntry> out;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        TagEntry tag;
        tag.TagDetails =
            WideTagRecord(TagDetailsOf(tags[i], static_cast<uint32_t>(i), texts.support));
        if (!KeepTag(details, tag.TagDetails)) {
            continue;
        }
        tag.Alias = tags[i].alias;
        // A tag lists the formats whose record is of that tag (an extensible record's subformat
        // says which), under whichever tag they came.
        for (const FormatEntry& f : formats) {
            if (EffectiveFormatTag(f.Record) == tag.TagDetails.dwFormatTag) {
                tag.FormatList.push_back(f);
            }
        }
        tag.FormatCount = SaturateCast<int16_t>(tag.FormatList.size());
        out.push_back(std::move(tag));
    }
    return out;
}

void ListDriver(const RegisteredDriver& d, const FormatQueryRecord& query, DriverEntry& entry) {
    if (DriverDetailsOf(*d.driver, entry.DriverDetails) == MMSYSERR_NOERROR) {
        entry.DriverId = d.id;
    }
    if (d.driver->Open() != MMSYSERR_NOERROR) {
        return;
    }
    entry.Opened = true;
    entry.Tags =
        std::make_shared<const TagListing>([driver = d.driver, details = entry.DriverDetails,
                                            query] { return ListTags(*driver, details, query); });
}

std::shared_ptr<const CatalogueListing> Build(const std::vector<RegisteredDriver>& drivers,
                                              const FormatQueryRecord& query) {
    auto listing = std::make_shared<CatalogueListing>();
    for (const auto& d : drivers) {
        if (d.driver->EnumStatus() != MMSYSERR_NOERROR) {
            listing->enumerated = false;
            break;
        }
        ListDriver(d, query, listing->drivers.emplace_back());
    }
    return listing;
}

// Without flags the query restricts nothing, so every such query gives the same listing.
bool SameListing(const FormatQueryRecord& a, const FormatQueryRecord& b) {
    if (a.QueryFlags == 0 || b.QueryFlags == 0) {
        return a.QueryFlags == b.QueryFlags;
    }
    return a.QueryFlags == b.QueryFlags && a.QueryFormatTag == b.QueryFormatTag &&
           a.QuerySampleRate == b.QuerySampleRate && a.QueryChannels == b.QueryChannels &&
           a.QueryBits == b.QueryBits;
}

struct Cached {
    FormatQueryRecord query;
    std::shared_ptr<const CatalogueListing> listing;
};

// A host asks under few queries (all formats, the suggestions for its source), so a handful
// of listings per driver set is all that is kept.
constexpr std::size_t kCachedListings = 8;

struct Cache {
    std::mutex mutex;
    uint64_t generation = 0;
    std::vector<Cached> listings; // the most recently used last
};

} // namespace

std::shared_ptr<const CatalogueListing> ListingFor(const FormatQueryRecord& query) {
    static Cache cache;
    const DriverSet set = CurrentDriverSet();
    {
        std::lock_guard lock(cache.mutex);
        if (cache.generation != set.generation) {
            cache.listings.clear();
            cache.generation = set.generation;
        }
        const auto it = std::ranges::find_if(
            cache.listings, [&](const Cached& c) { return SameListing(c.query, query); });
        if (it != cache.listings.end()) {
            Cached hit = *it;
            cache.listings.erase(it);
            cache.listings.push_back(hit);
            return hit.listing;
        }
    }
    // Built outside the lock: drivers may take a while, and two threads building the same
    // listing at once both get a correct one.
    auto listing = Build(set.drivers, query);
    std::lock_guard lock(cache.mutex);
    if (cache.generation == set.generation) {
        if (cache.listings.size() == kCachedListings) {
            cache.listings.erase(cache.listings.begin());
        }
        cache.listings.push_back({query, listing});
    }
    return listing;
}

} // namespace sonabrix

/*
 * Answers the driver interface from plain fields that a test fills in, so listings, failures and
 * conversions follow the test's setup. Listings are built afresh from the tags on each call and
 * leave through HandOut, which applies a requested failure. Conversions come from the test's
 * callback unless a missing library is named, which takes precedence.
 */
#include "FakeDrivers.h"

#include <algorithm>

#include "platform/acm/WaveFormat.h"

namespace sonabrix::test {
namespace {

uint32_t LargestRecord(const FakeTag& tag) {
    std::size_t largest = 0;
    for (const auto& f : tag.formats) {
        largest = std::max(largest, f.record.size());
    }
    return static_cast<uint32_t>(largest);
}

// Copies the items an enumeration hands out, the failure's share only when one is set.
template <typename T>
MMRESULT HandOut(std::vector<T> items, const std::optional<EnumFailure>& failure,
                 std::vector<T>& out) {
    // With five items and a failure after 2, the caller gets two items and the failure's result.
    // With a failure after 5 or more it gets all five, and still the failure.
    if (failure && failure->after < items.size()) {
        items.resize(failure->after);
    }
    out = std::move(items);
    return failure ? failure->result : MMSYSERR_NOERROR;
}

} // namespace

MMRESULT FakeDriver::Details(DriverTexts& out) const {
    // On failure the caller's texts stay as they were.
    if (detailsResult == MMSYSERR_NOERROR) {
        out = texts;
    }
    return detailsResult;
}

MMRESULT FakeDriver::FormatTags(std::vector<FormatTagInfo>& out) const {
    std::vector<FormatTagInfo> infos;
    for (const auto& t : tags) {
        infos.push_back(
            {t.tag, t.name, LargestRecord(t), static_cast<uint32_t>(t.formats.size()), {}});
    }
    return HandOut(std::move(infos), tagFailure, out);
}

MMRESULT FakeDriver::Formats(uint16_t tag, std::vector<FormatInfo>& out) const {
    // The first entry wins where two share a tag number.
    const auto it = std::ranges::find(tags, tag, &FakeTag::tag);
    if (it == tags.end()) {
        out.clear();
        return MMSYSERR_INVALPARAM;
    }
    std::vector<FormatInfo> infos;
    for (const auto& f : it->formats) {
        infos.push_back({f.record, f.name});
    }
    return HandOut(std::move(infos), it->formatFailure, out);
}

std::vector<FormatInfo> FakeDriver::Suggest(std::span<const uint8_t> source) const {
    return suggest ? suggest(source) : std::vector<FormatInfo>{};
}

bool FakeDriver::CanConvert(std::span<const uint8_t> source,
                            std::span<const uint8_t> destination) const {
    // Without a missing library the answer comes from opening a conversion and dropping it.
    return !missingLibrary.empty() || OpenConversion(source, destination) != nullptr;
}

DriverConversion FakeDriver::MakeConversion(std::span<const uint8_t> source,
                                            std::span<const uint8_t> destination,
                                            const StreamSettings&) const {
    if (!missingLibrary.empty()) {
        return {nullptr, missingLibrary};
    }
    return conversion ? DriverConversion(conversion(source, destination)) : DriverConversion{};
}

uint32_t FakeDriver::MaxFormatSize() const {
    // A set value of 0 counts as set and is returned as it is.
    if (maxFormatSize) {
        return *maxFormatSize;
    }
    uint32_t largest = 0;
    for (const auto& t : tags) {
        largest = std::max(largest, LargestRecord(t));
    }
    return largest;
}

std::vector<uint8_t> FakeRecord(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                                std::span<const uint8_t> extra) {
    WAVEFORMATEX w;
    w.wFormatTag = tag;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    // Two channels of 16 bits at 8000 Hz give a block of 4 and 32000 bytes per second. The
    // division rounds down, so one channel of 4 bits gives 0 for both.
    w.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
    w.wBitsPerSample = bits;
    w.nAvgBytesPerSec = w.nBlockAlign * rate;
    return MakeWaveFormatRecord(w, extra);
}

std::shared_ptr<FakeDriver> MakeFakeDriver(const std::string& longName, std::vector<FakeTag> tags) {
    auto driver = std::make_shared<FakeDriver>();
    driver->texts.longName = longName;
    driver->tags = std::move(tags);
    return driver;
}

} // namespace sonabrix::test

// A configurable driver for the codec service, so tests reach every path of the service's
// callers: texts, tags and formats as given, and failures on request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/acm/AcmDriver.h"

namespace sonabrix::test {

// An enumeration that fails with `result` after handing out its first `after` items.
struct EnumFailure {
    MMRESULT result = MMSYSERR_ERROR;
    std::size_t after = 0;
};

struct FakeFormat {
    std::vector<uint8_t> record{}; // listed as given, whatever its wFormatTag says
    std::string name{};
};

struct FakeTag {
    uint16_t tag = 0;
    std::string name{};
    std::vector<FakeFormat> formats{};
    std::optional<EnumFailure> formatFailure{};
};

class FakeDriver : public AcmDriver {
public:
    DriverTexts texts{.shortName = "Fake",
                      .longName = "Fake codec",
                      .copyright = "",
                      .licensing = "",
                      .features = ""};
    std::vector<FakeTag> tags;
    // Non-zero stops the driver enumeration when it reaches this driver.
    MMRESULT enumStatus = MMSYSERR_NOERROR;
    MMRESULT detailsResult = MMSYSERR_NOERROR;
    MMRESULT openResult = MMSYSERR_NOERROR;
    std::optional<EnumFailure> tagFailure;
    // The largest record of every tag when not set.
    std::optional<uint32_t> maxFormatSize;
    std::function<std::vector<FormatInfo>(std::span<const uint8_t> source)> suggest;
    // Without it the driver converts nothing.
    std::function<std::unique_ptr<AcmConversion>(std::span<const uint8_t> source,
                                                 std::span<const uint8_t> destination)>
        conversion;
    // Set: the driver takes every conversion and opens none, for want of this library.
    std::string missingLibrary;

    MMRESULT EnumStatus() const override { return enumStatus; }
    MMRESULT Details(DriverTexts& out) const override;
    MMRESULT Open() const override { return openResult; }
    MMRESULT FormatTags(std::vector<FormatTagInfo>& out) const override;
    MMRESULT Formats(uint16_t tag, std::vector<FormatInfo>& out) const override;
    std::vector<FormatInfo> Suggest(std::span<const uint8_t> source) const override;
    bool CanConvert(std::span<const uint8_t> source,
                    std::span<const uint8_t> destination) const override;
    DriverConversion MakeConversion(std::span<const uint8_t> source,
                                    std::span<const uint8_t> destination,
                                    const StreamSettings& settings) const override;
    uint32_t MaxFormatSize() const override;
};

// A format record of 18 + extra.size() bytes; block align and bytes per second follow from
// bits and channels as for PCM.
std::vector<uint8_t> FakeRecord(uint16_t tag, uint16_t channels = 1, uint32_t rate = 8000,
                                uint16_t bits = 16, std::span<const uint8_t> extra = {});

// A driver with the given long name and tags.
std::shared_ptr<FakeDriver> MakeFakeDriver(const std::string& longName, std::vector<FakeTag> tags);

} // namespace sonabrix::test

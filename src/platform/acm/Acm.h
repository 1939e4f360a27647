// The contract's fence: the codec service in the shape its callers and drivers were written
// against, kept only because they speak it: integer handles and the acm... operations
// (implemented in platform/acm/handles/), the result codes and the size-stamped records (with
// WAVEFORMATEX in WaveFormat.h). The library's own layers call the typed core beneath instead
// (AcmDriver, AcmStream, the driver registry), which passes on only the codes and the stream
// header its drivers take; nothing new is built on the handle operations.
// Handles are opaque numbers; 0 is never a valid handle.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <sonabrix/FormatChooser.h>

namespace sonabrix {

using MMRESULT = uint32_t;
using HACMDRIVERID = uint32_t;
using HACMDRIVER = uint32_t;
using HACMSTREAM = uint32_t;

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
inline constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT ACMERR_NOTPOSSIBLE = 512;
inline constexpr MMRESULT ACMERR_BUSY = 513;
inline constexpr MMRESULT ACMERR_UNPREPARED = 514;
inline constexpr MMRESULT ACMERR_CANCELED = 515;

inline constexpr uint32_t ACM_METRIC_MAX_SIZE_FORMAT = 50;

inline constexpr uint32_t ACM_FORMATENUMF_WFORMATTAG = 0x00010000;
inline constexpr uint32_t ACM_FORMATENUMF_NCHANNELS = 0x00020000;
inline constexpr uint32_t ACM_FORMATENUMF_NSAMPLESPERSEC = 0x00040000;
inline constexpr uint32_t ACM_FORMATENUMF_WBITSPERSAMPLE = 0x00080000;
inline constexpr uint32_t ACM_FORMATENUMF_CONVERT = 0x00100000;
inline constexpr uint32_t ACM_FORMATENUMF_SUGGEST = 0x00200000;
inline constexpr uint32_t ACM_FORMATENUMF_HARDWARE = 0x00400000;
inline constexpr uint32_t ACM_FORMATENUMF_INPUT = 0x00800000;
inline constexpr uint32_t ACM_FORMATENUMF_OUTPUT = 0x01000000;

inline constexpr uint32_t ACM_STREAMOPENF_QUERY = 0x00000001;
inline constexpr uint32_t ACM_STREAMSIZEF_SOURCE = 0x00000000;
inline constexpr uint32_t ACM_STREAMSIZEF_DESTINATION = 0x00000001;
inline constexpr uint32_t ACM_STREAMCONVERTF_BLOCKALIGN = 0x00000004;
inline constexpr uint32_t ACM_STREAMCONVERTF_START = 0x00000010;
inline constexpr uint32_t ACM_STREAMCONVERTF_END = 0x00000020;

inline constexpr uint32_t ACMSTREAMHEADER_STATUSF_DONE = 0x00010000;
inline constexpr uint32_t ACMSTREAMHEADER_STATUSF_PREPARED = 0x00020000;

inline constexpr uint32_t ACMDRIVERDETAILS_SUPPORTF_CODEC = 0x00000001;
inline constexpr uint32_t ACMDRIVERDETAILS_SUPPORTF_CONVERTER = 0x00000002;

inline constexpr std::size_t ACMDRIVERDETAILS_SHORTNAME_CHARS = 32;
inline constexpr std::size_t ACMDRIVERDETAILS_LONGNAME_CHARS = 128;
inline constexpr std::size_t ACMDRIVERDETAILS_COPYRIGHT_CHARS = 80;
inline constexpr std::size_t ACMDRIVERDETAILS_LICENSING_CHARS = 128;
inline constexpr std::size_t ACMDRIVERDETAILS_FEATURES_CHARS = 512;
inline constexpr std::size_t ACMFORMATTAGDETAILS_FORMATTAG_CHARS = 48;
inline constexpr std::size_t ACMFORMATDETAILS_FORMAT_CHARS = 128;

// A fixed text area, NUL-padded.
template <std::size_t N> using TextArea = std::array<char, N>;

// Copies text into a fixed area, cut to leave at least one NUL, the rest NUL-filled.
template <std::size_t N> void SetText(TextArea<N>& area, const std::string& text) {
    area.fill('\0');
    for (std::size_t i = 0; i < text.size() && i + 1 < N; ++i) {
        area[i] = text[i];
    }
}

struct ACMDRIVERDETAILSA {
    uint32_t cbStruct = sizeof(ACMDRIVERDETAILSA);
    uint32_t fccType = 0;
    uint32_t fccComp = 0;
    uint16_t wMid = 0;
    uint16_t wPid = 0;
    uint32_t vdwACM = 0;
    uint32_t vdwDriver = 0;
    uint32_t fdwSupport = 0;
    uint32_t cFormatTags = 0;
    uint32_t cFilterTags = 0;
    uint32_t hicon = 0;
    TextArea<ACMDRIVERDETAILS_SHORTNAME_CHARS> szShortName{};
    TextArea<ACMDRIVERDETAILS_LONGNAME_CHARS> szLongName{};
    TextArea<ACMDRIVERDETAILS_COPYRIGHT_CHARS> szCopyright{};
    TextArea<ACMDRIVERDETAILS_LICENSING_CHARS> szLicensing{};
    TextArea<ACMDRIVERDETAILS_FEATURES_CHARS> szFeatures{};
};

struct ACMFORMATTAGDETAILSA {
    uint32_t cbStruct = sizeof(ACMFORMATTAGDETAILSA);
    uint32_t dwFormatTagIndex = 0;
    uint32_t dwFormatTag = 0;
    uint32_t cbFormatSize = 0;
    uint32_t fdwSupport = 0;
    uint32_t cStandardFormats = 0;
    TextArea<ACMFORMATTAGDETAILS_FORMATTAG_CHARS> szFormatTag{};
};

struct ACMFORMATDETAILSA {
    uint32_t cbStruct = sizeof(ACMFORMATDETAILSA);
    uint32_t dwFormatIndex = 0;
    uint32_t dwFormatTag = 0;
    uint32_t fdwSupport = 0;
    uint8_t* pwfx = nullptr; // a format record of up to cbwfx bytes
    uint32_t cbwfx = 0;
    TextArea<ACMFORMATDETAILS_FORMAT_CHARS> szFormat{};
};

struct ACMSTREAMHEADER {
    uint32_t cbStruct = sizeof(ACMSTREAMHEADER);
    uint32_t fdwStatus = 0;
    uintptr_t dwUser = 0;
    uint8_t* pbSrc = nullptr;
    uint32_t cbSrcLength = 0;
    uint32_t cbSrcLengthUsed = 0;
    uintptr_t dwSrcUser = 0;
    uint8_t* pbDst = nullptr;
    uint32_t cbDstLength = 0;
    uint32_t cbDstLengthUsed = 0;
    uintptr_t dwDstUser = 0;
    // Set by acmStreamPrepareHeader: the buffers the header was prepared for.
    std::array<uintptr_t, 10> dwReservedDriver{};
};

struct ACMFORMATCHOOSEA {
    uint32_t cbStruct = sizeof(ACMFORMATCHOOSEA);
    uint32_t fdwStyle = 0;
    uintptr_t hwndOwner = 0;
    uint8_t* pwfx = nullptr; // receives the chosen record
    uint32_t cbwfx = 0;
    std::string pszTitle;
    TextArea<ACMFORMATTAGDETAILS_FORMATTAG_CHARS> szFormatTag{};
    TextArea<ACMFORMATDETAILS_FORMAT_CHARS> szFormat{};
    uint32_t fdwEnum = 0;
    std::span<const uint8_t> pwfxEnum; // the record fdwEnum refers to
};

// Enumeration callbacks run inside the enumerating call; returning false stops it.
using ACMDRIVERENUMCB =
    std::function<bool(HACMDRIVERID, uintptr_t dwInstance, uint32_t fdwSupport)>;
using ACMFORMATTAGENUMCBA = std::function<bool(HACMDRIVERID, ACMFORMATTAGDETAILSA&,
                                               uintptr_t dwInstance, uint32_t fdwSupport)>;
using ACMFORMATENUMCBA = std::function<bool(HACMDRIVERID, ACMFORMATDETAILSA&, uintptr_t dwInstance,
                                            uint32_t fdwSupport)>;

MMRESULT acmDriverEnum(const ACMDRIVERENUMCB& fnCallback, uintptr_t dwInstance, uint32_t fdwEnum);
MMRESULT acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA& padd, uint32_t fdwDetails);
MMRESULT acmDriverOpen(HACMDRIVER& phad, HACMDRIVERID hadid, uint32_t fdwOpen);
MMRESULT acmDriverClose(HACMDRIVER had, uint32_t fdwClose);
// had 0: every driver. The driver id of the record's callback is the enumerated driver's.
MMRESULT acmFormatTagEnumA(HACMDRIVER had, ACMFORMATTAGDETAILSA& paftd,
                           const ACMFORMATTAGENUMCBA& fnCallback, uintptr_t dwInstance,
                           uint32_t fdwEnum);
// hao: a driver handle, or 0 for the largest of every driver.
MMRESULT acmMetrics(HACMDRIVER hao, uint32_t uMetric, uint32_t& value);
// pafd.pwfx holds the record the flags refer to on entry and each enumerated record in turn.
MMRESULT acmFormatEnumA(HACMDRIVER had, ACMFORMATDETAILSA& pafd, const ACMFORMATENUMCBA& fnCallback,
                        uintptr_t dwInstance, uint32_t fdwEnum);
MMRESULT acmFormatChooseA(ACMFORMATCHOOSEA& pafmtc);

// had 0: the first driver that converts the source format into the destination format.
MMRESULT acmStreamOpen(HACMSTREAM* phas, HACMDRIVER had, std::span<const uint8_t> pwfxSrc,
                       std::span<const uint8_t> pwfxDst, const void* pwfltr, uintptr_t dwCallback,
                       uintptr_t dwInstance, uint32_t fdwOpen);
MMRESULT acmStreamSize(HACMSTREAM has, uint32_t cbInput, uint32_t& pdwOutputBytes,
                       uint32_t fdwSize);
MMRESULT acmStreamPrepareHeader(HACMSTREAM has, ACMSTREAMHEADER& pash, uint32_t fdwPrepare);
MMRESULT acmStreamUnprepareHeader(HACMSTREAM has, ACMSTREAMHEADER& pash, uint32_t fdwUnprepare);
MMRESULT acmStreamConvert(HACMSTREAM has, ACMSTREAMHEADER& pash, uint32_t fdwConvert);
MMRESULT acmStreamClose(HACMSTREAM has, uint32_t fdwClose);

} // namespace sonabrix

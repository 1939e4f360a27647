// The members of the WAV writer that choose its output format and report its names.
#include <algorithm>
#include <cctype>
#include <string_view>

#include <sonabrix/Names.h>

#include "catalogue/Catalogue.h"
#include "encoders/EncWAV.h"
#include "fileio/PcmFormat.h"
#include "platform/ErrorTable.h"
#include "platform/Numeric.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

constexpr std::size_t kWorkBufferBytes = 131072;

// Ogg Vorbis codecs expect a record of 2822 bytes at 44100 Hz whatever their format list says.
constexpr std::string_view kOggVorbisTag = "ogg vorbis";
constexpr int32_t kOggVorbisRecordBytes = 2822;

// Compares the first ten characters without regard to case, so "OGG Vorbis (mode 1)" matches while
// a shorter tag cannot. The lambda takes unsigned char because tolower is undefined for negative
// char values.
bool IsOggVorbisTag(const std::string& tag) {
    std::string head = tag.substr(0, kOggVorbisTag.size());
    std::ranges::transform(head, head.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return head == kOggVorbisTag;
}

template <std::size_t N> std::string NameOf(const TextArea<N>& area) {
    return TrimAtNul(std::string_view(area.data(), area.size()));
}

} // namespace

std::span<const uint8_t> EncWAV::FormatRecord() const {
    // FormatLength is not tied to the buffer's size: SetFormatACM stores the selected length even
    // when fewer bytes were copied. The clamp keeps first() in range and turns a negative length
    // into an empty record. The span borrows FormatBuffer and dangles once that buffer is
    // replaced.
    const auto length =
        std::clamp<int64_t>(FormatLength, 0, SaturateCast<int64_t>(FormatBuffer.size()));
    return FormatBuffer.span().first(static_cast<std::size_t>(length));
}

void EncWAV::SetFormat(std::span<const uint8_t> record, const std::string& strFmtID,
                       const std::string& strFmtTag) {
    // The buffer grows here but does not shrink; the tail of a longer earlier record stays behind
    // the new one, beyond FormatLength.
    if (record.size() > FormatBuffer.size()) {
        FormatBuffer = ZeroedBuffer(record.size());
    }
    std::ranges::copy(record, FormatBuffer.data());
    FormatLength = SaturateCast<int32_t>(record.size());
    FormatTag_ = strFmtTag;
    FormatID_ = strFmtID;
}

int32_t EncWAV::SetFormatACM(Catalogue& catalogue, const std::string& sTag,
                             const std::string& sFormat) {
    // A search that finds nothing fails and changes nothing, though an earlier one found a
    // format: the names say what was not found.
    if (catalogue.FindFormatByName(sTag, sFormat); !catalogue.NameMatched()) {
        if (catalogue.TagMatched()) {
            Throw(ErrorKind::UnknownFormat, {sTag, sFormat});
        }
        Throw(ErrorKind::UnknownTag, {sTag});
    }
    // The length settled on here stays with the control's pick, for a later search that finds
    // nothing new.
    SelectedFormatRecord& selected = catalogue.SelectedFormat();
    const std::size_t copied =
        std::min<std::size_t>({static_cast<std::size_t>(std::max(selected.SelectedLength, 0)),
                               selected.SelectedBytes.size(), FormatBuffer.size()});
    std::copy_n(selected.SelectedBytes.begin(), copied, FormatBuffer.data());
    if (IsOggVorbisTag(sTag)) {
        // The low half of the sample-rate field: 44100.
        FormatBuffer.span()[4] = 68;
        FormatBuffer.span()[5] = 172;
        selected.SelectedLength = kOggVorbisRecordBytes;
    }
    FormatLength = selected.SelectedLength;
    FormatTag_ = sTag;
    FormatID_ = sFormat;
    return 0;
}

int32_t EncWAV::SelectFormat(int32_t samplerate, int16_t channels, int16_t bitspersample,
                             int32_t hwndOwner, const std::string& Title) {
    ZeroedBuffer work(kWorkBufferBytes);
    // A zero argument picks the default, so (0, 0, 0) gives 44100 Hz, stereo, 16 bits.
    const PcmFormatBytes initial =
        MakePCMFormat(samplerate == 0 ? 44100 : samplerate, channels == 0 ? int16_t{2} : channels,
                      bitspersample == 0 ? int16_t{16} : bitspersample);
    std::copy_n(initial.begin(), kWaveFormatSize, work.data());

    ACMFORMATCHOOSEA choose;
    choose.fdwStyle = 0;
    // Going through uint32_t keeps a handle with its top bit set from being sign-extended in a
    // 64-bit uintptr_t.
    choose.hwndOwner = static_cast<uintptr_t>(static_cast<uint32_t>(hwndOwner));
    choose.pwfx = work.data();
    choose.cbwfx = static_cast<uint32_t>(work.size());
    choose.pszTitle = Title;
    // Limits the dialog's list to formats that the PCM format in pwfxEnum can be converted to.
    choose.fdwEnum = ACM_FORMATENUMF_CONVERT;
    choose.pwfxEnum = std::span(initial).first(kWaveFormatSize);
    // On cancel or failure the members are still untouched, so the previous format stays in force.
    if (acmFormatChooseA(choose) != MMSYSERR_NOERROR) {
        return 7;
    }
    FormatBuffer = std::move(work);
    // cbSize counts just the extra bytes after the fixed part, so the two are added to get the
    // whole record.
    FormatLength =
        static_cast<int32_t>(kWaveFormatSize) + ReadWaveFormat(FormatBuffer.span()).cbSize;
    FormatID_ = NameOf(choose.szFormat);
    FormatTag_ = NameOf(choose.szFormatTag);
    return 0;
}

} // namespace sonabrix

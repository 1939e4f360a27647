// Choosing the encoder's output format by names or through the format-choice dialog.
#include <stdexcept>

#include "catalogue/CatalogueFormats.h"
#include "control/ControlImpl.h"
#include "platform/ErrorTable.h"

namespace sonabrix {

void cSonabrix::Impl::SetFormat(const std::string& sTag, const std::string& sFormat) {
    RefuseDuringRun();
    // Kept for the contract's callers: empty names mean PCM, 44.1 kHz, 16 bits, stereo.
    TheEncoder().SetFormatACM(Codecs, sTag.empty() ? "PCM" : sTag,
                              sFormat.empty() ? "44.100 kHz, 16 Bit, Stereo" : sFormat);
    // Set only after the encoder has taken the format, so an exception above leaves the flag
    // unchanged.
    OutputFormatChosen = true;
}

void cSonabrix::Impl::SetOutputFormat(const AudioFormat& format) {
    RefuseDuringRun();
    EncWAV& encoder = TheEncoder();
    std::vector<uint8_t> record;
    // The record is built before the encoder is changed. A format that cannot be laid out as a
    // record is reported as an invalid argument, not as a length_error.
    try {
        record = format.Record();
    } catch (const std::length_error&) {
        Throw(ErrorKind::InvalidArgument);
    }
    // The caller gives only a format, so the names the encoder keeps beside the record are looked
    // up in the catalogue.
    const FormatChoice named = NameRecord(Codecs, record);
    encoder.SetFormat(record, named.formatName, named.tagName);
    OutputFormatChosen = true;
}

void cSonabrix::Impl::SetFormatDialog(std::string& sRetTag, std::string& sRetFormat,
                                      int32_t lSampleRate, int16_t lChannels,
                                      int16_t lBitsPerSample, int32_t lhwndOwner,
                                      const std::string& sTitle) {
    RefuseDuringRun();
    EncWAV& encoder = TheEncoder();
    // Zero means not given: 0, 0, 0 opens with 44100 Hz, 2 channels and 16 bits.
    encoder.SelectFormat(lSampleRate == 0 ? 44100 : lSampleRate,
                         lChannels == 0 ? int16_t{2} : lChannels,
                         lBitsPerSample == 0 ? int16_t{16} : lBitsPerSample, lhwndOwner,
                         sTitle.empty() ? "ACM WAV Format" : sTitle);
    OutputFormatChosen = true;
    // Read back after the dialog, so the caller receives the names the encoder now holds.
    sRetTag = encoder.FormatTag();
    sRetFormat = encoder.FormatID();
}

} // namespace sonabrix

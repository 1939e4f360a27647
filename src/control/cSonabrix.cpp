// The public face of the control: each member hands over to the control's state, and the
// frame (form size, events, the time text) lives here.
#include <cmath>

#include <sonabrix/cSonabrix.h>

#include "catalogue/CatalogueFormats.h"
#include "control/ControlImpl.h"
#include "control/TimeString.h"
#include "sources/Id3v2Header.h"
#include "sources/cSoundInf.h"

namespace sonabrix {
namespace {
// Kept for the contract's callers, whose layouts rely on the control's fixed 512 x 512 form.
constexpr int32_t kSideTwips = 512;
} // namespace

// Impl is a complete type here through ControlImpl.h, which make_unique needs and which the
// unique_ptr needs again to delete it; that is why the destructor below is defined in this file,
// though it is defaulted.
cSonabrix::cSonabrix() : impl_(std::make_unique<Impl>()) {}
cSonabrix::~cSonabrix() = default;

// Setting a name also drops the stream the state holds, so a stream from before does not stay
// beside the new file name.
void cSonabrix::SourceFile(const std::string& value) {
    impl_->SourceFile = value;
    impl_->Stream.reset();
}

void cSonabrix::Destination(const std::string& value) {
    impl_->Destination = value;
}

int32_t cSonabrix::Info_Bitrate() const {
    return impl_->CurrentInfo().Bitrate();
}

int32_t cSonabrix::Info_BitsPerSample() const {
    return impl_->CurrentInfo().bitspersample();
}

int16_t cSonabrix::Info_Channels() const {
    return impl_->CurrentInfo().channels();
}

int32_t cSonabrix::Info_Duration() const {
    return impl_->CurrentInfo().Duration();
}

int32_t cSonabrix::Info_Samplerate() const {
    return impl_->CurrentInfo().samplerate();
}

// This getter and Info_NameTag read IdentifiedTag, a pair kept in the state, while the Info_
// getters above go through CurrentInfo() on each call.
int32_t cSonabrix::Info_TagNumber() const {
    return impl_->IdentifiedTag.number;
}

std::string cSonabrix::Info_NameTag() const {
    return impl_->IdentifiedTag.name;
}

void cSonabrix::Cancel() {
    impl_->Cancel();
}

int32_t cSonabrix::ConvertX() {
    return impl_->ConvertX();
}

void cSonabrix::CloseFile() {
    impl_->CloseFile();
}

void cSonabrix::SetFormatDialog(std::string& sRetTag, std::string& sRetFormat, int32_t lSampleRate,
                                int16_t lChannels, int16_t lBitsPerSample, int32_t lhwndOwner,
                                const std::string& sTitle) {
    impl_->SetFormatDialog(sRetTag, sRetFormat, lSampleRate, lChannels, lBitsPerSample, lhwndOwner,
                           sTitle);
}

void cSonabrix::SetFormat(const std::string& sTag, const std::string& sFormat) {
    impl_->SetFormat(sTag, sFormat);
}

// Whole seconds and the exact window replace each other, the last call winning: after
// ConvertWindow(1.5, 2), a call of ConvertStartFromSec(3) clears the window, and the length is
// again what ConvertLengthSec last set, not 2.
void cSonabrix::ConvertStartFromSec(int32_t seconds) {
    impl_->ConvertStartFromSec = seconds;
    impl_->Window.reset();
}

// Clears the exact window as ConvertStartFromSec does, its start included: a start of 1.5 given to
// ConvertWindow is gone after this call, and the whole-second start applies in its place.
void cSonabrix::ConvertLengthSec(int32_t seconds) {
    impl_->ConvertLengthSec = seconds;
    impl_->Window.reset();
}

// The finite test is needed beside the sign test, since NaN < 0 is false and NaN would pass as a
// valid time. Zero is accepted for both values. The checks come before the assignment, so a
// refused pair leaves the window set earlier in place.
void cSonabrix::ConvertWindow(double startSeconds, double lengthSeconds) {
    if (!std::isfinite(startSeconds) || !std::isfinite(lengthSeconds) || startSeconds < 0 ||
        lengthSeconds < 0) {
        Throw(ErrorKind::InvalidArgument);
    }
    // The whole-second fields keep their values under the window, and they are what remains once
    // one of their setters clears it.
    impl_->Window = Impl::ExactWindow{startSeconds, lengthSeconds};
}

int64_t cSonabrix::LeadingTagBytes(std::span<const uint8_t> head) {
    return Id3v2TagBytes(head);
}

std::vector<uint8_t> cSonabrix::SourceFormat() const {
    if (!impl_->CurrentSource) {
        Throw(ErrorKind::MissingObject);
    }
    // The record is copied into a vector of the caller's own, so the result does not depend on how
    // long the current source lives.
    const auto record = impl_->CurrentSource->WFXPointer();
    return {record.begin(), record.end()};
}

int64_t cSonabrix::SourceFrames() const {
    return impl_->CurrentInfo().Frames();
}

std::vector<FormatChoice> cSonabrix::ListedFormats() const {
    // The namespace has to be spelled out: inside the class the plain name finds this member,
    // which takes no argument and hides the free function.
    return sonabrix::ListedFormats(impl_->Codecs);
}

// Gives one entry per record in the order the state holds them, with repeated formats kept, and an
// empty list when there are no records.
std::vector<FormatChoice> cSonabrix::RunFormats() const {
    std::vector<FormatChoice> named;
    for (const auto& record : impl_->RunRecords) {
        named.push_back(NameRecord(impl_->Codecs, record));
    }
    return named;
}

SourceEnding cSonabrix::RunSourceEnding() const {
    const DataEnding& e = impl_->RunEnding;
    // The values go into SourceEnding by position, so this order must follow that of its fields; a
    // change to either has to be made in both.
    return {e.partialFrameBytes, e.cutShort, e.heldMs, e.readMs};
}

void cSonabrix::WriteWAVHeader(bool value) {
    impl_->WriteHeader = value;
}

void cSonabrix::Dither(bool value) {
    impl_->Dither = value;
}

void cSonabrix::KeepCancelledOutput(bool value) {
    impl_->KeepCancelledOutput = value;
}

std::string cSonabrix::PartialOutput() const {
    return impl_->PartialOutput;
}

SourceMetadata cSonabrix::Metadata() const {
    return impl_->Metadata();
}

void cSonabrix::SetInfoField(const std::string& id, const std::string& value) {
    impl_->SetInfoField(id, value);
}

void cSonabrix::KeepMetadata(bool value) {
    impl_->KeepMetadata = value;
}

// An empty name clears the choice, and ContainerOf then goes by the destination. The name is
// stored as the caller spelled it: after Container("FLAC") the getter returns "FLAC", while
// ContainerOf returns the table's "flac".
void cSonabrix::Container(const std::string& name) {
    impl_->RefuseDuringRun();
    if (!name.empty() && !ContainerNamed(name)) {
        Throw(ErrorKind::UnknownContainer, {name, ContainerNames()});
    }
    impl_->ContainerName = name;
}

std::string cSonabrix::Container() const {
    return impl_->ContainerName;
}

std::string cSonabrix::ContainerOf(const std::string& destination) const {
    if (!impl_->ContainerName.empty()) {
        // The lookup result is used without a null test because the setter stores a non-empty name
        // only after ContainerNamed has found it. A new way to set ContainerName has to keep that
        // rule.
        return std::string(ContainerNamed(impl_->ContainerName)->name);
    }
    // With no name chosen the extension decides: "take.flac" gives "flac", and "take" gives "wav".
    return std::string(ContainerForDestination(destination).name);
}

// The settings are replaced as a whole, not merged: a field left unset here also clears the value
// set for it before. The check returns its reason as text, empty when nothing is wrong, and a
// refusal keeps the earlier settings.
void cSonabrix::WriterSettings(const ContainerSettings& settings) {
    impl_->RefuseDuringRun();
    if (const std::string refused = CheckContainerSettings(settings); !refused.empty()) {
        Throw(ErrorKind::InvalidWriterSetting, {refused});
    }
    impl_->WriterSettings = settings;
}

ContainerSettings cSonabrix::WriterSettings() const {
    return impl_->WriterSettings;
}

void cSonabrix::SearchQuality(EncoderQuality value) {
    impl_->Quality = value;
}

std::vector<uint8_t> cSonabrix::OutputFormat() const {
    // Copied like SourceFormat's record, so later changes to the encoder's format do not reach the
    // caller's bytes.
    const auto record = impl_->TheEncoder().FormatRecord();
    return {record.begin(), record.end()};
}

void cSonabrix::SetOutputFormat(const AudioFormat& format) {
    impl_->SetOutputFormat(format);
}

FormatChoiceResult cSonabrix::ChooseFormat(const FormatRequest& request,
                                           const AudioFormat& source) {
    return impl_->ChooseFormat(request, source);
}

int32_t cSonabrix::Init() {
    return impl_->Init();
}

int32_t cSonabrix::DeInit() {
    return impl_->DeInit();
}

int32_t cSonabrix::OpenFile(const std::string& strFile) {
    return impl_->OpenFile(strFile);
}

int32_t cSonabrix::OpenStream(std::shared_ptr<SourceStream> stream) {
    // The pointer was taken by value, so moving it hands this share of the stream on without
    // another reference count; a copy the caller keeps stays valid.
    return impl_->OpenStream(std::move(stream));
}

void cSonabrix::Convert() {
    impl_->Convert();
}

std::string cSonabrix::SecondsAsTimeString(int32_t lSeconds) const {
    // Qualified for the same reason as in ListedFormats: the plain name would call this member
    // again.
    return sonabrix::SecondsAsTimeString(lSeconds);
}

int32_t cSonabrix::GetTags(int32_t lFormatTag, int32_t lSamplesPerSec, int32_t lChannels,
                           int32_t lBitsPerSample, eTagsMode eTagMode) {
    return impl_->GetTags(lFormatTag, lSamplesPerSec, lChannels, lBitsPerSample, eTagMode);
}

std::string cSonabrix::GetTagInfo(const std::string& sTagName) {
    return impl_->GetTagInfo(sTagName);
}

int32_t cSonabrix::GetFormatsByTag(const std::string& sTagsName) {
    return impl_->GetFormatsByTag(sTagsName);
}

uint32_t cSonabrix::Advise(cSonabrixEvents& sink) {
    // The cookie returned is what Unadvise takes to remove this sink.
    return impl_->Events.Advise(sink);
}

void cSonabrix::Unadvise(uint32_t cookie) {
    impl_->Events.Unadvise(cookie);
}

void cSonabrix::Resize(int32_t, int32_t) {
    // The control keeps one fixed, small square size whatever the host asks for.
}

int32_t cSonabrix::Width() const {
    return kSideTwips;
}

int32_t cSonabrix::Height() const {
    return kSideTwips;
}

} // namespace sonabrix

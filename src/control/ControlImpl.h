// The state of one control and its members' work: lifecycle and source opening, the
// conversion run, the catalogue queries and the output format members. The control is also the
// sample hook of its converter, with a handler that changes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sonabrix/FormatRequest.h>
#include <sonabrix/cSonabrix.h>

#include "catalogue/Catalogue.h"
#include "catalogue/SourceFormat.h"
#include "control/EventSinks.h"
#include "encoders/Containers.h"
#include "encoders/EncWAV.h"
#include "engine/cCallback.h"
#include "platform/host/MessageLoop.h"
#include "sources/StreamWAV.h"
#include "sources/cSoundSTRM.h"

namespace sonabrix {

class cPCM;

struct SONABRIX_LOCAL cSonabrix::Impl final : cCallback {
    Impl();
    ~Impl() override;

    // Lifecycle and source opening.
    int32_t Init();
    int32_t DeInit();
    int32_t OpenFile(const std::string& strFile);
    int32_t OpenSourceFile(const std::string& strFile); // OpenFile's work, for the run too
    int32_t OpenStream(std::shared_ptr<SourceStream> stream);
    void CloseFile();
    // The first source that claims the file's content; none when no source does.
    std::shared_ptr<cSoundSTRM> FindSource(FileRef& file) const;
    void AddSource(std::shared_ptr<cSoundSTRM> source);
    cSoundInf& CurrentInfo() const; // AutomationError 91 without a current source

    // The run.
    int32_t ConvertX();
    void Convert();
    void Cancel() { CancelRequested = true; }
    void Tick();

    // Catalogue queries.
    int32_t GetTags(int32_t lFormatTag, int32_t lSamplesPerSec, int32_t lChannels,
                    int32_t lBitsPerSample, eTagsMode eTagMode);
    int32_t TagFormatCount(const std::string& text) const;
    std::string GetTagInfo(const std::string& sTagName) const;
    int32_t GetFormatsByTag(const std::string& sTagsName);

    // Output format members.
    void SetFormat(const std::string& sTag, const std::string& sFormat);
    void SetFormatDialog(std::string& sRetTag, std::string& sRetFormat, int32_t lSampleRate,
                         int16_t lChannels, int16_t lBitsPerSample, int32_t lhwndOwner,
                         const std::string& sTitle);
    void SetOutputFormat(const AudioFormat& format);
    FormatChoiceResult ChooseFormat(const FormatRequest& request, const AudioFormat& source);

    // Metadata members.
    SourceMetadata Metadata() const;
    void SetInfoField(const std::string& id, const std::string& value);
    // What the run writes beside its audio: the source's metadata (unless told not to) with the
    // fields set, its positions counted from where the source now stands.
    RunMetadata NextRunMetadata(cSoundSTRM& source) const;

    // The converter's hook: nothing to change.
    void Samples(std::span<int16_t>, int32_t, int16_t) override {}

    // AutomationError 10 while a run of this control holds its objects.
    void RefuseDuringRun() const;
    EncWAV& TheEncoder() const; // AutomationError 91 without an encoder
    // The writer of the next run's container: the one named, else the destination's; the
    // control's own WAV writer for WAV.
    std::shared_ptr<ContainerWriter> RunWriter() const;

    std::shared_ptr<EncWAV> Encoder;
    std::vector<std::shared_ptr<cSoundSTRM>> Sources;
    std::shared_ptr<cSoundSTRM> CurrentSource;
    // The stream the next run reads in SourceFile's place, once OpenStream has read its head.
    std::shared_ptr<StreamWAV> Stream;
    int32_t SourceCount = 0;
    bool CancelRequested = false;
    std::string SourceFile;
    std::string Destination;
    int32_t ConvertStartFromSec = 0;
    int32_t ConvertLengthSec = 0;
    // The window to the sample, in seconds; while it is set the whole seconds above count not.
    struct ExactWindow {
        double start = 0;
        double length = 0; // 0: to the end
    };
    std::optional<ExactWindow> Window;
    // The formats the last run that opened its output went through, the source's first.
    std::vector<std::vector<uint8_t>> RunRecords;
    DataEnding RunEnding;    // of the last run's source, taken as the run closes it
    bool WriteHeader = true; // given to the encoder at every run
    bool Dither = false;     // TPDF dither where a run reduces the bit depth
    EncoderQuality Quality = EncoderQuality::Default; // of the searching encoders
    // A format was set or chosen since Init: containers of PCM other than WAV take its rate,
    // channels and bits; until then they store the source's.
    bool OutputFormatChosen = false;
    std::string ContainerName;         // empty: chosen by the destination's extension
    ContainerSettings WriterSettings;  // given to every run's writer
    bool KeepMetadata = true;          // the source's metadata goes into the outputs
    std::vector<InfoEntry> InfoFields; // set for the runs; an empty value removes the field
    // What a cancelled run does with its shorter file; until set, a new destination takes it
    // and one that existed keeps its old file (cSonabrix::KeepCancelledOutput).
    std::optional<bool> KeepCancelledOutput;
    std::string PartialOutput; // where the last run left its shorter file beside the destination

    Catalogue Codecs;
    SourceTag IdentifiedTag; // of the source opened last; empty until one is found
    EventSinks Events;
    platform::MessageLoop& Loop; // the loop of the thread that created the control
    uint32_t Timer1 = 0;         // 0 when not armed
    bool Running = false;

private:
    struct Run;
    // The catalogue made anew for a source about to be opened: false, with the error raised,
    // when the codecs cannot be listed.
    bool RefreshForSource();
    // Takes the tag of the current source's record as the one identified.
    void IdentifyTag();
    // Seeks the source as near the exact window's start as its blocks allow and lays the
    // window over the converter's PCM.
    void OpenWindow(Run& run) const;
    void RunBlocks(Run& run);
    // Hands the converter's next block to the encoder; false when the run ends with it (the
    // source ended, or the encoder failed).
    bool PassBlock(Run& run);
    // Closes what the run opened; the encoder keeps its output only when told to, in the
    // destination's place or beside it.
    void EndRun(Run& run, bool keepOutput, bool beside = false);
    int32_t Progress(const Run& run) const;
};

} // namespace sonabrix

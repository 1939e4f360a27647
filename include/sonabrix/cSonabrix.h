// Sonabrix: converts WAV files between the formats of the installed codecs. A host creates a
// cSonabrix on its user-interface thread, calls Init, chooses the output format (SetFormat or
// SetFormatDialog), sets SourceFile and Destination, and starts a run with ConvertX or Convert;
// the run reports through the event sinks attached with Advise. Runs yield to the thread's
// message loop once per block, so the host stays responsive and can Cancel.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <sonabrix/AutomationError.h>
#include <sonabrix/ContainerSettings.h>
#include <sonabrix/EncoderQuality.h>
#include <sonabrix/ErrorKind.h>
#include <sonabrix/Export.h>
#include <sonabrix/FormatChooser.h>
#include <sonabrix/FormatRequest.h>
#include <sonabrix/MessageLoop.h>
#include <sonabrix/Metadata.h>
#include <sonabrix/SourceStream.h>

namespace sonabrix {

enum eConvertTo : int32_t {
    CONVERT_TO_WAV = 1,
};

// Format enumeration modes of GetTags; they combine as flags.
enum eTagsMode : int32_t {
    ACM_ALL = 0,
    ACM_WFORMATTAG = 0x10000,
    ACM_NCHANNELS = 0x20000,
    ACM_NSAMPLESPERSEC = 0x40000,
    ACM_WBITSPERSAMPLE = 0x80000,
    ACM_CONVERT = 0x100000,
    ACM_SUGGEST = 0x200000,
    ACM_HARDWARE = 0x400000,
    ACM_INPUT = 0x800000,
    ACM_OUTPUT = 0x1000000,
};

// The events' dispatch numbers.
enum class EventNumber : int32_t {
    Progress = 1,
    Done = 2,
    Aborted = 3,
    Error = 4,
    TagCodecs = 5,
    TagFormats = 6,
};

// Receives the control's events, synchronously on the control's thread. Every event does
// nothing unless overridden.
class SONABRIX_API cSonabrixEvents {
public:
    virtual ~cSonabrixEvents() = default;
    virtual void Progress(int32_t /*lPercent*/) {}
    virtual void Done() {}
    virtual void Aborted() {}
    virtual void Error(int32_t /*lErrNum*/, const std::string& /*sErrDescription*/) {}
    // The Error event with the error's kind beside its number and description, for the hosts
    // that tell errors apart (by the kind, never by the text). By default it raises Error, so a
    // sink overrides the one or the other.
    virtual void ErrorWithKind(ErrorKind /*kind*/, int32_t lErrNum,
                               const std::string& sErrDescription) {
        Error(lErrNum, sErrDescription);
    }
    // Name texts are whole 128-character areas: the name followed by NULs.
    virtual void TagCodecs(const std::string& /*sTagName*/) {}
    virtual void TagFormats(const std::string& /*sTagFormat*/) {}
};

// How the source of a run ended, where not where its header says.
struct SourceEnding {
    // Bytes of a last frame of PCM or float samples that the data holds only part of (a file
    // cut inside a frame): left out of the output, as other readers leave them out.
    int64_t partialFrameBytes = 0;
    // The source file became shorter while the run read it: the output holds only what was
    // read before the cut.
    bool cutShort = false;
    int32_t heldMs = 0; // with cutShort: the audio the file held when the run opened it
    int32_t readMs = 0; // with cutShort: the audio read before the cut
};

class SONABRIX_API cSonabrix {
public:
    cSonabrix();
    ~cSonabrix();
    cSonabrix(const cSonabrix&) = delete;
    cSonabrix& operator=(const cSonabrix&) = delete;

    // The members in interface order. Members that fail back to the caller throw
    // AutomationError: 91 without the object they need, 10 during a run of this control.
    void SourceFile(const std::string& value);
    void Destination(const std::string& value);
    int32_t Info_Bitrate() const;
    int32_t Info_BitsPerSample() const;
    int16_t Info_Channels() const;
    int32_t Info_Duration() const;
    int32_t Info_Samplerate() const;
    int32_t Info_TagNumber() const;
    std::string Info_NameTag() const;
    void Cancel();
    int32_t ConvertX();
    void CloseFile();
    void SetFormatDialog(std::string& sRetTag, std::string& sRetFormat, int32_t lSampleRate,
                         int16_t lChannels, int16_t lBitsPerSample, int32_t lhwndOwner,
                         const std::string& sTitle);
    void SetFormat(const std::string& sTag, const std::string& sFormat);
    void ConvertStartFromSec(int32_t seconds);
    void ConvertLengthSec(int32_t seconds);
    int32_t Init();
    int32_t DeInit();
    int32_t OpenFile(const std::string& strFile);
    void Convert();
    std::string SecondsAsTimeString(int32_t lSeconds) const;
    int32_t GetTags(int32_t lFormatTag, int32_t lSamplesPerSec, int32_t lChannels,
                    int32_t lBitsPerSample, eTagsMode eTagMode);
    std::string GetTagInfo(const std::string& sTagName);
    int32_t GetFormatsByTag(const std::string& sTagsName);

    // Beyond the members above: a source read forward once, such as a pipe, in SourceFile's
    // place. Its head is read here, as OpenFile reads a file's (the facts and the metadata then
    // answer as they do after OpenFile), and the next run converts its data as they arrive,
    // never seeking: a window's start is reached by reading on, and data of a stream's size (0
    // or 0xFFFFFFFF) run to its end, their length unknown (Info_Duration 0, SourceFrames -1,
    // progress 0 until the end); a read of it that fails, as one a signal interrupts does, ends
    // the run as Cancel does. The run reads it once; SourceFile or OpenFile name a file
    // again, and CloseFile lets go of it. Returns 0 when it is open; kStreamNeedsFile, raising
    // nothing, where only a file can be read as its header asks (chunks after the data, RIFX
    // samples wider than a byte, a head longer than 16 MiB) or the header is one OpenFile
    // refuses: the stream has been read into, so the host gives the whole of it as a file;
    // else the Error event and OpenFile's numbers (2: no WAV form, 3: the stream failed).
    int32_t OpenStream(std::shared_ptr<SourceStream> stream);
    static constexpr int32_t kStreamNeedsFile = -1;
    // Beyond the members above: the bytes of the ID3v2 tag that a file's first bytes `head`
    // start with (0 without one, or when `head` is shorter than 10 bytes): what a host must
    // have of the file, besides the content's own start, before SourceClaims can tell.
    static int64_t LeadingTagBytes(std::span<const uint8_t> head);

    // Beyond the members above: false makes the runs write the encoded data alone, without the
    // RIFF/WAVE header (true until set).
    void WriteWAVHeader(bool value);
    // Beyond the members above: the format record (WAVEFORMATEX bytes, little-endian) the next
    // run writes, as SetFormat or SetFormatDialog left it; error 91 before Init.
    std::vector<uint8_t> OutputFormat() const;
    // Beyond the members above: sets the format the next runs write to exactly this one, with
    // no name search (SetFormat's search stays for the callers that name formats so). Error 91
    // before Init, 10 during a run, 5 for a format whose extra bytes no record holds.
    void SetOutputFormat(const AudioFormat& format);
    // Beyond the members above: the format the request names (FormatRequest.h) for a source of
    // `source`'s rate, channels, bits and sample tag, set as SetOutputFormat sets it; a refusal
    // changes nothing. A tag's suggestion is asked for as GetTags with ACM_SUGGEST asks (its
    // TagCodecs events too), and the listing stays so. Error 91 before Init, 10 during a run.
    FormatChoiceResult ChooseFormat(const FormatRequest& request, const AudioFormat& source);
    // Beyond the members above: true adds TPDF dither where the next runs reduce the bit depth
    // (24 or 32-bit or float to 16, 16 to 8); false, the default, rounds. Each control keeps its
    // own and gives it to each run's conversions as they open, so no other control, on this
    // thread or another, sees it.
    void Dither(bool value);
    // Beyond the members above: how hard the IMA ADPCM and Microsoft ADPCM encoders of the next
    // runs search (EncoderQuality::Default until set). Like Dither, each control keeps its own.
    void SearchQuality(EncoderQuality value);
    // Beyond the members above: the container the next runs write ("wav", "flac", ...; error
    // UnknownContainer for a name no writer has, 10 during a run). Empty, the default, takes
    // the destination's extension (".flac" writes FLAC), WAV for any other name.
    void Container(const std::string& name);
    std::string Container() const;
    // The container a run would write to `destination`, as the setting above decides.
    std::string ContainerOf(const std::string& destination) const;
    // Beyond the members above: the container writers' settings (ContainerSettings.h) for the
    // next runs; error InvalidWriterSetting, changing nothing, for a field out of its range.
    void WriterSettings(const ContainerSettings& settings);
    ContainerSettings WriterSettings() const;
    // Beyond the members above: what a cancelled run does with the shorter file it has
    // written. A destination that existed always keeps its old file. Until set, a new
    // destination takes the complete shorter file and one that existed keeps only its old
    // file; true keeps the shorter file in both cases, in a new destination's place or beside
    // one that existed ("NAME.partial.EXT", PartialOutput says where); false discards it, so
    // that the destination stays as it was, as after a failure.
    void KeepCancelledOutput(bool value);
    // Beyond the members above: where the last run left its shorter file beside the
    // destination; empty when it left none there.
    std::string PartialOutput() const;

    // Beyond the members above, the metadata: what the source opened last holds beside its
    // audio, which a run carries into its output (error 91 before a source is opened).
    SourceMetadata Metadata() const;
    // Sets an INFO field for the next runs: the source's fields of this id give way to this
    // value, or it is added; an empty value writes the field not at all. Fields are written as
    // the bytes of `value`. Error 5 for an id that is not four printable ASCII characters.
    void SetInfoField(const std::string& id, const std::string& value);
    // false makes the next runs write none of the source's metadata, only the fields set with
    // SetInfoField (and the fact chunk a format other than PCM needs); true, the default,
    // carries it.
    void KeepMetadata(bool value);
    // Beyond the members above: the window to the sample, for hosts that need more than whole
    // seconds. The run starts at the source frame nearest startSeconds and hands on the frames
    // of lengthSeconds (0: up to the source's end), so that a PCM output holds exactly them;
    // a block codec's output ends with its last block filled. A start at or past the source's
    // end gives an empty output. It counts until ConvertStartFromSec or ConvertLengthSec is
    // set; a negative or non-finite value fails with error 5 and changes nothing.
    void ConvertWindow(double startSeconds, double lengthSeconds);
    // Beyond the members above: the format record of the opened source, as the source presents
    // it; error 91 without one.
    std::vector<uint8_t> SourceFormat() const;
    // Beyond the members above: the opened source's sample frames: counted from its data for
    // PCM, float and G.711, else as its "fact" chunk states them; -1 when neither tells. Error 91
    // without a source.
    int64_t SourceFrames() const;
    // Beyond the members above: every format the catalogue lists under its query (after Init
    // and OpenFile, every installed format; after GetTags, those its mode lets through), in
    // enumeration order, with its tag's name, its own name and its record.
    std::vector<FormatChoice> ListedFormats() const;
    // Beyond the members above: the formats the run in progress, or the last run that opened
    // its output, goes through: the source's, the PCM and every stage between, and last the one
    // written, each with the catalogue's names (empty where none names it). Empty before.
    std::vector<FormatChoice> RunFormats() const;
    // Beyond the members above: how the source of the last run that read it ended; all empty
    // where it ended as its header says, and before the first run.
    SourceEnding RunSourceEnding() const;

    // Attaches a sink; every event reaches the attached sinks in the order they were attached.
    // The sink must outlive its attachment. Returns the cookie that Unadvise takes.
    uint32_t Advise(cSonabrixEvents& sink);
    void Unadvise(uint32_t cookie);

    // The control's form: whatever size it is given, it keeps 512 x 512 twips.
    void Resize(int32_t width, int32_t height);
    int32_t Width() const;
    int32_t Height() const;
    // The picture on the control's face, PNG bytes.
    static std::span<const uint8_t> Picture();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace sonabrix

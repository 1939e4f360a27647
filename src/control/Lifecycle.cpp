// Set-up and tear-down of a control, opening and closing its source, and the source's facts.
#include "codecs/BuiltInDrivers.h"
#include "control/ControlImpl.h"
#include "platform/Bytes.h"
#include "platform/host/Directory.h"
#include "sources/BuiltInSources.h"

namespace sonabrix {

cSonabrix::Impl::Impl() : Loop(platform::MessageLoop::ForThisThread()) {
    InstallBuiltInDrivers();
}

cSonabrix::Impl::~Impl() {
    if (Timer1 != 0) {
        Loop.KillTimer(Timer1);
    }
}

void cSonabrix::Impl::RefuseDuringRun() const {
    if (Running) {
        Throw(ErrorKind::ConversionInProgress);
    }
}

EncWAV& cSonabrix::Impl::TheEncoder() const {
    if (!Encoder) {
        Throw(ErrorKind::MissingObject);
    }
    return *Encoder;
}

std::shared_ptr<ContainerWriter> cSonabrix::Impl::RunWriter() const {
    const ContainerRow* named = ContainerName.empty() ? nullptr : ContainerNamed(ContainerName);
    const ContainerRow& row = named ? *named : ContainerForDestination(Destination);
    if (row.usesChosenFormat) {
        TheEncoder();
        return Encoder;
    }
    return row.make();
}

cSoundInf& cSonabrix::Impl::CurrentInfo() const {
    if (!CurrentSource) {
        Throw(ErrorKind::MissingObject);
    }
    return CurrentSource->info();
}

int32_t cSonabrix::Impl::Init() {
    RefuseDuringRun();
    Encoder = std::make_shared<EncWAV>();
    Encoder->WriteWAVHeader(true);
    OutputFormatChosen = false;
    for (auto& source : BuiltInSources()) {
        AddSource(std::move(source));
    }
    if (!Codecs.Refresh()) {
        Events.Error(ErrorKind::CouldNotEnumCodecs);
    }
    return 0;
}

int32_t cSonabrix::Impl::DeInit() {
    RefuseDuringRun();
    // The current source is only let go of: it stays registered, and open if it was.
    Encoder.reset();
    CurrentSource.reset();
    return 0;
}

void cSonabrix::Impl::AddSource(std::shared_ptr<cSoundSTRM> source) {
    Sources.push_back(std::move(source));
    ++SourceCount;
}

std::shared_ptr<cSoundSTRM> cSonabrix::Impl::FindSource(FileRef& file) const {
    // By the content: a name tells nothing of it (take.bwf, a.rf64, take1 hold WAV data).
    for (const auto& source : Sources) {
        if (source->Claims(file)) {
            return source;
        }
    }
    return nullptr;
}

int32_t cSonabrix::Impl::OpenFile(const std::string& strFile) {
    RefuseDuringRun();
    return OpenSourceFile(strFile);
}

int32_t cSonabrix::Impl::OpenSourceFile(const std::string& strFile) {
    if (!platform::IsOrdinaryFile(strFile)) {
        Events.Error(ErrorKind::FileMissing);
        return 1;
    }
    if (!RefreshForSource()) {
        return 4;
    }
    if (CurrentSource) {
        CurrentSource->CloseSource();
    }
    Stream.reset();
    FileRef file = OpenFileHandle(strFile, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!file.IsOpen()) {
        CurrentSource.reset();
        Events.Error(ErrorKind::CouldNotOpenFile);
        return 3;
    }
    CurrentSource = FindSource(file);
    CloseFileHandle(file);
    if (!CurrentSource) {
        Events.Error(ErrorKind::FormatNotSupported);
        return 2;
    }
    if (CurrentSource->OpenSource(strFile) != SourceStatus::Ok) {
        Events.ErrorCausedBy(ErrorKind::CouldNotOpenFile, CurrentSource->OpenFailure());
        return 3;
    }
    SourceFile = strFile;
    IdentifyTag();
    return 0;
}

int32_t cSonabrix::Impl::OpenStream(std::shared_ptr<SourceStream> stream) {
    RefuseDuringRun();
    if (!stream) {
        Throw(ErrorKind::MissingObject);
    }
    if (!RefreshForSource()) {
        return 4;
    }
    if (CurrentSource) {
        CurrentSource->CloseSource();
    }
    CurrentSource.reset();
    Stream.reset();
    auto source = std::make_shared<StreamWAV>();
    switch (source->OpenStream(std::move(stream))) {
    case StreamWAV::Opening::Open:
        break;
    case StreamWAV::Opening::NeedsFile:
        return cSonabrix::kStreamNeedsFile;
    case StreamWAV::Opening::NotWave:
        Events.Error(ErrorKind::FormatNotSupported);
        return 2;
    case StreamWAV::Opening::Failed:
        Events.Error(ErrorKind::CouldNotOpenFile);
        return 3;
    }
    CurrentSource = source;
    Stream = std::move(source);
    IdentifyTag();
    return 0;
}

bool cSonabrix::Impl::RefreshForSource() {
    Codecs.FormatQuery() = FormatQueryRecord{1, 44100, 2, 16, 0};
    if (!Codecs.Refresh()) {
        // The current source stays as it was; a run must not go on with it.
        Events.Error(ErrorKind::CouldNotEnumCodecs);
        return false;
    }
    return true;
}

void cSonabrix::Impl::IdentifyTag() {
    // The tag is that of the record the source has just read, an extensible record's that of
    // its subformat, as the catalogue lists extensible formats; a tag no stored format has
    // leaves the one found before. A file of a codec its source decodes (FLAC) is of that
    // codec's tag, named by the source where the catalogue lists no format of it.
    const uint16_t stored =
        CurrentSource->FileFormatTag().value_or(CurrentSource->Format().StandardTag());
    if (const auto tag = FindSourceTag(Codecs, stored)) {
        IdentifiedTag = *tag;
    } else if (const std::string name = CurrentSource->FileCodecName(); !name.empty()) {
        IdentifiedTag = SourceTag{name, stored};
    }
}

void cSonabrix::Impl::CloseFile() {
    RefuseDuringRun();
    if (!CurrentSource) {
        Throw(ErrorKind::MissingObject);
    }
    CurrentSource->CloseSource();
}

} // namespace sonabrix

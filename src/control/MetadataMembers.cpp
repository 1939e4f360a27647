// The metadata members: the source's metadata as the public types show it, the INFO fields a
// host sets, and what a run writes beside its audio.
#include <algorithm>
#include <cmath>

#include "control/ControlImpl.h"
#include "fileio/InfoChunk.h"
#include "fileio/MetadataText.h"
#include "sources/cSoundInf.h"

namespace sonabrix {
namespace {

// Each byte gives two lowercase digits, high half first, so the bytes 0x4F 0x0A become "4f0a".
std::string Hex(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const uint8_t b : bytes) {
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 0xF]);
    }
    return hex;
}

BroadcastInfo BroadcastOf(const Bext& b) {
    BroadcastInfo info;
    info.description = DisplayText(b.Description());
    info.originator = DisplayText(b.Originator());
    info.originatorReference = DisplayText(b.OriginatorReference());
    info.originationDate = DisplayText(b.OriginationDate());
    info.originationTime = DisplayText(b.OriginationTime());
    info.timeReference = b.TimeReference();
    info.version = b.Version();
    const auto umid = b.Umid();
    // A UMID of nothing but zero bytes counts as not set, and info.umid then stays empty instead
    // of becoming a row of zeros.
    if (std::ranges::any_of(umid, [](uint8_t v) { return v != 0; })) {
        info.umid = Hex(umid);
    }
    // The loudness fields are read from version 2 on; below that they stay without a value, which
    // a host can tell from a loudness of 0. The order of the array is the index Loudness takes, so
    // the two must change together. Values are stored in hundredths: -2300 gives -23.0.
    if (info.version >= 2) {
        std::optional<double>* fields[] = {&info.loudnessValue, &info.loudnessRange,
                                           &info.maxTruePeakLevel, &info.maxMomentaryLoudness,
                                           &info.maxShortTermLoudness};
        for (std::size_t i = 0; i < std::size(fields); ++i) {
            *fields[i] = b.Loudness(i) / 100.0;
        }
    }
    info.codingHistory = DisplayText(b.codingHistory);
    return info;
}

// Texts and regions are tied to a cue by its id, not by their place in the lists. Where several
// texts of one kind carry the same id the last one stands, while of several regions the first is
// taken. A text of any kind but "labl" goes to the note. Without a region the marker's length has
// no value, which differs from a length of 0.
Marker MarkerOf(const CuePoint& p, const WavMetadata& m) {
    Marker marker{p.id, p.Frame(), {}, {}, std::nullopt, {}};
    for (const CueText& t : m.cueTexts) {
        if (t.cueId == p.id) {
            (t.kind == FourCC("labl") ? marker.label : marker.note) = DisplayText(t.text);
        }
    }
    const auto region = std::ranges::find(m.regions, p.id, &CueRegion::cueId);
    if (region != m.regions.end()) {
        marker.length = region->length;
        marker.text = DisplayText(region->text);
    }
    return marker;
}

} // namespace

SourceMetadata cSonabrix::Impl::Metadata() const {
    if (!CurrentSource) {
        Throw(ErrorKind::MissingObject);
    }
    const WavMetadata& m = CurrentSource->Metadata();
    SourceMetadata view;
    // Each field goes out twice, as text fit for display and as the bytes stored, so a host can
    // still reach what the display text may not show.
    for (const InfoEntry& field : m.info) {
        view.info.push_back(
            {IdText(field.id), InfoFieldName(field.id), DisplayText(field.value), field.value});
    }
    if (m.bext) {
        view.broadcast = BroadcastOf(*m.bext);
    }
    for (const CuePoint& p : m.cues) {
        view.markers.push_back(MarkerOf(p, m));
    }
    if (m.sampler) {
        for (const SamplerLoop& l : m.sampler->loops) {
            view.loops.push_back({l.id, l.type, l.start, l.end, l.playCount});
        }
    }
    for (const StoredChunk& c : m.stored) {
        view.carried.push_back(IdText(c.id));
    }
    view.dropped = m.dropped;
    view.warnings = m.warnings;
    view.notes = m.notes;
    return view;
}

// The id is checked before the run is, so a malformed id throws InvalidInfoId even while a run is
// going on.
void cSonabrix::Impl::SetInfoField(const std::string& id, const std::string& value) {
    if (!IsInfoId(id)) {
        Throw(ErrorKind::InvalidInfoId);
    }
    RefuseDuringRun();
    const uint32_t code = IdOf(id);
    // Dropping the earlier entry first keeps one entry an id. A field set again therefore moves to
    // the end of the list, and an empty value is kept as an entry of its own.
    std::erase_if(InfoFields, [&](const InfoEntry& e) { return e.id == code; });
    InfoFields.push_back({code, {value.begin(), value.end()}});
}

RunMetadata cSonabrix::Impl::NextRunMetadata(cSoundSTRM& source) const {
    RunMetadata run;
    if (KeepMetadata) {
        run.metadata = source.Metadata();
    }
    // The host's fields are applied after the source's, and also when KeepMetadata is off; the
    // record they go into is then empty at first.
    for (const InfoEntry& field : InfoFields) {
        run.metadata.SetInfo(field.id, field.value);
    }
    // The rate has to be set before the start frame, which is worked out from it: a window
    // starting at 1.5 seconds at 44100 starts at frame 66150.
    run.sourceRate = static_cast<uint32_t>(source.info().samplerate());
    // An exact window starts between the frames a seek reaches.
    run.startFrame =
        Window ? std::llround(Window->start * run.sourceRate) : source.info().FramePosition();
    return run;
}

} // namespace sonabrix

/*
 * Opens a file with libsndfile and copies the metadata it reports into plain structs, so that
 * results outlive the library's handle. Each kind of metadata is asked for on its own, and one the
 * file lacks leaves its member empty without stopping the rest. Fixed-size text fields and arrays
 * are read within their bounds.
 */
#include "SndfileMetadata.h"

#include <array>
#include <cstring>
#include <memory>
#include <sndfile.h>

namespace sonabrix::test {
namespace {

struct Closer {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

// A fixed-size text field, up to its first NUL.
template <std::size_t N> std::string Field(const char (&text)[N]) {
    // A field that fills all N bytes has no NUL; strnlen then stops at N instead of running into
    // the next member.
    return {text, strnlen(text, N)};
}

std::string LoopMode(int mode) {
    switch (mode) {
    case SF_LOOP_FORWARD:
        return "forward";
    case SF_LOOP_BACKWARD:
        return "backward";
    case SF_LOOP_ALTERNATING:
        return "alternating";
    default:
        return "none";
    }
}

} // namespace

SndfileMetadata ReadWithLibsndfile(const std::string& path) {
    SndfileMetadata m;
    SF_INFO info{};
    std::unique_ptr<SNDFILE, Closer> file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        // A file that can't be opened gives the default result, with opened false.
        return m;
    }
    m.opened = true;
    m.frames = info.frames;
    const std::pair<int, const char*> strings[] = {
        {SF_STR_TITLE, "title"},         {SF_STR_ARTIST, "artist"},     {SF_STR_COMMENT, "comment"},
        {SF_STR_DATE, "date"},           {SF_STR_SOFTWARE, "software"}, {SF_STR_GENRE, "genre"},
        {SF_STR_COPYRIGHT, "copyright"}, {SF_STR_ALBUM, "album"},
    };
    for (const auto& [type, name] : strings) {
        // A null result means the file has no such string, so the map holds only the names that
        // were found.
        if (const char* text = sf_get_string(file.get(), type)) {
            m.strings[name] = text;
        }
    }
    // The macro declares the struct with 16384 bytes for the coding history, where the plain
    // SF_BROADCAST_INFO has 256.
    SF_BROADCAST_INFO_VAR(16384) bext{};
    if (sf_command(file.get(), SFC_GET_BROADCAST_INFO, &bext, sizeof bext) == SF_TRUE) {
        // The time reference comes as two 32-bit halves: high 1 and low 5 make 4294967301. The
        // high half is widened before the shift, which would otherwise be undefined for a 32-bit
        // value.
        m.bext = SndfileBext{Field(bext.description),
                             Field(bext.originator),
                             Field(bext.originator_reference),
                             Field(bext.origination_date),
                             Field(bext.origination_time),
                             bext.time_reference_low | (uint64_t{bext.time_reference_high} << 32),
                             static_cast<uint16_t>(bext.version),
                             static_cast<int16_t>(bext.loudness_value),
                             std::string(bext.coding_history,
                                         strnlen(bext.coding_history, bext.coding_history_size))};
    }
    uint32_t cueCount = 0;
    if (sf_command(file.get(), SFC_GET_CUE_COUNT, &cueCount, sizeof cueCount) == SF_TRUE &&
        cueCount > 0) {
        // SF_CUES holds a fixed array of cue points with a name in each, large enough to keep off
        // the stack.
        auto cues = std::make_unique<SF_CUES>();
        if (sf_command(file.get(), SFC_GET_CUE, cues.get(), sizeof(SF_CUES)) == SF_TRUE) {
            // Bounded by the array as well as the count, since a file may declare more cues than
            // the struct has room for.
            for (uint32_t i = 0; i < cues->cue_count && i < std::size(cues->cue_points); ++i) {
                const auto& p = cues->cue_points[i];
                m.cues.push_back({static_cast<uint32_t>(p.indx), p.position, p.sample_offset});
            }
        }
    }
    SF_INSTRUMENT instrument{};
    if (sf_command(file.get(), SFC_GET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE) {
        // SF_INSTRUMENT has room for 16 loops, whatever loop_count says.
        for (int i = 0; i < instrument.loop_count && i < 16; ++i) {
            const auto& l = instrument.loops[i];
            m.loops.push_back({LoopMode(l.mode), l.start, l.end, l.count});
        }
    }
    SF_CART_INFO cart{};
    if (sf_command(file.get(), SFC_GET_CART_INFO, &cart, sizeof cart) == SF_TRUE) {
        m.cartTitle = Field(cart.title);
    }
    return m;
}

} // namespace sonabrix::test

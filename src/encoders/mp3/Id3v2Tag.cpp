/*
 * Builds an ID3v2.4 tag in memory from text and picture frames. Id3TextsFromInfo picks texts from
 * the INFO fields, SetId3Text edits that list, and Id3v2Tag turns each entry into a body, wraps it
 * with AppendFrame and puts the header in front once the total size is known. Each body starts
 * with an encoding byte chosen by ValidUtf8, so text that is not UTF-8 is passed on byte for byte
 * as Latin-1.
 */
#include "encoders/mp3/Id3v2Tag.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/Bytes.h"

namespace sonabrix {
namespace {

// Four characters and the closing zero, so that both ids can be used as C strings.
struct FieldMap {
    char info[5];
    char frame[5];
};

// The first of two fields for one frame wins (ITRK before IPRT).
constexpr std::array<FieldMap, 11> kFields = {{
    {"INAM", "TIT2"},
    {"IART", "TPE1"},
    {"IPRD", "TALB"},
    {"ICRD", "TDRC"},
    {"ITRK", "TRCK"},
    {"IPRT", "TRCK"},
    {"IGNR", "TCON"},
    {"ICMT", "COMM"},
    {"ICOP", "TCOP"},
    {"ITCH", "TENC"},
    {"ISFT", "TSSE"},
}};

// The encoding byte that a text or picture body starts with, as ID3v2.4 numbers them.
constexpr uint8_t kLatin1 = 0;
constexpr uint8_t kUtf8 = 3;
// Sizes are 28 bits, seven to a byte.
constexpr std::size_t kMaxSize = (std::size_t{1} << 28) - 1;

// Strict check, since a wrong yes would label Latin-1 bytes as UTF-8. An empty text is valid.
bool ValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x06 ? 2
                                   : (lead >> 4) == 0x0e ? 3
                                   : (lead >> 3) == 0x1e ? 4
                                                         : 0;
        // Refuses a stray continuation byte as lead, a sequence cut off by the end of the text,
        // the leads 0xC0 and 0xC1, which could only be overlong, and leads past 0xF4. The length
        // test also keeps the loop below inside the text.
        if (length == 0 || i + length > text.size() || (length == 2 && lead < 0xc2) ||
            (length == 4 && lead > 0xf4)) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<uint8_t>(text[i + k]) & 0xc0) != 0x80) {
                return false;
            }
        }
        // For a one-byte character at the end there is no second byte, so the index falls back to
        // i; the tests below concern multi-byte leads only.
        const auto second = static_cast<uint8_t>(text[i + 1 < text.size() ? i + 1 : i]);
        // Overlong forms, UTF-16 surrogates and code points past U+10FFFF.
        if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f) ||
            (lead == 0xf0 && second < 0x90) || (lead == 0xf4 && second > 0x8f)) {
            return false;
        }
        i += length;
    }
    return true;
}

void Append(std::vector<uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// Seven bits to a byte, highest first, the top bit of each byte clear: 300 becomes 00 00 02 2C, as
// 2 * 128 + 44. Bits above the 28th would be lost, so callers check against kMaxSize first.
void AppendSyncsafe(std::vector<uint8_t>& out, std::size_t size) {
    for (int shift = 21; shift >= 0; shift -= 7) {
        out.push_back(static_cast<uint8_t>((size >> shift) & 0x7f));
    }
}

// A body too large for the size field is dropped whole; the other frames still go out.
void AppendFrame(std::vector<uint8_t>& out, std::string_view id, std::span<const uint8_t> body) {
    if (body.size() > kMaxSize) {
        return;
    }
    Append(out, id);
    AppendSyncsafe(out, body.size());
    out.push_back(0); // no status flags
    out.push_back(0); // no format flags
    out.insert(out.end(), body.begin(), body.end());
}

// The text needs no closing zero, as the frame's size ends it.
std::vector<uint8_t> TextBody(const Id3Text& t) {
    const uint8_t encoding = ValidUtf8(t.text) ? kUtf8 : kLatin1;
    std::vector<uint8_t> body{encoding};
    if (t.frame == "COMM") {
        // No language stated, and an empty description.
        Append(body, "XXX");
        body.push_back(0);
    }
    Append(body, t.text);
    return body;
}

// The zeros after the MIME type and the description separate them from what follows; the image
// data runs to the end of the frame.
std::vector<uint8_t> PictureBody(const Id3Picture& p) {
    const uint8_t encoding = ValidUtf8(p.description) ? kUtf8 : kLatin1;
    std::vector<uint8_t> body{encoding};
    Append(body, p.mime);
    body.push_back(0);
    body.push_back(p.type);
    Append(body, p.description);
    body.push_back(0);
    body.insert(body.end(), p.data.begin(), p.data.end());
    return body;
}

// INFO strings may carry a closing zero and padding; the text ends at the first zero, or with the
// value if there is none.
std::string TextOf(const std::vector<uint8_t>& value) {
    const auto end = std::find(value.begin(), value.end(), uint8_t{0});
    return {value.begin(), end};
}

} // namespace

std::vector<Id3Text> Id3TextsFromInfo(std::span<const InfoEntry> info) {
    std::vector<Id3Text> texts;
    for (const FieldMap& field : kFields) {
        const bool taken =
            std::ranges::any_of(texts, [&](const Id3Text& t) { return t.frame == field.frame; });
        // Entries with empty text are passed over, so they do not block a later one: an empty ITRK
        // beside an IPRT of "7" still gives TRCK "7".
        const auto entry = std::ranges::find_if(info, [&](const InfoEntry& e) {
            return e.id == FourCC(field.info) && !TextOf(e.value).empty();
        });
        if (!taken && entry != info.end()) {
            texts.push_back({field.frame, TextOf(entry->value)});
        }
    }
    return texts;
}

// An existing frame keeps its place in the list, and so in the tag.
void SetId3Text(std::vector<Id3Text>& texts, const std::string& frame, const std::string& text) {
    const auto at = std::ranges::find_if(texts, [&](const Id3Text& t) { return t.frame == frame; });
    if (text.empty()) {
        if (at != texts.end()) {
            texts.erase(at);
        }
    } else if (at != texts.end()) {
        at->text = text;
    } else {
        texts.push_back({frame, text});
    }
}

std::vector<uint8_t> Id3v2Tag(std::span<const Id3Text> texts,
                              std::span<const Id3Picture> pictures) {
    std::vector<uint8_t> frames;
    for (const Id3Text& t : texts) {
        AppendFrame(frames, t.frame, TextBody(t));
    }
    for (const Id3Picture& p : pictures) {
        AppendFrame(frames, "APIC", PictureBody(p));
    }
    // Frames that fit one by one can still add up to more than the header's 28 bits; then there is
    // no tag at all.
    if (frames.empty() || frames.size() > kMaxSize) {
        return {};
    }
    std::vector<uint8_t> tag;
    Append(tag, "ID3");
    tag.push_back(4); // version 2.4.0
    tag.push_back(0);
    tag.push_back(0); // no flags
    // The size leaves out the 10 bytes of this header: a lone TIT2 "Song" has a body of 5 bytes, a
    // frame of 15 and a tag of 25, and 15 is written here.
    AppendSyncsafe(tag, frames.size());
    tag.insert(tag.end(), frames.begin(), frames.end());
    return tag;
}

} // namespace sonabrix

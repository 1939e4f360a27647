/*
 * Turns the tags libmpg123 has parsed into a list of INFO entries. InfoFromId3 walks one table of
 * id pairs twice: first it looks values up in the ID3v2 tag by frame id, then in the ID3v1 tag by
 * info id. A lookup that finds nothing returns an empty string, and the shared add step drops
 * empty values and ids already in the list. So the first non-empty value for an id wins, and both
 * the order of the passes and the order of the table matter.
 */
#include "sources/mp3/Id3Fields.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "platform/Bytes.h"

namespace sonabrix {
namespace {

// Both ids are four characters plus a NUL, so they can be compared as C strings as well as by
// their first four bytes.
struct FieldMap {
    char frame[5];
    char info[5];
};

// TDRC must stay ahead of TYER: both give ICRD, so when a tag has both frames the first one takes
// the id and the second is dropped as a duplicate.
constexpr std::array<FieldMap, 11> kFrames = {{
    {"TIT2", "INAM"},
    {"TPE1", "IART"},
    {"TALB", "IPRD"},
    {"TDRC", "ICRD"},
    {"TYER", "ICRD"},
    {"TRCK", "ITRK"},
    {"TCON", "IGNR"},
    {"COMM", "ICMT"},
    {"TCOP", "ICOP"},
    {"TENC", "ITCH"},
    {"TSSE", "ISFT"},
}};

// The genres an ID3v1 byte or an ID3v2.3 "(n)" names.
constexpr std::array<std::string_view, 80> kGenres = {
    "Blues",
    "Classic Rock",
    "Country",
    "Dance",
    "Disco",
    "Funk",
    "Grunge",
    "Hip-Hop",
    "Jazz",
    "Metal",
    "New Age",
    "Oldies",
    "Other",
    "Pop",
    "R&B",
    "Rap",
    "Reggae",
    "Rock",
    "Techno",
    "Industrial",
    "Alternative",
    "Ska",
    "Death Metal",
    "Pranks",
    "Soundtrack",
    "Euro-Techno",
    "Ambient",
    "Trip-Hop",
    "Vocal",
    "Jazz+Funk",
    "Fusion",
    "Trance",
    "Classical",
    "Instrumental",
    "Acid",
    "House",
    "Game",
    "Sound Clip",
    "Gospel",
    "Noise",
    "AlternRock",
    "Bass",
    "Soul",
    "Punk",
    "Space",
    "Meditative",
    "Instrumental Pop",
    "Instrumental Rock",
    "Ethnic",
    "Gothic",
    "Darkwave",
    "Techno-Industrial",
    "Electronic",
    "Pop-Folk",
    "Eurodance",
    "Dream",
    "Southern Rock",
    "Comedy",
    "Cult",
    "Gangsta",
    "Top 40",
    "Christian Rap",
    "Pop/Funk",
    "Jungle",
    "Native American",
    "Cabaret",
    "New Wave",
    "Psychadelic",
    "Rave",
    "Showtunes",
    "Trailer",
    "Lo-Fi",
    "Tribal",
    "Acid Punk",
    "Acid Jazz",
    "Polka",
    "Retro",
    "Musical",
    "Rock & Roll",
    "Hard Rock",
};

// The strings of an ID3v2 value, NUL-separated in `fill` bytes, joined by "; ".
std::string Joined(const mpg123_string& s) {
    if (s.p == nullptr || s.fill == 0) {
        return {};
    }
    std::string out;
    std::string_view rest(s.p, s.fill);
    while (!rest.empty()) {
        const auto nul = rest.find('\0');
        const auto part = rest.substr(0, nul);
        // Empty parts are skipped, so a terminating or doubled NUL adds no separator: "Rock", NUL,
        // "Pop", NUL comes out as "Rock; Pop".
        if (!part.empty()) {
            out += out.empty() ? "" : "; ";
            out += part;
        }
        // Without the npos case, npos + 1 would wrap to 0, rest would never shrink and the loop
        // would not end.
        rest = nul == std::string_view::npos ? std::string_view{} : rest.substr(nul + 1);
    }
    return out;
}

// "(17)", "(17)Rock" or "17" as its name; any other text as it stands.
std::string GenreName(const std::string& text) {
    std::string_view digits(text);
    // "()" is too short to count as bracketed; it then fails the digit test below and is returned
    // unchanged.
    const bool bracketed = digits.size() > 2 && digits.front() == '(';
    if (bracketed) {
        const auto close = digits.find(')');
        if (close == std::string_view::npos) {
            return text;
        }
        if (close + 1 < digits.size()) {
            return std::string(digits.substr(close + 1)); // the refinement names it
        }
        digits = digits.substr(1, close - 1);
    }
    // The empty test is needed because all_of holds for no characters and stoi would throw on
    // them. Three digits at most keep the number within 999, so stoi cannot overflow.
    if (digits.empty() || digits.size() > 3 ||
        !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
        return text;
    }
    const auto n = static_cast<std::size_t>(std::stoi(std::string(digits)));
    // "(17)" and "17" both give entry 17, "Rock". A number past the table, such as "(99)", keeps
    // its original text, brackets included.
    return n < kGenres.size() ? std::string(kGenres[n]) : text;
}

// A fixed-width ID3v1 field up to its first NUL, trailing spaces dropped, Latin-1 made UTF-8.
std::string Latin1Field(std::span<const char> field) {
    // A value that fills its field has no NUL; find then returns the end and the whole width is
    // taken.
    const auto end = std::ranges::find(field, '\0');
    std::string_view text(field.data(), static_cast<std::size_t>(end - field.begin()));
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    std::string out;
    for (const char c : text) {
        // char may be signed, so the byte is made unsigned before it is compared and shifted.
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x80) {
            out += c;
        } else {
            // The shift binds tighter than the OR: 0xE9 becomes 0xC0 | 3 = 0xC3, followed by 0x80
            // | 0x29 = 0xA9.
            out += static_cast<char>(0xC0 | b >> 6);
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

// The ID3v1 value of a LIST INFO field, empty where the tag has none.
std::string FromId3v1(const mpg123_id3v1& v1, const char* info) {
    const std::string_view id(info);
    if (id == "INAM") {
        return Latin1Field(v1.title);
    }
    if (id == "IART") {
        return Latin1Field(v1.artist);
    }
    if (id == "IPRD") {
        return Latin1Field(v1.album);
    }
    if (id == "ICRD") {
        return Latin1Field(v1.year);
    }
    // ID3v1.1 keeps the track in the comment's last byte, after a NUL.
    const bool hasTrack = v1.comment[28] == '\0' && v1.comment[29] != '\0';
    if (id == "ICMT") {
        // With a track present, the comment stops before the NUL and track bytes; otherwise all 30
        // bytes may be text.
        return Latin1Field(std::span(v1.comment).first(hasTrack ? 28 : 30));
    }
    if (id == "ITRK") {
        return hasTrack ? std::to_string(static_cast<uint8_t>(v1.comment[29])) : std::string{};
    }
    if (id == "IGNR") {
        // The tag has only a byte here, so a number outside the table leaves no text to fall back
        // on and the field is omitted.
        return v1.genre < kGenres.size() ? std::string(kGenres[v1.genre]) : std::string{};
    }
    return {};
}

// The ID3v2 value of a frame id: the first text frame of it, or for COMM the first comment
// without a description (else the first comment).
std::string FromId3v2(const mpg123_id3v2& v2, const char* frame) {
    // The id in mpg123_text is four characters without a terminator, so the length must be given;
    // reading it as a C string would run past it.
    const auto matches = [frame](const mpg123_text& t) {
        return std::string_view(t.id, 4) == std::string_view(frame, 4);
    };
    if (std::string_view(frame) == "COMM") {
        // A null list becomes an empty span whatever its count says, so the searches below need no
        // null test of their own.
        const std::span comments(v2.comment_list, v2.comment_list ? v2.comments : 0);
        const auto plain = std::ranges::find_if(
            comments, [](const mpg123_text& t) { return Joined(t.description).empty(); });
        if (plain != comments.end()) {
            return Joined(plain->text);
        }
        return comments.empty() ? std::string{} : Joined(comments.front().text);
    }
    const std::span texts(v2.text, v2.text ? v2.texts : 0);
    const auto found = std::ranges::find_if(texts, matches);
    if (found == texts.end()) {
        return {};
    }
    const std::string value = Joined(found->text);
    // The genre lookup sees the joined value, so a lone "17" becomes "Rock" while "Rock; Pop"
    // passes through as it is.
    return std::string_view(frame) == "TCON" ? GenreName(value) : value;
}

} // namespace

std::vector<InfoEntry> InfoFromId3(const mpg123_id3v1* v1, const mpg123_id3v2* v2) {
    std::vector<InfoEntry> fields;
    const auto has = [&fields](uint32_t id) {
        return std::ranges::any_of(fields, [id](const InfoEntry& e) { return e.id == id; });
    };
    const auto add = [&](const FieldMap& map, const std::string& value) {
        // Testing for emptiness before the id is taken lets a blank ID3v2 frame leave room for the
        // ID3v1 value.
        if (!value.empty() && !has(FourCC(map.info))) {
            fields.push_back({FourCC(map.info), std::vector<uint8_t>(value.begin(), value.end())});
        }
    };
    // ID3v2 first: its values are the fuller ones where both tags hold a field.
    for (const auto& map : kFrames) {
        if (v2 != nullptr) {
            add(map, FromId3v2(*v2, map.frame));
        }
    }
    for (const auto& map : kFrames) {
        if (v1 != nullptr) {
            add(map, FromId3v1(*v1, map.info));
        }
    }
    return fields;
}

} // namespace sonabrix

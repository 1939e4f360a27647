// The C interface with hostile arguments: the input is a script of calls, each an operation
// byte and its arguments: a NULL or a live control, buffers of any size from none up (each an
// allocation of exactly that size, so a write past it is caught), NULL out-pointers, numbers of
// any value (doubles of any bit pattern), texts of the input's bytes, and paths from a fixed
// set in a scratch folder (a WAV file, a missing one, the folder, an empty name), so that no
// input reaches a file outside it. Checked: every call answers as sbx_last_error then says,
// with a kind exactly when it failed; a NULL control or argument gives 91; a text out is
// NUL-terminated inside its buffer, as much of the whole as fits, with `needed` its whole size; a
// record out is the prefix of the whole; a conversion of the WAV file onto itself leaves it as it
// was; a format set as a value reads back, and a choice refused leaves the output format as it
// was.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <sonabrix/sonabrix.h>

#include "Require.h"
#include "ScratchFolder.h"
#include "codecs/CodecRecords.h"
#include "encoders/WavHeader.h"
#include "platform/Bytes.h"
#include "platform/acm/WaveFormat.h"

namespace {

using sonabrix::fuzz::Require;

constexpr int kMaxCalls = 48;
constexpr std::size_t kMaxText = 64;

// The input, read from the front; past its end every read gives zeros.
class Script {
public:
    explicit Script(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool Done() const { return pos_ >= bytes_.size(); }
    uint8_t Byte() { return pos_ < bytes_.size() ? bytes_[pos_++] : 0; }
    int32_t Int() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v |= uint32_t{Byte()} << (8 * i);
        }
        return static_cast<int32_t>(v);
    }
    double Double() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) {
            v |= uint64_t{Byte()} << (8 * i);
        }
        double d = 0;
        std::memcpy(&d, &v, sizeof d);
        return d;
    }
    // A text of the input's bytes up to a NUL or kMaxText, or NULL.
    std::optional<std::string> Text() {
        const uint8_t n = Byte();
        if (n == 0xFF) {
            return std::nullopt;
        }
        std::string s;
        for (std::size_t i = 0; i < std::min<std::size_t>(n, kMaxText) && !Done(); ++i) {
            const char c = static_cast<char>(Byte());
            if (c == '\0') {
                break;
            }
            s += c;
        }
        return s;
    }

private:
    std::span<const uint8_t> bytes_;
    std::size_t pos_ = 0;
};

const char* Chars(const std::optional<std::string>& text) {
    return text ? text->c_str() : nullptr;
}

// 0.05 s of 16-bit mono PCM at 8000 Hz, a ramp: the one source file.
std::vector<uint8_t> SourceFile() {
    constexpr std::size_t kFrames = 400;
    const auto record = sonabrix::SampleRecord(sonabrix::WAVE_FORMAT_PCM, 8000, 1, 16);
    std::vector<uint8_t> file =
        sonabrix::WavHeader({.record = record}, 2 * kFrames, false, kFrames);
    const std::size_t data = file.size();
    file.resize(data + 2 * kFrames);
    for (std::size_t i = 0; i < kFrames; ++i) {
        sonabrix::WriteLE16(file, data + 2 * i, static_cast<uint16_t>(i * 97));
    }
    return file;
}

const std::string& SourcePath() {
    static const std::string path = sonabrix::fuzz::WriteScratchFile("in.wav", SourceFile());
    return path;
}

// The paths an input may name: every one inside the scratch folder.
std::optional<std::string> Path(Script& s) {
    const std::string& wav = SourcePath();
    const auto& folder = sonabrix::fuzz::ScratchFolder();
    switch (s.Byte() % 6) {
    case 0:
        return wav;
    case 1:
        return folder / "out.wav";
    case 2:
        return folder / "missing.wav";
    case 3:
        return folder.string();
    case 4:
        return std::string();
    default:
        return std::nullopt;
    }
}

// A buffer the call writes into: none (NULL), or an allocation of exactly its size.
template <typename T> struct Buffer {
    std::unique_ptr<T[]> bytes;
    std::size_t size = 0;
    explicit Buffer(std::size_t n) : bytes(n > 0 ? std::make_unique<T[]>(n) : nullptr), size(n) {}
    T* data() { return bytes.get(); }
};
using TextBuffer = Buffer<char>;

sbx_control* gControl = nullptr;
int32_t gStatus = 0;
// The source and destination last set on the live control (the source also by a file opened).
std::optional<std::string> gSource;
std::optional<std::string> gDestination;

std::vector<uint8_t> SourceNow() {
    std::ifstream in(SourcePath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A run from the WAV file onto itself is refused before anything is written: `run` changes
// nothing of it.
template <typename Run> void RunChecked(Run run) {
    const bool self = gSource == SourcePath() && gDestination == SourcePath();
    const std::vector<uint8_t> before = self ? SourceNow() : std::vector<uint8_t>();
    run();
    if (self) {
        Require(SourceNow() == before, "a conversion onto its own source changes nothing");
    }
}

void Answered(int32_t status, sbx_control* control) {
    if (control == nullptr) {
        Require(status == 91, "a NULL control gives 91");
        return;
    }
    Require(sbx_last_error(control, nullptr, 0, nullptr) == status,
            "sbx_last_error names the last call's failure");
    Require((sbx_last_error_kind(control) == SBX_KIND_NONE) == (status == 0),
            "a failure has a kind, a success none");
    gStatus = status;
}

// A text out: NUL-terminated inside its buffer, as much of the whole as fits.
void CheckText(TextBuffer& buffer, const size_t* needed) {
    if (buffer.size == 0) {
        return;
    }
    const std::size_t length = strnlen(buffer.data(), buffer.size);
    Require(length < buffer.size, "a text out is NUL-terminated inside its buffer");
    if (needed != nullptr) {
        Require(*needed >= 1 && length == std::min(*needed, buffer.size) - 1,
                "a text out is as much of the whole as fits, and needed its size");
    }
}

using RecordCall = int32_t (*)(sbx_control*, uint8_t*, size_t, size_t*);

// A call with a text out, into a buffer of the input's size, with or without `needed`.
template <typename Call> int32_t Text(Script& s, Call call) {
    TextBuffer buffer(s.Byte() % 80);
    size_t needed = 0;
    const bool wantNeeded = (s.Byte() & 1) != 0;
    const int32_t status = call(buffer.data(), buffer.size, wantNeeded ? &needed : nullptr);
    if (status == 0) {
        CheckText(buffer, wantNeeded ? &needed : nullptr);
    }
    return status;
}

void Record(Script& s, sbx_control* control, RecordCall call) {
    Buffer<uint8_t> buffer(s.Byte() % 64);
    size_t needed = 0;
    const int32_t status = call(control, buffer.data(), buffer.size, &needed);
    Answered(status, control);
    if (status != 0) {
        return;
    }
    Buffer<uint8_t> whole(needed);
    size_t again = 0;
    Require(call(control, whole.data(), whole.size, &again) == 0 && again == needed,
            "a record's size is the same when asked again");
    const std::size_t n = std::min(needed, buffer.size);
    Require(std::equal(buffer.data(), buffer.data() + n, whole.data()),
            "a record out is the prefix of the whole");
}

// A call given a NULL text or path where one is needed answers 91.
void Needed(const std::optional<std::string>& text, int32_t status) {
    Require(text.has_value() || status == 91, "a NULL text gives 91");
}

void Call(Script& s) {
    // The live control, or now and then none.
    sbx_control* c = (s.Byte() % 16) == 0 ? nullptr : gControl;
    int32_t value = 0;
    int16_t shortValue = 0;
    int64_t frames = 0;
    const bool out = (s.Byte() & 1) != 0;
    const int op = s.Byte() % 40;
    switch (op) {
    case 0:
    case 1: {
        // The source or the destination, kept when it is set.
        const bool source = op == 0;
        const auto path = Path(s);
        const int32_t status = (source ? sbx_set_source_file : sbx_set_destination)(c, Chars(path));
        Needed(path, status);
        if (c != nullptr && status == 0) {
            (source ? gSource : gDestination) = path;
        }
        Answered(status, c);
        break;
    }
    case 2: {
        using IntCall = int32_t (*)(sbx_control*, int32_t*);
        constexpr IntCall kCalls[] = {sbx_info_bitrate,    sbx_info_bits_per_sample,
                                      sbx_info_duration,   sbx_info_samplerate,
                                      sbx_info_tag_number, sbx_width,
                                      sbx_height};
        const IntCall call = kCalls[s.Byte() % std::size(kCalls)];
        Answered(call(c, out ? &value : nullptr), c);
        break;
    }
    case 4:
        Answered(sbx_info_channels(c, out ? &shortValue : nullptr), c);
        break;
    case 8:
        Answered(Text(s, [c](char* t, size_t n,
                             size_t* need) { return sbx_info_name_tag(c, t, n, need); }),
                 c);
        break;
    case 9:
        Answered(sbx_cancel(c), c);
        break;
    case 10:
        RunChecked([&] { Answered(sbx_convert_x(c, out ? &value : nullptr), c); });
        break;
    case 11:
        Answered(sbx_close_file(c), c);
        break;
    case 12:
    case 29: {
        // The format by tag and name, or an INFO field by id and value.
        const auto first = s.Text();
        const auto second = s.Text();
        const int32_t status =
            (op == 12 ? sbx_set_format : sbx_set_info_field)(c, Chars(first), Chars(second));
        Needed(first && second ? first : std::nullopt, status);
        Answered(status, c);
        break;
    }
    case 13:
        Answered(sbx_set_format(c, "PCM", "8.000 kHz, 16 Bit, Mono"), c);
        break;
    case 14: {
        using SetCall = int32_t (*)(sbx_control*, int32_t);
        constexpr SetCall kCalls[] = {sbx_convert_start_from_sec, sbx_convert_length_sec,
                                      sbx_write_wav_header,       sbx_dither,
                                      sbx_search_quality,         sbx_keep_metadata,
                                      sbx_keep_cancelled_output};
        const SetCall call = kCalls[s.Byte() % std::size(kCalls)];
        Answered(call(c, s.Int()), c);
        break;
    }
    case 16:
        Answered(sbx_init(c, out ? &value : nullptr), c);
        break;
    case 17:
        Answered(sbx_de_init(c, out ? &value : nullptr), c);
        break;
    case 18: {
        const auto path = Path(s);
        // The member's result is taken here: an opened file becomes the source.
        value = -1;
        const int32_t status = sbx_open_file(c, Chars(path), &value);
        Needed(path, status);
        if (c != nullptr && status == 0 && value == 0) {
            gSource = path;
        }
        Answered(status, c);
        break;
    }
    case 19: {
        const int32_t seconds = s.Int();
        Answered(Text(s,
                      [c, seconds](char* t, size_t n, size_t* need) {
                          return sbx_seconds_as_time_string(c, seconds, t, n, need);
                      }),
                 c);
        break;
    }
    case 20: {
        const int32_t tag = s.Int();
        const int32_t rate = s.Int();
        const int32_t channels = s.Int();
        const int32_t bits = s.Int();
        Answered(sbx_get_tags(c, tag, rate, channels, bits, s.Int(), out ? &value : nullptr), c);
        break;
    }
    case 21: {
        const auto tag = s.Text();
        const int32_t status = Text(s, [c, &tag](char* t, size_t n, size_t* need) {
            return sbx_get_tag_info(c, Chars(tag), t, n, need);
        });
        Needed(tag, status);
        Answered(status, c);
        break;
    }
    case 22: {
        const auto tag = s.Text();
        const int32_t status = sbx_get_formats_by_tag(c, Chars(tag), out ? &value : nullptr);
        Needed(tag, status);
        Answered(status, c);
        break;
    }
    case 24:
        Record(s, c, sbx_output_format);
        break;
    case 26: {
        const double start = s.Double();
        const double length = s.Double();
        const int32_t status = sbx_convert_window(c, start, length);
        if (c != nullptr &&
            (!std::isfinite(start) || !std::isfinite(length) || start < 0 || length < 0)) {
            Require(status == 5, "a window out of range gives 5");
        }
        Answered(status, c);
        break;
    }
    case 31:
        Record(s, c, sbx_source_format);
        break;
    case 32:
        Answered(sbx_source_frames(c, out ? &frames : nullptr), c);
        break;
    case 33: {
        const int32_t width = s.Int();
        Answered(sbx_resize(c, width, s.Int()), c);
        break;
    }
    case 34: {
        // Any number as a kind: its name, or "unknown".
        const int32_t kind = s.Int();
        const int32_t status = Text(s, [kind](char* t, size_t n, size_t* need) {
            return sbx_error_kind_name(kind, t, n, need);
        });
        Require(status == 0, "every number has a kind's name");
        break;
    }
    case 35:
        Require(c != nullptr || sbx_last_error_kind(c) == SBX_KIND_MISSING_OBJECT,
                "a NULL control's kind is a missing object");
        Require(sbx_version() > 0, "the library has a version");
        break;
    case 36: {
        // The text of the last failure, whatever its number.
        TextBuffer buffer(s.Byte() % 80);
        size_t needed = 0;
        const int32_t number = sbx_last_error(c, buffer.data(), buffer.size, &needed);
        Require(c != nullptr || number == 91, "a NULL control gives 91");
        if (c != nullptr) {
            Require(number == gStatus, "sbx_last_error keeps the last call's failure");
            CheckText(buffer, &needed);
        }
        break;
    }
    case 37: {
        Buffer<uint8_t> buffer(s.Byte() * 16u);
        size_t needed = 0;
        Require(sbx_picture(buffer.data(), buffer.size, &needed) == 0 && needed > 0,
                "the picture is there");
        break;
    }
    case 30: {
        // A format set as a value reads back with its fields; extra bytes past the area fail.
        sbx_format format{};
        format.tag = static_cast<uint16_t>(s.Int());
        format.rate = static_cast<uint32_t>(s.Int());
        format.channels = static_cast<uint16_t>(s.Int());
        format.bits = static_cast<uint16_t>(s.Int());
        format.block_align = static_cast<uint16_t>(s.Int());
        format.byte_rate = static_cast<uint32_t>(s.Int());
        format.extra_size = static_cast<uint16_t>(s.Byte() * 2u);
        const int32_t status = sbx_set_output_format(c, out ? &format : nullptr);
        Require(out || status == 91, "a NULL format gives 91");
        Require(c == nullptr || !out || (status == 5) == (format.extra_size > sizeof format.extra),
                "a format is refused only for its extra bytes");
        Answered(status, c);
        if (status == 0) {
            sbx_format back{};
            Answered(sbx_output_format_value(c, &back), c);
            Require(back.tag == format.tag && back.rate == format.rate &&
                        back.channels == format.channels && back.bits == format.bits,
                    "a format set as a value reads back");
        }
        break;
    }
    case 39: {
        // A choice refused changes nothing; one made is the output format.
        const auto tag = s.Text();
        const auto format = s.Text();
        const sbx_format_request request = {Chars(tag),
                                            Chars(format),
                                            static_cast<uint32_t>(s.Byte() * 1000u),
                                            static_cast<uint32_t>(s.Byte() % 10),
                                            static_cast<uint32_t>(s.Byte() % 40),
                                            static_cast<uint32_t>(s.Byte() * 1000u)};
        const auto source = (s.Byte() & 1) != 0 ? Path(s) : std::nullopt;
        sbx_format before{};
        const bool known = c != nullptr && sbx_output_format_value(c, &before) == 0;
        sbx_chosen_format chosen{};
        const int32_t status =
            sbx_choose_format(c, &request, Chars(source), out ? &chosen : nullptr);
        Answered(status, c);
        if (known) {
            sbx_format now{};
            const int32_t read = sbx_output_format_value(c, &now);
            Answered(read, c);
            const bool refused = status != 0;
            Require(read != 0 || (!refused && !out) ||
                        std::memcmp(&now, refused ? &before : &chosen.format, sizeof now) == 0,
                    "a refused choice keeps the format, a chosen one is set");
        }
        break;
    }
    case 38:
        RunChecked([&] {
            Answered(sbx_convert(c), c);
            Require(sbx_do_events() == 0, "the message loop runs what is posted");
        });
        break;
    default: {
        const int32_t status = sbx_advise(c, nullptr, nullptr);
        Require(status == 91, "NULL events give 91");
        Answered(status, c);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
    Script script(std::span(bytes, size));
    gControl = sbx_create();
    gStatus = 0;
    gSource.reset();
    gDestination.reset();
    Require(gControl != nullptr, "a control is made");
    for (int i = 0; i < kMaxCalls && !script.Done(); ++i) {
        Call(script);
    }
    sbx_destroy(gControl);
    gControl = nullptr;
    // The next input starts from the WAV file alone, as it was.
    if (SourceNow() != SourceFile()) {
        sonabrix::fuzz::WriteScratchFile("in.wav", SourceFile());
    }
    for (const auto& entry : std::filesystem::directory_iterator(sonabrix::fuzz::ScratchFolder())) {
        if (entry.path() != SourcePath()) {
            std::filesystem::remove_all(entry.path());
        }
    }
    return 0;
}

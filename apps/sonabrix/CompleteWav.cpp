/*
 * Walks a file's chunks from the header to the end and accepts it only if the sizes it claims add
 * up to its real length. Only headers and the ds64 sizes are read, never the audio, so the cost
 * depends on the number of chunks and not on their size. Any failed read counts as incomplete.
 */
#include "CompleteWav.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <span>
#include <string_view>

namespace sonabrix::cli {
namespace {

constexpr uint32_t kUnknownSize = 0xFFFFFFFF;

class ChunkReader {
public:
    explicit ChunkReader(const std::filesystem::path& path) : in_(path, std::ios::binary) {}

    bool Read(uint64_t at, std::span<char> bytes) {
        in_.seekg(static_cast<std::streamoff>(at));
        // A short read sets the stream's fail state, so a partly filled buffer is reported as
        // false.
        in_.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(in_);
    }
    bool open() const { return in_.is_open(); }

private:
    std::ifstream in_;
};

uint64_t LittleEndian(std::span<const char> bytes) {
    uint64_t v = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The cast through unsigned char stops bytes from 0x80 up being sign-extended over the
        // higher ones. Bytes 24 08 00 00 give 0x0824, or 2084.
        v |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    return v;
}

} // namespace

bool IsCompleteWav(const std::filesystem::path& path) {
    std::error_code ec;
    const uint64_t length = std::filesystem::file_size(path, ec);
    ChunkReader file(path);
    std::array<char, 12> head{};
    if (ec || !file.open() || !file.Read(0, head)) {
        return false;
    }
    const std::string_view form(head.data(), 4);
    const bool rf64 = form == "RF64";
    if ((form != "RIFF" && !rf64) || std::string_view(head.data() + 8, 4) != "WAVE") {
        return false;
    }
    uint64_t riffSize = LittleEndian(std::span(head).subspan(4, 4));
    uint64_t dataSize = kUnknownSize;
    bool fmt = false;
    bool data = false;
    uint64_t at = head.size();
    while (at < length) {
        std::array<char, 8> chunk{};
        if (length - at < chunk.size() || !file.Read(at, chunk)) {
            return false;
        }
        const std::string_view id(chunk.data(), 4);
        uint64_t size = LittleEndian(std::span(chunk).subspan(4));
        // Has to come before "data" for its 64-bit size to be used there.
        if (rf64 && id == "ds64") {
            std::array<char, 16> sizes{}; // the RIFF and data sizes, 64 bits each
            if (size < sizes.size() || !file.Read(at + chunk.size(), sizes)) {
                return false;
            }
            riffSize = LittleEndian(std::span(sizes).first(8));
            dataSize = LittleEndian(std::span(sizes).subspan(8));
        }
        if (id == "data") {
            data = true;
            if (rf64 && size == kUnknownSize) {
                size = dataSize;
            }
        }
        fmt = fmt || id == "fmt ";
        // Compared with what is left, so that a claimed size cannot overflow the position.
        if (size > length - at - chunk.size()) {
            return false;
        }
        at += chunk.size() + size;
        // A final 3-byte chunk without its pad byte ends here; with the pad, one byte remains and
        // is skipped below.
        if (at == length) {
            break; // the last chunk, its pad byte missing or not needed
        }
        at += size % 2;
    }
    // The 12-byte header was read, so the subtraction cannot wrap. A file of 1044 bytes needs a
    // RIFF size of 1036.
    return fmt && data && at == length && riffSize == length - 8;
}

} // namespace sonabrix::cli

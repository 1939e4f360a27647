/*
 * Decides whether an output from an earlier batch may stay, using a text record kept in the output
 * folder. The constructor loads the record into a list sorted by path digest with one entry a
 * path, which Check searches before it looks at the output itself. Add appends a line to the
 * record on disk and leaves the loaded list alone, so Check answers from what was there at
 * construction. The list therefore needs no lock, and the mutex covers the append only.
 */
#include "MadeOutputs.h"

#include <algorithm>
#include <charconv>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "CompleteWav.h"

namespace sonabrix::cli {
namespace fs = std::filesystem;
namespace {

constexpr const char* kRecordName = ".sonabrix.outputs";
constexpr std::string_view kVersion = "1";

// 64-bit FNV-1a: settings and paths by a digest of fixed size.
uint64_t Digest(std::string_view text) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    }
    return h;
}

// A name may hold any byte but NUL: the line's end and the escape itself are escaped.
std::string Escaped(std::string_view path) {
    // Escaping the percent sign keeps the text reversible: a file really named "a%0A" is written
    // "a%250A" and comes back as "a%0A", not with a line end.
    std::string out;
    for (const char c : path) {
        out += c == '%' ? std::string("%25") : c == '\n' ? std::string("%0A") : std::string(1, c);
    }
    return out;
}

std::string Unescaped(std::string_view text) {
    std::string out;
    // One pass from left to right, so a percent sign just restored is not read again as the start
    // of another escape.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, 3) == "%25") {
            out += '%';
            i += 2;
        } else if (text.substr(i, 3) == "%0A") {
            out += '\n';
            i += 2;
        } else {
            // A percent sign that starts neither escape is kept as it is.
            out += text[i];
        }
    }
    return out;
}

// The next space-separated number of the line; false when there is none.
template <typename T> bool Take(std::string_view& line, T& value, int base = 10) {
    // The number must end at a space, which is removed with it. The path comes last and is what
    // remains, so it may contain spaces. On failure the line and its position are unchanged.
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value, base);
    if (error != std::errc{} || end == line.data() + line.size() || *end != ' ') {
        return false;
    }
    line.remove_prefix(static_cast<std::size_t>(end - line.data()) + 1);
    return true;
}

} // namespace

std::optional<FileStamp> StampOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
    return FileStamp{static_cast<uint64_t>(st.st_size),
                     int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec};
}

const RedoWords& WordsOf(Redo redo) {
    // Indexed by the enum's value, so the rows must follow the order of Redo; the assertion below
    // checks their number, not their order.
    static constexpr RedoWords kWords[] = {
        {"", ""},
        {"unrecorded", "not recorded as made by a batch"},
        {"settings", "made with other settings"},
        {"source", "made from a source since changed"},
        {"output", "changed since made"},
        {"incomplete", "incomplete"},
    };
    static_assert(std::size(kWords) == kRedoKinds);
    return kWords[static_cast<std::size_t>(redo)];
}

MadeOutputs::MadeOutputs(const fs::path& out, const std::string& settings)
    : out_(out), settings_(Digest(settings)) {
    // With no record file the loop does not run, the list stays empty and Check answers Unrecorded
    // for every path.
    std::ifstream in(out / kRecordName);
    for (std::string text; std::getline(in, text);) {
        // "1 SETTINGS SRC_SIZE SRC_NS OUT_SIZE OUT_NS PATH": the digest in hex, the rest decimal.
        std::string_view line = text;
        // The space is tested too, so that a line starting "12 " is not taken for version 1.
        if (!line.starts_with(kVersion) || line.substr(kVersion.size(), 1) != " ") {
            continue;
        }
        line.remove_prefix(kVersion.size() + 1);
        Entry e;
        if (Take(line, e.settings, 16) && Take(line, e.source.size) &&
            Take(line, e.source.modifiedNs) && Take(line, e.output.size) &&
            Take(line, e.output.modifiedNs) && !line.empty()) {
            // The digest is of the unescaped path, because Check digests the relative path as it
            // is given.
            e.path = Digest(Unescaped(line));
            entries_.push_back(e);
        }
    }
    // The last line of each path holds: sorted stably, the last of equal ones kept.
    std::ranges::stable_sort(entries_, {}, &Entry::path);
    // For lines A1, B1, A2 the sort puts A1 directly before A2, and only A2 is kept because the
    // entry after it has another path.
    std::vector<Entry> last;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (i + 1 == entries_.size() || entries_[i + 1].path != entries_[i].path) {
            last.push_back(entries_[i]);
        }
    }
    entries_ = std::move(last);
}

std::optional<MadeOutputs::Entry> MadeOutputs::Find(uint64_t path) const {
    // The binary search relies on the order the constructor left. It returns the first entry not
    // below the digest, which may belong to another path.
    const auto it = std::ranges::lower_bound(entries_, path, {}, &Entry::path);
    if (it == entries_.end() || it->path != path) {
        return std::nullopt;
    }
    return *it;
}

Redo MadeOutputs::Check(const std::string& relative, const FileStamp& source) const {
    const auto e = Find(Digest(relative));
    if (!e) {
        return Redo::Unrecorded;
    }
    if (e->settings != settings_) {
        return Redo::Settings;
    }
    if (e->source != source) {
        return Redo::Source;
    }
    const fs::path output = out_ / relative;
    // An output that is gone has no stamp, which compares unequal to the recorded one, so it too
    // is answered with Output.
    if (StampOf(output) != e->output) {
        return Redo::Output;
    }
    return IsCompleteWav(output) ? Redo::Skip : Redo::Incomplete;
}

void MadeOutputs::Add(const std::string& relative, const FileStamp& source) {
    // Taken here, so the output must be finished before Add is called: a later write would change
    // its size or time, and the next run would make it again.
    const auto output = StampOf(out_ / relative);
    if (!output) {
        return;
    }
    // 64 bits take at most 16 hex digits, and to_chars writes no terminator, hence the seventeenth
    // character.
    char digest[17];
    *std::to_chars(digest, digest + 16, settings_, 16).ptr = '\0';
    const std::string line = std::string(kVersion) + " " + digest + " " +
                             std::to_string(source.size) + " " + std::to_string(source.modifiedNs) +
                             " " + std::to_string(output->size) + " " +
                             std::to_string(output->modifiedNs) + " " + Escaped(relative) + "\n";
    std::lock_guard lock(mutex_);
    // One write a line, appended: lines of batches that run at once do not mix.
    const int fd =
        ::open((out_ / kRecordName).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        return;
    }
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

} // namespace sonabrix::cli

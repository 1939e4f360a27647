// sonabrix: converts WAV files between the installed codecs' formats and shows what is
// installed, through the Sonabrix control.
#include <CLI/CLI.hpp>
#include <csignal>
#include <map>
#include <sstream>

#include "BatchCommand.h"
#include "Commands.h"

namespace {

using namespace sonabrix::cli;

// The enumeration mode from names like "convert,suggest".
int32_t ParseModes(const std::string& text) {
    static const std::map<std::string, int32_t> modes = {
        {"all", 0},
        {"wformattag", 0x10000},
        {"nchannels", 0x20000},
        {"nsamplespersec", 0x40000},
        {"wbitspersample", 0x80000},
        {"convert", 0x100000},
        {"suggest", 0x200000},
        {"hardware", 0x400000},
        {"input", 0x800000},
        {"output", 0x1000000},
    };
    int32_t mode = 0;
    std::stringstream in(text);
    for (std::string name; std::getline(in, name, ',');) {
        const auto it = modes.find(name);
        if (it == modes.end()) {
            throw CLI::ValidationError("--mode", "unknown mode \"" + name + "\"");
        }
        mode |= it->second;
    }
    return mode;
}

} // namespace

int main(int argc, char** argv) {
    // A closed pipe and a file size limit then fail the write that meets them, which the
    // program reports, instead of killing it with a torn file behind.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    CLI::App app{"Converts WAV files between the formats of the installed codecs."};
    app.set_version_flag("--version", "sonabrix " SONABRIX_VERSION);
    app.require_subcommand(1);

    ConvertOptions convert;
    auto* c = app.add_subcommand("convert", "Convert SRC into DST in the chosen format");
    c->add_option("SRC", convert.source, "Source WAV file")->required();
    c->add_option("DST", convert.destination, "Destination file")->required();
    c->add_option("--tag", convert.tag, "Output format tag (part of its name)");
    c->add_option("--format", convert.format, "Output format (part of its name)");
    c->add_option("--rate", convert.rate,
                  "Output sample rate in Hz (with --tag; default: the source's)")
        ->check(CLI::Range(1000, 384000));
    c->add_option("--channels", convert.channels, "Output channels (default: the source's)")
        ->check(CLI::Range(1, 8));
    c->add_option("--bits", convert.bits, "Output bits per sample (default: 16)")
        ->check(CLI::Range(1, 64));
    c->add_flag("--choose", convert.choose, "Choose the output format from a list");
    c->add_flag("--dither", convert.dither, "TPDF dither where the bit depth is reduced");
    c->add_option("--start", convert.start, "Start of the window, in seconds");
    c->add_option("--length", convert.length, "Length of the window, in seconds");
    c->add_flag("--raw", convert.raw, "Write the encoded data only, without a WAV header");
    c->add_flag("--events", convert.events, "One JSON line per event on standard output");
    c->add_flag("--quiet", convert.quiet, "No progress bar");
    AddMetadataOptions(*c, convert.metadata);

    std::string infoFile;
    bool infoJson = false;
    auto* info = app.add_subcommand("info", "Show the facts of a WAV file");
    info->add_option("FILE", infoFile, "WAV file")->required();
    info->add_flag("--json", infoJson, "Output JSON");

    TagsOptions tags;
    std::string modeText = "all";
    auto* t = app.add_subcommand("tags", "List the format tags for a PCM format and a mode");
    t->add_option("--tag", tags.tag, "Format tag number (0: PCM)");
    t->add_option("--rate", tags.rate, "Sample rate (0: 44100)");
    t->add_option("--channels", tags.channels, "Channels (0: 2)");
    t->add_option("--bits", tags.bits, "Bits per sample (0: 16)");
    t->add_option("--mode", modeText,
                  "Modes, comma-separated: all, wformattag, nchannels, "
                  "nsamplespersec, wbitspersample, convert, suggest, "
                  "hardware, input, output");
    t->add_flag("--json", tags.json, "Output JSON");

    std::string formatsTag;
    bool formatsJson = false;
    auto* f = app.add_subcommand("formats", "List the formats of a tag");
    f->add_option("TAG", formatsTag, "Tag name (its beginning)")->required();
    f->add_flag("--json", formatsJson, "Output JSON");

    std::string driverTag;
    auto* d = app.add_subcommand("driver", "Describe the driver of a tag");
    d->add_option("TAG", driverTag, "Tag name (its beginning)")->required();

    std::optional<std::string> demoDir;
    auto* demo = app.add_subcommand("demo", "Convert a generated sample into every tag's format");
    demo->add_option("DIR", demoDir, "Folder for the files (default: a new temporary folder)");

    BatchOptions batch;
    auto* b = AddBatchCommand(app, batch);

    try {
        app.parse(argc, argv);
        tags.mode = ParseModes(modeText);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? kExitOk : kExitUsage;
    }
    if (c->parsed()) {
        return Convert(convert);
    }
    if (b->parsed()) {
        return Batch(batch);
    }
    if (info->parsed()) {
        return Info(infoFile, infoJson);
    }
    if (t->parsed()) {
        return Tags(tags);
    }
    if (f->parsed()) {
        return Formats(formatsTag, formatsJson);
    }
    if (d->parsed()) {
        return Driver(driverTag);
    }
    return Demo(demoDir);
}

/*
 * Declares each subcommand with its options bound to local variables, parses the arguments into
 * them and calls the one command they name. The first word without a dash is compared with the
 * subcommand names before the parser runs, so that a mistyped one gets a suggestion. Usage errors,
 * from the parser or from the mode list, end in one exit status. A new subcommand needs its
 * declaration ahead of that comparison and its own test in the chain of calls at the end.
 */
#include "CommandLine.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <map>
#include <sstream>

#include <sonabrix/TagNames.h>

#include "BatchCommand.h"
#include "Commands.h"
#include "QualityOption.h"
#include "TextEscape.h"

namespace sonabrix::cli {
namespace {

// The enumeration mode from names like "convert,suggest".
int32_t ParseModes(const std::string& text) {
    // The values are separate bits, joined by OR. "all" is 0 and adds nothing, so "all,convert"
    // means the same as "convert".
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
    // "convert,suggest" gives 0x100000 | 0x200000 = 0x300000. Names are matched exactly, without
    // trimming: "convert, suggest" fails on " suggest", and "convert,,suggest" on the empty name
    // between the commas. An empty text gives 0.
    for (std::string name; std::getline(in, name, ',');) {
        const auto it = modes.find(name);
        if (it == modes.end()) {
            // Thrown as the parser's own error type, so that RunCommandLine reports it as it does
            // any other bad option value.
            throw CLI::ValidationError("--mode", "unknown mode \"" + name + "\"");
        }
        mode |= it->second;
    }
    return mode;
}

std::vector<std::string> SubcommandNames(const CLI::App& app) {
    std::vector<std::string> names;
    // The filter that accepts everything is needed: without one, CLI11 returns just the
    // subcommands parsed so far, which are none before the parse.
    for (const auto* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
        names.push_back(sub->get_name());
    }
    return names;
}

// A word where a subcommand goes that names none: a usage error with the nearest name.
int UnknownCommand(const std::string& word, const CLI::App& app) {
    // The nearest name is optional; without one the message has no "did you mean" part.
    const auto nearest = NearestName(word, SubcommandNames(app));
    const std::string meant = nearest ? " (did you mean \"" + *nearest + "\"?)" : "";
    std::fprintf(stderr, "sonabrix: no command \"%s\"%s; sonabrix help lists the commands\n",
                 Escaped(word).c_str(), meant.c_str());
    return kExitUsage;
}

// sonabrix help [COMMAND].
int Help(const CLI::App& app, const std::optional<std::string>& command) {
    // From the formatter: App::help would show the help of the subcommand parsed, `help` itself.
    const auto text = [](const CLI::App* of) {
        return of->get_formatter()->make_help(of, of->get_name(), CLI::AppFormatMode::Normal);
    };
    if (!command) {
        std::fputs(text(&app).c_str(), stdout);
        return kExitOk;
    }
    for (const auto* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
        if (sub->get_name() == *command) {
            std::fputs(text(sub).c_str(), stdout);
            return kExitOk;
        }
    }
    // A mistyped name after help gets the same message, suggestion and exit status as a mistyped
    // subcommand.
    return UnknownCommand(*command, app);
}

// The first word that is no option: where the subcommand stands.
std::optional<std::string> CommandWord(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // Assumes that no option ahead of the subcommand takes a value, since that value would be
        // taken for the subcommand. This holds while the program itself has only flags, such as
        // --version. With flags alone there is no word, and the parser decides.
        if (argv[i][0] != '-') {
            return argv[i];
        }
    }
    return std::nullopt;
}

} // namespace

int RunCommandLine(int argc, char** argv) {
    CLI::App app{"Converts WAV files between the formats of the installed codecs."};
    app.set_version_flag("--version", "sonabrix " SONABRIX_VERSION);
    // Exactly one subcommand must be given; the chain of calls at the end relies on it.
    app.require_subcommand(1);

    // The parser keeps references to these variables and writes to them during the parse, so they
    // must live in this function and not in a narrower scope.
    ConvertOptions convert;
    auto* c = app.add_subcommand("convert", "Convert SRC into DST in the chosen format");
    c->add_option("SRC", convert.source, "Source WAV file; - reads standard input")->required();
    c->add_option("DST", convert.destination, "Destination file; - writes standard output")
        ->required();
    c->add_option("--tag", convert.tag,
                  "Output format tag: its whole name or alias (sonabrix tags), any letter case");
    c->add_option("--format", convert.format,
                  "Output format: its whole name (sonabrix formats TAG), or parts of it that "
                  "name one format");
    // The checks on this and the next options run during the parse, so a value out of range is a
    // usage error before a control is made or a file opened.
    c->add_option("--rate", convert.rate, "Output sample rate in Hz (default: the source's)")
        ->check(CLI::Range(1000, 384000));
    c->add_option("--channels", convert.channels, "Output channels (default: the source's)")
        ->check(CLI::Range(1, 65535));
    c->add_option("--bits", convert.bits,
                  "Output bits per sample (default: the source's where the tag holds them)")
        ->check(CLI::Range(1, 64));
    c->add_option("--bitrate", convert.bitrate, "Output bit rate in kbit/s, as 128 or 88.8")
        ->check(CLI::PositiveNumber);
    c->add_flag("--choose", convert.choose, "Choose the output format from a list");
    c->add_flag("--dither", convert.dither, "TPDF dither where the bit depth is reduced");
    AddQualityOption(*c, convert.quality);
    AddContainerOptions(*c, convert.container);
    c->add_option("--start", convert.start,
                  "Start of the window: seconds (12.5) or minutes and seconds (1:05.250)");
    c->add_option("--length", convert.length, "Length of the window, in the same forms");
    c->add_flag("--raw", convert.raw, "Write the encoded data only, without a WAV header");
    c->add_flag("--events", convert.events, "One JSON line per event on standard output");
    c->add_flag("-q,--quiet", convert.quiet, "No progress bar and no summary");
    c->add_flag("-v,--verbose", convert.verbose,
                "Show the chosen format, the conversions and the time of each stage");
    c->add_flag("-y,--overwrite", convert.overwrite, "Replace an existing DST without asking");
    c->add_flag("-n,--no-clobber", convert.noClobber, "Never replace an existing DST");
    c->add_flag("--keep-partial", convert.keepPartial,
                "On a cancel, keep the part converted: beside an existing DST, which keeps "
                "its old file (DST.partial.wav), or as a new DST");
    AddMetadataOptions(*c, convert.metadata);

    std::vector<std::string> infoFiles;
    bool infoJson = false;
    auto* info = app.add_subcommand("info", "Show the facts of WAV files");
    info->add_option("FILE", infoFiles, "WAV files; - reads one from standard input")->required();
    info->add_flag("--json", infoJson, "Output JSON: an object, or an array for several files");

    TagsOptions tags;
    // Parsed by ParseModes after the command line; the initial "all" makes the mode 0 when --mode
    // is not given.
    std::string modeText = "all";
    auto* t = app.add_subcommand("tags", "List the format tags and their aliases");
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
    f->add_option("TAG", formatsTag, "Tag: its whole name or alias")->required();
    f->add_flag("--json", formatsJson, "Output JSON");

    std::string driverTag;
    auto* d = app.add_subcommand("driver", "Describe the driver of a tag");
    d->add_option("TAG", driverTag, "Tag: its whole name or alias")->required();

    std::optional<std::string> demoDir;
    auto* demo = app.add_subcommand("demo", "Convert a generated sample into every tag's format");
    demo->add_option("DIR", demoDir, "Folder for the files (default: a new temporary folder)");

    BatchOptions batch;
    auto* b = AddBatchCommand(app, batch);

    std::optional<std::string> helpCommand;
    auto* help = app.add_subcommand("help", "Show the commands, or the options of one");
    help->add_option("COMMAND", helpCommand, "A command");

    // Must come after the last add_subcommand, or a valid name would be refused, and before the
    // parse, which would answer an unknown word with its own error and no suggestion.
    if (const auto word = CommandWord(argc, argv)) {
        const auto names = SubcommandNames(app);
        if (std::find(names.begin(), names.end(), *word) == names.end()) {
            return UnknownCommand(*word, app);
        }
    }
    try {
        app.parse(argc, argv);
        // Inside the try because ParseModes throws a ParseError too, and after the parse because
        // that fills modeText. It runs whatever the subcommand is; for the others the text is
        // still "all".
        tags.mode = ParseModes(modeText);
    } catch (const CLI::ParseError& e) {
        // CLI11 also throws for --help and --version; exit prints their text and returns 0, which
        // stays a success. Its various codes for real errors all become kExitUsage.
        return app.exit(e) == 0 ? kExitOk : kExitUsage;
    }
    if (c->parsed()) {
        return Convert(convert);
    }
    if (b->parsed()) {
        return Batch(batch);
    }
    if (info->parsed()) {
        return Info(infoFiles, infoJson);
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
    if (help->parsed()) {
        return Help(app, helpCommand);
    }
    // No test is needed: one subcommand was parsed, and every other one has been ruled out above.
    return Demo(demoDir);
}

} // namespace sonabrix::cli

// The command line as users type it, one row a case: the arguments, the exit status, the
// format another tool reads back from the output, and the words the program must say.
#include <filesystem>
#include <gtest/gtest.h>

#include "SonabrixRun.h"
#include "TestSupport.h"
#include "WavFiles.h"

namespace sonabrix {
namespace {

using Args = std::vector<std::string>;

// What a case finds in its folder before the program runs.
enum class Before {
    // The run starts in an empty folder, so a row whose stream is empty then requires that no
    // out.wav appears.
    Nothing,
    OldOutput, // out.wav holds another recording
    TextFile,  // notes.wav and notes.txt hold text
};

// One row of the table. It is filled by position, so the order of the members is the order of the
// values in each row, and a new member belongs at the end with a default. A row may stop after any
// member from stream on, but to set a later one it must spell out those before it: a row that sets
// before also writes {} or its words, and std::nullopt for frames.
struct Case {
    // Put into the trace of each failure, so it should tell the row apart from its neighbours.
    const char* name;
    // "@NAME" is the fixture NAME; "$DIR" in an argument is the case's folder.
    Args args;
    // Compared exactly. In the table 1 stands with runs that fail on a file, tag or format, such
    // as a missing source, and 2 with, for example, an unknown command or a malformed time. It
    // says nothing about whether a file was written: "-n keeps the old file" expects 0 with the
    // old recording left alone.
    int status;
    // ffprobe's codec_name,sample_rate,channels of $DIR/out.wav; empty when the run must leave
    // out.wav as it was (absent, or the old recording).
    std::string stream;
    // Words the program must print, on standard error or output.
    std::vector<std::string> words = {};
    // Looked at only when stream is given, and skipped when unset. It is the window's length times
    // the output rate: --length 0.5 at 44100 Hz is 22050, and one second of an 8000 Hz source
    // written at 44100 Hz is 44100.
    std::optional<int64_t> frames = std::nullopt; // ffprobe's duration_ts of a PCM out.wav
    // Decides two things in EveryCase: what is written before the run, and, for an empty stream,
    // whether out.wav must equal the old bytes or be absent.
    Before before = Before::Nothing;
};

// Turns the placeholders of a row into real paths. EveryCase uses it for the arguments and for the
// expected words alike, because messages quote the real folder, which differs from row to row.
// With dir "/tmp/x", "$DIR/no/such" becomes "/tmp/x/no/such".
std::string Expand(const std::string& arg, const std::string& dir) {
    // The marker counts only as the first character and takes the whole rest as the name, so
    // "@mp3/vbr_mono_22050.mp3" asks for "mp3/vbr_mono_22050.mp3". A "$DIR" later in such an
    // argument would stay as it is, and an expected word cannot begin with a literal "@".
    if (arg.starts_with("@")) {
        return test::Fixture(arg.substr(1));
    }
    std::string out = arg;
    // Replaces every occurrence, wherever it stands in the text, as in "mkdir -p $DIR/no/such".
    // Each search begins again at the front, so dir must not itself contain "$DIR", or the loop
    // would find its own replacement and never end.
    for (auto at = out.find("$DIR"); at != std::string::npos; at = out.find("$DIR")) {
        // 4 is the length of "$DIR"; the two must change together.
        out.replace(at, 4, dir);
    }
    return out;
}

// Asks ffprobe about the first audio stream and returns its standard output as it came: the values
// on one line, separated by commas, without names, and with the closing newline that callers add
// to what they expect. ffprobe prints the fields in its own order, not in the order asked for, so
// an expected string has to follow ffprobe's. The path goes between single quotes and must hold
// none itself.
std::string Probe(const std::string& path, const std::string& entries) {
    return test::RunCommand("ffprobe -v error -select_streams a:0 -show_entries stream=" + entries +
                            " -of csv=p=0 '" + path + "'")
        .out;
}

// Longer than the 255 bytes that common Linux file systems allow for one name, so the system
// refuses the destination. It must stay above kCases, which reads it while being initialised:
// objects of one source file are initialised in the order they are defined.
const std::string kLong(300, 'a');

// The rows do not depend on each other, as each gets its own folder. Leave stream empty for a run
// that must write no out.wav, whether it fails, as with an unknown tag, or succeeds, as info and
// help do. Rows on the same fixture have to agree: --start 2.5 leaves 4000 frames at 8000 Hz,
// which is half a second, so the recording ends at 3 seconds, and --start 3 is expected to be past
// its end.
const Case kCases[] = {
    // The default keeps the source's shape, as every peer does.
    {"default: 8 kHz mono stays so",
     {"convert", "@pcm_s16_mono_8000.wav", "$DIR/out.wav"},
     0,
     "pcm_s16le,8000,1"},
    {"default: 9 channels of 24 bits stay so",
     {"convert", "@ext_s24_9ch_48000.wav", "$DIR/out.wav"},
     0,
     "pcm_s24le,48000,9",
     {},
     2400},
    {"--bits alone: the rate and channels are the source's",
     {"convert", "@ext_s24_9ch_48000.wav", "$DIR/out.wav", "--bits", "16"},
     0,
     "pcm_s16le,48000,9"},
    {"a block align that disagrees: frames of the channels and bits, said under -v",
     {"convert", "-v", "@pcm_s24_3ch_align4_8000.wav", "$DIR/out.wav"},
     0,
     "pcm_s24le,8000,3",
     {"note: block align 4 is not 3 channels of 24 bits: read as frames of 9 bytes"},
     401},
    {"default: 24 bits stay",
     {"convert", "@pcm_s24_mono_22050.wav", "$DIR/out.wav"},
     0,
     "pcm_s24le,22050,1"},
    {"default: float stays float",
     {"convert", "@float_f32_stereo_22050.wav", "$DIR/out.wav"},
     0,
     "pcm_f32le,22050,2"},
    {"default: ADPCM decodes to 16-bit PCM of its shape",
     {"convert", "@ima_ffmpeg_mono_11025.wav", "$DIR/out.wav"},
     0,
     "pcm_s16le,11025,1"},
    {"default: 5.1 stays 5.1",
     {"convert", "@ext_s24_6ch_22050.wav", "$DIR/out.wav"},
     0,
     "pcm_s24le,22050,6"},
    {"default: 12 bits in their 16-bit container",
     {"convert", "@pcm_s12_mono_8000.wav", "$DIR/out.wav"},
     0,
     "pcm_s16le,8000,1"},

    // A tag by its whole name or alias, any letter case; its suggestion when no format is named.
    {"the tag's suggestion",
     {"convert", "@pcm_s16_mono_8000.wav", "$DIR/out.wav", "--tag", "PCM"},
     0,
     "pcm_s16le,8000,1"},
    {"an alias",
     {"convert", "@pcm_s16_stereo_44100.wav", "$DIR/out.wav", "--tag", "ima"},
     0,
     "adpcm_ima_wav,44100,2"},
    {"a part of one tag's name",
     {"convert", "@pcm_s16_mono_8000.wav", "$DIR/out.wav", "--tag", "ieee"},
     0,
     "pcm_f32le,8000,1"},
    {"any letter case",
     {"convert", "@pcm_s16_stereo_44100.wav", "$DIR/out.wav", "--tag", "IMA", "--format",
      "22.050 KHZ, 4 bit, mono"},
     0,
     "adpcm_ima_wav,22050,1"},
    {"a part of several tags' names",
     {"convert", "@pcm_s16_stereo_44100.wav", "$DIR/out.wav", "--tag", "adpcm"},
     1,
     "",
     {"several tags", "ima", "IMA ADPCM", "msadpcm", "Microsoft ADPCM"}},
    {"the empty tag",
     {"convert", "@pcm_s16_stereo_44100.wav", "$DIR/out.wav", "--tag", ""},
     1,
     "",
     {"no installed tag", "pcm", "mp3", "MPEG Layer-3"}},
    {"no such tag",
     {"convert", "@pcm_s16_stereo_44100.wav", "$DIR/out.wav", "--tag", "No such codec"},
     1,
     "",
     {"no installed tag is named \"No such codec\"", "sonabrix tags", "gsm", "GSM 6.10"}},

    // A format by its whole name; a part of several names is an error that lists them.
    {"a tag and a format",
     {"convert", "@pcm_s16_stereo_44100.wav", "$DIR/out.wav", "--tag", "PCM", "--format",
      "16.000 kHz, 8 Bit, Mono"},
     0,
     "pcm_u8,16000,1"},
    {"a part of the tags' names is not enough",
     {"convert", "@pcm_s16_stereo_11025.wav", "$DIR/out.wav", "--tag", "PC", "--format",
      "8 Bit, Mono"},
     1,
     "",
     {"several tags", "PCM", "IMA ADPCM"}},
    {"PCM is PCM, though IMA ADPCM contains it",
     {"convert", "@pcm_s16_stereo_44100.wav", "$DIR/out.wav", "--tag", "PCM", "--format",
      "44.100 kHz, 16 Bit, Mono"},
     0,
     "pcm_s16le,44100,1"},
    {"a rate alone names many formats",
     {"convert", "@pcm_s16_stereo_44100.wav", "$DIR/out.wav", "--tag", "PCM", "--format",
      "44.100 kHz"},
     1,
     "",
     {"several formats", "44.100 kHz, 16 Bit, Stereo", "44.100 kHz, 8 Bit, Mono"}},
    {"Mono names many formats",
     {"convert", "@pcm_s16_stereo_44100.wav", "$DIR/out.wav", "--format", "Mono"},
     1,
     "",
     {"several formats", "8.000 kHz, 8 Bit, Mono", "more"}},
    {"8 kHz is no part of 48 kHz",
     {"convert", "@pcm_s16_stereo_44100.wav", "$DIR/out.wav", "--tag", "CCITT u-Law", "--format",
      "8.000 kHz"},
     1,
     "",
     {"several formats", "8.000 kHz, 8 Bit, Mono", "8.000 kHz, 8 Bit, Stereo"}},
    {"the whole u-Law name",
     {"convert", "@pcm_s16_stereo_44100.wav", "$DIR/out.wav", "--tag", "ulaw", "--format",
      "8.000 kHz, 8 Bit, Mono"},
     0,
     "pcm_mulaw,8000,1"},
    {"parts matched whole: 8.000 kHz is no part of 48.000 kHz",
     {"convert", "@pcm_s16_stereo_44100.wav", "$DIR/out.wav", "--tag", "ulaw", "--format",
      "8.000 kHz, Mono"},
     0,
     "pcm_mulaw,8000,1"},
    {"parts that name one format",
     {"convert", "@pcm_s16_stereo_44100.wav", "$DIR/out.wav", "--tag", "gsm", "--format",
      "22.050 kHz"},
     0,
     "gsm_ms,22050,1"},
    {"a format the tag does not have",
     {"convert", "@pcm_s16_stereo_44100.wav", "$DIR/out.wav", "--tag", "PCM", "--format", "7 Bit"},
     1,
     "",
     {"tag \"PCM\" has no format \"7 Bit\"", "sonabrix formats", "8.000 kHz, 8 Bit, Mono"}},

    // Fields, each matched exactly; the source's shape fills in what is not given.
    {"a rate no driver lists",
     {"convert", "@pcm_s16_stereo_11025.wav", "$DIR/out.wav", "--rate", "22222", "--channels", "1"},
     0,
     "pcm_s16le,22222,1"},
    {"a rate alone",
     {"convert", "@pcm_s16_stereo_11025.wav", "$DIR/out.wav", "--rate", "12345"},
     0,
     "pcm_s16le,12345,2"},
    {"channels and bits",
     {"convert", "@pcm_s16_stereo_11025.wav", "$DIR/out.wav", "--channels", "1", "--bits", "8"},
     0,
     "pcm_u8,11025,1"},
    {"float by its fields",
     {"convert", "@pcm_s16_stereo_11025.wav", "$DIR/out.wav", "--tag", "IEEE Float", "--rate",
      "30000", "--bits", "32"},
     0,
     "pcm_f32le,30000,2"},
    {"24 bits in 5.1",
     {"convert", "@pcm_s16_stereo_11025.wav", "$DIR/out.wav", "--bits", "24", "--channels", "6"},
     0,
     "pcm_s24le,11025,6"},
    {"32 bits in three channels",
     {"convert", "@pcm_s16_stereo_11025.wav", "$DIR/out.wav", "--rate", "16000", "--bits", "32",
      "--channels", "3"},
     0,
     "pcm_s32le,16000,3"},
    {"a codec's format by its rate, the source's channels filling in",
     {"convert", "@pcm_s16_stereo_44100.wav", "$DIR/out.wav", "--tag", "ima", "--rate", "22050"},
     0,
     "adpcm_ima_wav,22050,2"},
    {"GSM at 8 kHz is mono whatever the source",
     {"convert", "@pcm_s16_stereo_44100.wav", "$DIR/out.wav", "--tag", "gsm", "--rate", "8000"},
     0,
     "gsm_ms,8000,1"},
    {"a bit rate",
     {"convert", "@pcm_s16_stereo_44100.wav", "$DIR/out.wav", "--tag", "mp3", "--bitrate", "128"},
     0,
     "mp3,44100,2"},
    {"a rate that several bit rates share",
     {"convert", "@pcm_s16_stereo_44100.wav", "$DIR/out.wav", "--tag", "mp3", "--rate", "44100"},
     1,
     "",
     {"several formats", "128 kBit/s, 44.100 kHz, Stereo"}},
    {"a format the tag cannot make",
     {"convert", "@pcm_s16_stereo_11025.wav", "$DIR/out.wav", "--tag", "GSM 6.10", "--rate", "8000",
      "--channels", "2"},
     1,
     "",
     {"makes no format of --rate 8000 --channels 2", "8.000 kHz, Mono"}},
    {"fields and a format name",
     {"convert", "@pcm_s16_stereo_11025.wav", "$DIR/out.wav", "--rate", "22222", "--format",
      "Mono"},
     1,
     "",
     {"--format"}},

    // The window: seconds with decimals or m:ss.fff, exact to the sample for PCM.
    {"a window in seconds",
     {"convert", "@pcm_s16_stereo_44100.wav", "$DIR/out.wav", "--start", "0.25", "--length", "0.5"},
     0,
     "pcm_s16le,44100,2",
     {},
     22050},
    {"a window in minutes and seconds",
     {"convert", "@pcm_s16_stereo_44100.wav", "$DIR/out.wav", "--start", "0:00.250", "--length",
      "0:00.5"},
     0,
     "pcm_s16le,44100,2",
     {},
     22050},
    {"a window resampled",
     {"convert", "@pcm_s16_mono_8000.wav", "$DIR/out.wav", "--rate", "44100", "--start", "1",
      "--length", "1"},
     0,
     "pcm_s16le,44100,1",
     {},
     44100},
    {"a start up to the end",
     {"convert", "@pcm_s16_mono_8000.wav", "$DIR/out.wav", "--start", "2.5"},
     0,
     "pcm_s16le,8000,1",
     {},
     4000},

    // MP3 files, known by their content: decoded gapless to 16-bit PCM of their shape.
    {"an MP3 file converts to the frame count of the WAV it was made of",
     {"convert", "@mp3/cbr_id3v23_stereo_44100.mp3", "$DIR/out.wav"},
     0,
     "pcm_s16le,44100,2",
     {},
     22050},
    {"an MP3 file by another name is still read as MP3",
     {"convert", "@mp3/vbr_mono_22050.mp3", "$DIR/out.wav", "--quiet"},
     0,
     "pcm_s16le,22050,1",
     {},
     11025},
    {"a window of an MP3 file, to the sample",
     {"convert", "@mp3/vbr_id3v24_picture_stereo_48000.mp3", "$DIR/out.wav", "--start", "0.1",
      "--length", "0.25"},
     0,
     "pcm_s16le,48000,2",
     {},
     12000},
    {"an MP3 file's progress runs to 100 before Done",
     {"convert", "@mp3/cbr_noxing_mono_8000.mp3", "$DIR/out.wav", "--events"},
     0,
     "pcm_s16le,8000,1",
     {"{\"event\":\"Progress\",\"percent\":100}\n{\"event\":\"Done\"}"},
     5184},
    {"info of an MP3 file: its codec, frames and tags",
     {"info", "@mp3/vbr_id3v24_picture_stereo_48000.mp3"},
     0,
     "",
     {"tag_name: MPEG Layer-3", "frames: 24000", "duration_ms: 500", "INAM (Title): Vier",
      "carried chunks: id3 "}},
    {"a start at the end",
     {"convert", "@pcm_s16_mono_8000.wav", "$DIR/out.wav", "--start", "3"},
     1,
     "",
     {"--start 3", "past the end"}},
    {"a start past the end",
     {"convert", "@pcm_s16_mono_8000.wav", "$DIR/out.wav", "--start", "1:00"},
     1,
     "",
     {"past the end"}},
    {"a negative start",
     {"convert", "@pcm_s16_mono_8000.wav", "$DIR/out.wav", "--start=-1"},
     2,
     "",
     {"--start takes seconds", "-1"}},
    {"seconds past 59 after a colon",
     {"convert", "@pcm_s16_mono_8000.wav", "$DIR/out.wav", "--start", "0:75"},
     2,
     "",
     {"--start takes seconds"}},
    {"a start of 32,600 digits, quoted in part",
     {"convert", "@pcm_s16_mono_8000.wav", "$DIR/out.wav", "--start", std::string(32600, '1')},
     2,
     "",
     {"--start takes seconds", std::string(64, '1') + "...\" (32600 characters)"}},
    {"a length past what a time holds",
     {"convert", "@pcm_s16_mono_8000.wav", "$DIR/out.wav", "--length", std::string(69, '0') + "1"},
     2,
     "",
     {"--length takes seconds"}},
    {"a length of 0",
     {"convert", "@pcm_s16_mono_8000.wav", "$DIR/out.wav", "--length", "0"},
     2,
     "",
     {"--length 0"}},

    // Errors name the path, the system's reason, and what to do.
    {"a folder as destination",
     {"convert", "@pcm_s16_mono_8000.wav", "$DIR"},
     1,
     "",
     {"error 12: Destination is a folder", "Is a directory", "/NAME.wav"}},
    {"a folder that does not exist",
     {"convert", "@pcm_s16_mono_8000.wav", "$DIR/no/such/out.wav"},
     1,
     "",
     {"error 13: Destination folder doesn't exist", "$DIR/no/such: No such file or directory",
      "mkdir -p $DIR/no/such"}},
    {"a name too long",
     {"convert", "@pcm_s16_mono_8000.wav", "$DIR/" + kLong + ".wav"},
     1,
     "",
     {"error 15: Destination name too long", "File name too long", "shorter name"}},
    {"a destination of no container's name",
     {"convert", "@pcm_s16_mono_8000.wav", "$DIR/out.aac"},
     1,
     "",
     {"out.aac", ".wav", "--raw"}},
    {"a source that is not a WAV file",
     {"convert", "$DIR/notes.wav", "$DIR/out.wav"},
     1,
     "",
     {"error 1: Format not supported", "$DIR/notes.wav", "holds no WAV data"},
     std::nullopt,
     Before::TextFile},
    {"a source that is not named .wav",
     {"convert", "$DIR/notes.txt", "$DIR/out.wav"},
     1,
     "",
     {"error 1: Format not supported", "$DIR/notes.txt", "holds no WAV data"},
     std::nullopt,
     Before::TextFile},
    {"a source that does not exist",
     {"convert", "$DIR/missing.wav", "$DIR/out.wav"},
     1,
     "",
     {"error 1: File doen't exist", "$DIR/missing.wav", "No such file or directory"}},
    {"a device as source",
     {"convert", "/dev/null", "$DIR/out.wav"},
     1,
     "",
     {"error 1: File doen't exist: /dev/null (not an ordinary file)"}},
    {"the source as destination",
     {"convert", "$DIR/out.wav", "$DIR/out.wav"},
     1,
     "",
     {"error 11: Destination is the source file", "another destination"},
     std::nullopt,
     Before::OldOutput},
    {"a near miss of a command",
     {"convrt", "@pcm_s16_mono_8000.wav", "$DIR/out.wav"},
     2,
     "",
     {"no command \"convrt\"", "did you mean \"convert\"", "sonabrix help"}},
    {"a command far from any",
     {"frobnicate"},
     2,
     "",
     {"no command \"frobnicate\"", "sonabrix help"}},
    {"help", {"help"}, 0, "", {"convert", "info", "tags", "formats", "driver", "demo"}},
    {"help of a command", {"help", "convert"}, 0, "", {"--tag", "--start", "--no-clobber"}},
    {"help of a near miss", {"help", "tag"}, 2, "", {"did you mean \"tags\""}},
    {"a demo folder that is a file",
     {"demo", "$DIR/notes.txt"},
     1,
     "",
     {"cannot make the folder", "$DIR/notes.txt"},
     std::nullopt,
     Before::TextFile},

    // Replacing: a script replaces, as sox does; -n never replaces; -y replaces without asking.
    {"a script replaces",
     {"convert", "@pcm_s16_stereo_11025.wav", "$DIR/out.wav"},
     0,
     "pcm_s16le,11025,2",
     {},
     std::nullopt,
     Before::OldOutput},
    {"-n keeps the old file",
     {"convert", "@pcm_s16_stereo_11025.wav", "$DIR/out.wav", "-n"},
     0,
     "",
     {"$DIR/out.wav exists; not replaced"},
     std::nullopt,
     Before::OldOutput},
    {"--no-clobber writes a new file",
     {"convert", "@pcm_s16_stereo_11025.wav", "$DIR/out.wav", "--no-clobber"},
     0,
     "pcm_s16le,11025,2"},
    {"-y replaces",
     {"convert", "@pcm_s16_stereo_11025.wav", "$DIR/out.wav", "-y"},
     0,
     "pcm_s16le,11025,2",
     {},
     std::nullopt,
     Before::OldOutput},
    {"-y and -n",
     {"convert", "@pcm_s16_stereo_11025.wav", "$DIR/out.wav", "-y", "-n"},
     2,
     "",
     {"-y", "-n"},
     std::nullopt,
     Before::OldOutput},

    // --verbose: the format, the way to it and the time of each stage.
    {"verbose",
     {"convert", "@ima_ffmpeg_mono_11025.wav", "$DIR/out.wav", "--rate", "8000", "-v"},
     0,
     "pcm_s16le,8000,1",
     {"output: PCM, 8.000 kHz, 16 Bit, Mono (by --rate 8000)",
      "conversions: IMA ADPCM, 11.025 kHz, 4 Bit, Mono -> PCM, 11.025 kHz, 16 Bit, Mono -> PCM, "
      "8.000 kHz, 16 Bit, Mono",
      "time: open", "choose", "convert", "total"}},
    {"--choose and a source on standard input",
     {"convert", "-", "$DIR/out.wav", "--choose"},
     2,
     "",
     {"--choose", "\"-\""}},
    {"--events and a destination on standard output",
     {"convert", "@pcm_s16_mono_8000.wav", "-", "--events"},
     2,
     "",
     {"--events", "\"-\""}},
};

// Takes each row through the same steps: prepare the folder, expand the arguments, run the
// program, then check status, words and output file. The checks are EXPECT, not ASSERT, so one
// wrong row does not hide the results of those after it.
TEST(CommandTable, EveryCase) {
    // Made once and used twice: written before the run and compared with what is there after it.
    // It has to stay unchanged across the rows.
    const auto old = test::PcmWav(8000, 1, 8, 1);
    for (const Case& c : kCases) {
        // All rows fail on the same few source lines; the trace adds the row's name to every
        // failure up to the end of this pass of the loop.
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that each row has a folder of its own. In a shared one, the
        // out.wav of an earlier row would make the check for an absent file fail.
        test::TempDir dir;
        const std::string folder = dir.path().string();
        // The one file that is checked afterwards, even when the row names another destination,
        // such as $DIR/out.aac or the folder itself. Those rows only show that no out.wav came
        // into being.
        const auto out = dir.File("out.wav");
        if (c.before == Before::OldOutput) {
            test::WriteFile(out, old);
        }
        // The same text goes under both names, so the two rows that convert them show that the
        // content is refused whatever the extension. The demo row uses notes.txt as a plain file
        // standing where a folder is wanted.
        if (c.before == Before::TextFile) {
            for (const char* name : {"notes.wav", "notes.txt"}) {
                const std::string text = "not a recording\n";
                // Built from the string's range, so the bytes are the text and its newline without
                // a terminating zero.
                test::WriteFile(dir.File(name), std::vector<uint8_t>(text.begin(), text.end()));
            }
        }
        // The rows are constant and the folder is known only now, so the expanded arguments go
        // into a new list for each run.
        Args args;
        for (const auto& a : c.args) {
            args.push_back(Expand(a, folder));
        }
        const auto run = test::RunSonabrix(args);
        // The program's standard error is added to the failure, as it usually tells why the status
        // differs.
        EXPECT_EQ(run.status, c.status) << run.err;
        // Each word is looked for by itself, so neither their order nor the stream they were
        // printed on matters. Where order does matter, the row puts it into a single word: the
        // --events row holds the Progress line of 100, a newline and the Done line in one string.
        for (const auto& word : c.words) {
            const auto expanded = Expand(word, folder);
            EXPECT_NE((run.err + run.out).find(expanded), std::string::npos)
                << "\"" << expanded << "\" is not in:\n"
                << run.err << run.out;
        }
        // Decided by the row, not by the exit status, so a run that ends with 0 but must not
        // write, as with -n, is checked here too.
        if (c.stream.empty()) {
            if (c.before == Before::OldOutput) {
                // Compares every byte, so a file that was truncated, or replaced by another valid
                // recording, is noticed.
                EXPECT_EQ(test::ReadFile(out), old);
            } else {
                // Also catches a half-written file left behind by a run that failed.
                EXPECT_FALSE(std::filesystem::exists(out));
            }
            // There is no new file to examine. Going on would ask ffprobe about a missing or old
            // file and compare its answer with a bare newline.
            continue;
        }
        // The newline is the one ffprobe ends its line with. For a source of 8000 Hz mono in 16
        // bits the whole expected text is "pcm_s16le,8000,1" and a newline.
        EXPECT_EQ(Probe(out, "codec_name,sample_rate,channels"), c.stream + "\n");
        EXPECT_TRUE(test::HeaderAgreesWithLength(out));
        // duration_ts counts in the stream's time base, which for a PCM WAV file is one sample
        // period, so it equals the number of frames. The rows that write a compressed format leave
        // frames unset.
        if (c.frames) {
            EXPECT_EQ(Probe(out, "duration_ts"), std::to_string(*c.frames) + "\n");
        }
    }
}

} // namespace
} // namespace sonabrix

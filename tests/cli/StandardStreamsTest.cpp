// "-" as the source reads standard input, as the destination writes standard output: complete
// sizes where the output can seek, the stream's 0xFFFFFFFF where it is a pipe; a reader of the
// output that goes away ends the run as a cancel does.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "CodedFiles.h"
#include "SonabrixRun.h"
#include "Terminal.h"
#include "TestSupport.h"
#include "WavFiles.h"
#include "platform/Bytes.h"

namespace sonabrix {
namespace {

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// What ffmpeg decodes from a file, as a digest: the same audio whatever the header's sizes.
std::string Decoded(const std::string& path) {
    return test::CommandOutput("ffmpeg -nostdin -v error -i " + Quoted(path) +
                               " -f s16le - | sha256sum");
}

// Converts `source` by its name into dir's named.wav, then piped through standard input (with
// `tmp` as TMPDIR) into its piped.wav, with the same options: the piped run, its standard error
// in its output. The named run must succeed.
test::CommandResult ConvertNamedAndPiped(const test::TempDir& dir, const std::string& source,
                                         const std::string& options, const std::string& tmp) {
    const std::string program = Quoted(test::SonabrixProgram());
    const auto named = dir.File("named.wav");
    const auto piped = dir.File("piped.wav");
    std::filesystem::remove(named);
    std::filesystem::remove(piped);
    const auto byName =
        test::RunCommand(program + " convert " + Quoted(source) + " " + named + " " + options);
    EXPECT_EQ(byName.status, 0) << byName.out;
    return test::RunCommand("cat " + Quoted(source) + " | TMPDIR=" + Quoted(tmp) + " " + program +
                            " convert - " + piped + " " + options + " 2>&1");
}

TEST(StandardStreams, TheSourceFromAPipeOrAFile) {
    test::TempDir dir;
    const auto source = test::Fixture("pcm_s16_stereo_44100.wav");
    const auto piped =
        test::RunCommand("cat " + Quoted(source) + " | " + Quoted(test::SonabrixProgram()) +
                         " convert - " + Quoted(dir.File("piped.wav")) + " 2>&1");
    EXPECT_EQ(piped.status, 0) << piped.out;
    EXPECT_EQ(test::DataOf(dir.File("piped.wav")), test::DataOf(source));

    const auto bytes = test::ReadFile(source);
    const auto redirected =
        test::RunSonabrix({"convert", "-", dir.File("redirected.wav"), "--tag", "ima"},
                          std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(redirected.status, 0) << redirected.err;
    EXPECT_EQ(test::FfprobeCodec(dir.File("redirected.wav")), "adpcm_ima_wav");

    // What comes in is checked as a named file is.
    const auto text = test::RunSonabrix({"convert", "-", dir.File("out.wav")}, "not a recording");
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.err.find("standard input holds no WAV data"), std::string::npos) << text.err;

    // info reads it too, from a pipe or a file, and names it "-".
    const auto named = test::RunSonabrix({"info", "--json", source});
    const auto info = test::RunCommand("cat " + Quoted(source) + " | " +
                                       Quoted(test::SonabrixProgram()) + " info --json -");
    ASSERT_EQ(info.status, 0) << info.out;
    auto expected = nlohmann::json::parse(named.out);
    expected["file"] = "-";
    EXPECT_EQ(nlohmann::json::parse(info.out), expected);
    const auto fromFile = test::RunSonabrix({"info", "-"}, std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_EQ(fromFile.OutLines().front(), "file: -");
}

TEST(StandardStreams, TheDestinationToAFileOrAPipe) {
    test::TempDir dir;
    const auto source = test::Fixture("pcm_s16_stereo_11025.wav");
    const auto direct = dir.File("direct.wav");
    ASSERT_EQ(test::RunSonabrix({"convert", source, direct, "--tag", "ima"}).status, 0);
    const std::string convert =
        Quoted(test::SonabrixProgram()) + " convert " + Quoted(source) + " - --tag ima";

    // A file can seek: its sizes are completed, and it is the file a name would get.
    const auto file = dir.File("file.wav");
    ASSERT_EQ(test::RunCommand(convert + " > " + Quoted(file)).status, 0);
    EXPECT_EQ(test::ReadFile(file), test::ReadFile(direct));

    // A pipe cannot: the sizes stay those of a stream, and every reader still takes it.
    const auto piped = dir.File("piped.wav");
    ASSERT_EQ(test::RunCommand(convert + " | cat > " + Quoted(piped)).status, 0);
    const auto bytes = test::ReadFile(piped);
    ASSERT_EQ(bytes.size(), test::ReadFile(direct).size());
    EXPECT_EQ(ReadLE32(bytes, 4), 0xFFFFFFFFu);
    const auto data = static_cast<std::size_t>(test::FindChunk(direct, "data").offset);
    EXPECT_EQ(ReadLE32(bytes, data - 4), 0xFFFFFFFFu);
    EXPECT_EQ(Decoded(piped), Decoded(direct));
    EXPECT_EQ(test::RunCommand(convert + " | ffprobe -v error -show_entries stream=codec_name -of "
                                         "csv=p=0 -")
                  .out,
              "adpcm_ima_wav\n");
}

// A reader that goes away ends the run as a cancel does: the exit status a shell gives for
// SIGPIPE, and no error about it.
TEST(StandardStreams, AReaderOfTheOutputThatGoesAway) {
    test::TempDir dir;
    const auto source = dir.File("in.wav");
    test::CommandOutput("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=600:"
                        "sample_rate=44100 -ac 2 -c:a pcm_s16le " +
                        source);
    for (const char* options : {"", " --tag ima"}) {
        SCOPED_TRACE(options);
        const auto run = test::RunCommand("bash -c '" + test::SonabrixProgram() + " convert " +
                                          source + " -" + options + " 2>" + dir.File("err") +
                                          " | head -c 1000 >/dev/null; echo ${PIPESTATUS[0]}'");
        EXPECT_EQ(run.out, "141\n");
        EXPECT_EQ(test::ReadText(dir.File("err")), "");
    }
}

// Standard output opened by the shell onto the source, written over or appended to, and the
// source from standard input named as the destination: refused before anything is written.
TEST(StandardStreams, TheSourceAsTheOtherStreamIsRefused) {
    test::TempDir dir;
    test::TempDir err;
    const auto source = dir.File("src.wav");
    test::WriteFile(source, test::PcmWav(44100, 2, 16, 3));
    const auto bytes = test::ReadFile(source);
    const std::string program = Quoted(test::SonabrixProgram());
    const std::string src = Quoted(source);
    for (const std::string& command : {
             program + " convert " + src + " - --tag ima 1<>" + src,
             program + " convert " + src + " - --tag ima >>" + src,
             program + " convert - - --tag ima <" + src + " 1<>" + src,
             program + " convert - " + src + " --tag ima <" + src,
         }) {
        SCOPED_TRACE(command);
        const auto run = test::RunCommand(command + " 2>" + Quoted(err.File("stderr")));
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(test::LinesBeginWith(test::SplitLines(test::ReadText(err.File("stderr"))),
                                         {"error 11: Destination is the source file: "}));
        EXPECT_EQ(test::ReadFile(source), bytes);
        EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{"src.wav"});
    }
}

// Standard input is checked at its first bytes, not after a copy of all of it; a pipe that only a
// file serves is copied only as far as its header's size says (a stream's size: to its end), the
// copy private and removed whatever ends the program, a signal included.
TEST(StandardStreams, TheCopyOfAPipeIsCheckedBoundedAndRemoved) {
    test::TempDir dir;
    const auto temporary = dir.path() / "tmp";
    std::filesystem::create_directories(temporary);
    // A list after the data: only a file serves, so the pipe is copied.
    const auto source = dir.File("in.wav");
    auto wav = test::PcmWav(8000, 1, 16, 2);
    const test::Chunk list{"LIST",
                           {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 4, 0, 0, 0, 'a', 'b', 'c', 0},
                           std::nullopt,
                           true};
    const auto tail = test::ChunkBytes(list);
    wav.insert(wav.end(), tail.begin(), tail.end());
    WriteLE32(wav, 4, static_cast<uint32_t>(wav.size() - 8));
    test::WriteFile(source, wav);
    const auto direct = dir.File("direct.wav");
    ASSERT_EQ(test::RunSonabrix({"convert", source, direct}).status, 0);
    const std::string convert = "TMPDIR=" + Quoted(temporary.string()) + " timeout 60 " +
                                Quoted(test::SonabrixProgram()) + " convert - " +
                                Quoted(dir.File("out.wav"));
    // 100 MB more than a WAV file needs: a program that reads no further than it must ends
    // first, and the writer of the rest gets SIGPIPE.
    const std::string more = "head -c 100000000 /dev/zero";
    const struct {
        const char* name;
        std::string input; // a shell pipeline's first part
        int status;
        bool converted;
    } cases[] = {
        {"no WAV file", more, 1, false},
        {"a WAV file, then more than its size", "{ cat " + Quoted(source) + "; " + more + "; }", 0,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.File("out.wav"));
        const auto run = test::RunCommand("bash -c '" + c.input + " | " + convert +
                                          " 2>&1; echo status ${PIPESTATUS[*]}'");
        EXPECT_NE(run.out.find("status 141 " + std::to_string(c.status)), std::string::npos)
            << run.out;
        if (c.converted) {
            EXPECT_EQ(test::ReadFile(dir.File("out.wav")), test::ReadFile(direct));
        } else {
            EXPECT_NE(run.out.find("standard input holds no WAV data"), std::string::npos)
                << run.out;
        }
        EXPECT_EQ(test::FolderEntries(temporary), std::vector<std::string>{});
    }

    // A writer that stalls after the header: the copy waits, and a signal ends it and the
    // program, removing the copy. While it waits, nothing of it has a name.
    const auto fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const auto header = test::ReadFile(source);
    ASSERT_EQ(::write(writer, header.data(), 4000), 4000);
    ::setenv("TMPDIR", temporary.c_str(), 1);
    test::BackgroundRun run({"convert", "-", dir.File("out.wav")}, dir.File("stdout"),
                            dir.File("stderr"), fifo);
    ::unsetenv("TMPDIR");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (test::FolderEntries(temporary).empty() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Where the file system has no unnamed files, the copy's name is the owner's alone.
    const int probe = ::open(temporary.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temporary)) {
        if (entry.is_regular_file() && !entry.is_symlink()) {
            EXPECT_LT(probe, 0) << entry.path() << " holds the copy under a name";
            struct stat facts {};
            EXPECT_EQ(::stat(entry.path().c_str(), &facts), 0);
            EXPECT_EQ(facts.st_mode & 0777, 0600u) << entry.path();
        }
    }
    if (probe >= 0) {
        ::close(probe);
    }
    run.Signal(SIGTERM);
    const auto status = run.Ended(std::chrono::minutes(1));
    ::close(writer);
    ASSERT_TRUE(status && WIFEXITED(*status)) << "not ended by its own exit status";
    EXPECT_EQ(WEXITSTATUS(*status), 143);
    EXPECT_EQ(test::ReadText(dir.File("stderr")), "");
    EXPECT_EQ(test::FolderEntries(temporary), std::vector<std::string>{});
}

// A pipe is converted as it arrives, into the bytes the same file given by its name makes; where
// only a file serves (chunks after the data, RIFX samples to turn round, a header a file's
// reader refuses), it is copied first. A TMPDIR that does not exist shows that the rows that
// stream keep nothing; the rows that copy leave their TMPDIR empty.
TEST(StandardStreams, APipeOfEveryKindConvertsAsTheFileByName) {
    test::TempDir dir;
    const auto temporary = dir.path() / "tmp";
    std::filesystem::create_directories(temporary);
    const struct {
        const char* fixture;
        const char* options;
        bool streams;
        // A stream of unknown length: the output reserves room for a 64-bit header, so only
        // its format and data equal the named file's output.
        bool lengthKnown = true;
    } cases[] = {
        {"pcm_s16_stereo_44100.wav", "", true},
        {"pcm_u8_mono_11025.wav", "", true},
        {"pcm_s24_mono_22050.wav", "--bits 16", true},
        {"pcm_s32_stereo_11025.wav", "", true},
        {"float_f32_stereo_22050.wav", "", true},
        {"ext_s24_6ch_22050.wav", "--channels 2", true},
        {"alaw_sox_mono_8000.wav", "", true},
        {"mulaw_sndfile_stereo_11025.wav", "", true},
        {"ima_ffmpeg_stereo_44100.wav", "", true},
        {"msadpcm_sox_stereo_44100.wav", "", true},
        {"gsm_sox_mono_8000.wav", "", true},
        {"rf64_s16_stereo_8000.wav", "", true},
        {"struct_bw64.wav", "", true},
        {"meta_ffmpeg_info_22050.wav", "", true},
        {"pcm_s16_stereo_44100.wav", "--tag ima", true},
        {"pcm_s16_stereo_44100.wav", "--rate 48000", true},
        {"pcm_s16_stereo_44100.wav", "--start 0.25 --length 0.5", true},
        {"ima_ffmpeg_stereo_44100.wav", "--start 0.3 --length 0.2 --tag pcm", true},
        {"pcm_s16_mono_16000_stream.wav", "--tag ima", true},
        {"pcm_s16_stereo_8000_pipe.wav", "", true, false},
        {"pcm_s16_stereo_8000_pipe.wav", "--start 0.1", true, false},
        {"struct_data_size0.wav", "", true, false},
        {"struct_list_after_data.wav", "", false},
        {"meta_all_44100.wav", "", false},
        {"rifx_s16_stereo_8000.wav", "", false},
        {"rifx_alaw_mono_8000.wav", "", true},
        {"struct_data_before_fmt.wav", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + c.options);
        const auto named = dir.File("named.wav");
        const auto piped = dir.File("piped.wav");
        const std::string tmp = c.streams ? (dir.path() / "none").string() : temporary.string();
        const auto run = ConvertNamedAndPiped(dir, test::Fixture(c.fixture), c.options, tmp);
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out, "");
        if (c.lengthKnown) {
            EXPECT_EQ(test::ReadFile(piped), test::ReadFile(named));
        } else {
            EXPECT_EQ(test::DataOf(piped), test::DataOf(named));
            EXPECT_TRUE(test::HeaderAgreesWithLength(piped));
            const auto fmt = test::FindChunk(named, "fmt ");
            const auto mine = test::FindChunk(piped, "fmt ");
            const auto a = test::ReadFile(named);
            const auto b = test::ReadFile(piped);
            ASSERT_EQ(fmt.size, mine.size);
            EXPECT_TRUE(std::equal(a.begin() + fmt.offset, a.begin() + fmt.offset + fmt.size,
                                   b.begin() + mine.offset));
        }
        EXPECT_EQ(test::FolderEntries(temporary), std::vector<std::string>{});
    }
}

// A pipe of a compressed kind is copied whole once a source claims its first bytes, then
// converted as the file by its name is; what no source claims is refused as soon as that is
// clear. Either way TMPDIR is left empty.
TEST(StandardStreams, APipeOfACompressedKindConvertsAsTheFileByName) {
    if (const auto missing = test::MissingTool({"sox", "flac", "oggenc", "opusenc", "lame"});
        !missing.empty()) {
        GTEST_SKIP() << missing << " is not installed";
    }
    test::TempDir dir;
    const auto temporary = dir.path() / "tmp";
    std::filesystem::create_directories(temporary);
    ASSERT_TRUE(test::MakeSignal(dir, "src.wav", 44100, 2, 16, 2));
    ASSERT_TRUE(test::RunIn(dir, "flac -s src.wav -o song.flac -T TITLE=Song"));
    ASSERT_TRUE(test::RunIn(dir, "oggenc -Q src.wav -o song.ogg -t Song"));
    ASSERT_TRUE(test::RunIn(dir, "opusenc --quiet --title Song src.wav song.opus"));
    ASSERT_TRUE(test::RunIn(dir, "lame --quiet -V2 --tt Song src.wav song.mp3"));
    // An ID3v2 tag of 300 KB (a picture's worth) before the stream: more than the first look
    // at a pipe takes in.
    ASSERT_TRUE(test::RunIn(dir, "{ printf 'ID3\\004\\0\\0\\0\\022\\047\\140'; head -c "
                                 "300000 /dev/zero; cat song.flac; } > tagged.flac"));
    ASSERT_TRUE(test::RunIn(dir, "seq 1 20000 > notes.txt"));
    const struct {
        const char* file;
        const char* options;
    } cases[] = {
        {"song.flac", ""},
        {"song.flac", "--tag ima --start 0.5"},
        {"tagged.flac", ""},
        {"song.ogg", ""},
        {"song.opus", "--rate 44100"},
        {"song.mp3", ""},
        {"song.mp3", "--start 0.25 --length 1"},
    };
    const std::string program = Quoted(test::SonabrixProgram());
    const std::string tmp = "TMPDIR=" + Quoted(temporary.string()) + " ";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.options);
        const auto source = dir.File(c.file);
        const auto run = ConvertNamedAndPiped(dir, source, c.options, temporary.string());
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(test::ReadFile(dir.File("piped.wav")), test::ReadFile(dir.File("named.wav")));
        EXPECT_EQ(test::FolderEntries(temporary), std::vector<std::string>{});

        const auto byName = test::RunSonabrix({"info", "--json", source});
        const auto info =
            test::RunCommand("cat " + Quoted(source) + " | " + tmp + program + " info --json -");
        ASSERT_EQ(info.status, 0) << info.out;
        auto expected = nlohmann::json::parse(byName.out);
        expected["file"] = "-";
        EXPECT_EQ(nlohmann::json::parse(info.out), expected);
        EXPECT_EQ(test::FolderEntries(temporary), std::vector<std::string>{});
    }

    // Text is no source's, and is refused at its first bytes; nothing is written or kept.
    for (const char* command : {"convert - out.wav", "info -"}) {
        SCOPED_TRACE(command);
        const auto run = test::RunCommand("cat " + Quoted(dir.File("notes.txt")) + " | " + tmp +
                                          program + " " + command + " 2>&1");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.out.find("standard input holds no WAV data"), std::string::npos) << run.out;
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.wav")));
        EXPECT_EQ(test::FolderEntries(temporary), std::vector<std::string>{});
    }
}

// A stream of unknown length from a process that makes it as it goes: every byte comes through
// and the program's memory does not grow with the stream.
TEST(StandardStreams, AGeneratedStreamConvertsInFlatMemory) {
    test::TempDir dir;
    // What the program reads and writes, and the most memory it held.
    struct Streamed {
        uint64_t dataBytes = 0; // of the output's data chunk
        bool same = true;       // those bytes are the input's
        long peakKiB = 0;
        int status = -1;
    };
    // A program that ends early must fail the case, not end the test with SIGPIPE.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    const auto stream = [&](uint64_t bytes) {
        // 16-bit stereo, both sizes a stream's; the samples a pattern a copy keeps.
        auto header =
            test::BuildRiff({test::PcmFmtChunk(44100, 2, 16), {"data", {}, std::nullopt, true}});
        WriteLE32(header, 4, 0xFFFFFFFFu);
        WriteLE32(header, header.size() - 4, 0xFFFFFFFFu);
        const auto pattern = [](uint64_t i) { return static_cast<uint8_t>(i * 7 + (i >> 11)); };
        int in[2];
        int out[2];
        EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string program = test::SonabrixProgram();
        const std::string tmp = "TMPDIR=" + (dir.path() / "none").string();
        std::vector<std::string> words{program, "convert", "-", "-"};
        std::vector<char*> argv;
        for (auto& w : words) {
            argv.push_back(w.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> variables{tmp};
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::strncmp(*e, "TMPDIR=", 7) != 0) {
                variables.emplace_back(*e);
            }
        }
        std::vector<char*> envp;
        for (auto& v : variables) {
            envp.push_back(v.data());
        }
        envp.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        std::thread writer([&, fd = in[1]] {
            std::vector<uint8_t> block(1 << 16);
            bool ok =
                ::write(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size());
            for (uint64_t at = 0; ok && at < bytes;) {
                const auto n =
                    static_cast<std::size_t>(std::min<uint64_t>(block.size(), bytes - at));
                for (std::size_t i = 0; i < n; ++i) {
                    block[i] = pattern(at + i);
                }
                ok = ::write(fd, block.data(), n) == static_cast<ssize_t>(n);
                at += n;
            }
            ::close(fd);
        });
        Streamed result;
        std::vector<uint8_t> head;
        std::optional<uint64_t> dataAt;
        std::vector<uint8_t> block(1 << 16);
        uint64_t total = 0;
        for (;;) {
            const ssize_t n = ::read(out[0], block.data(), block.size());
            if (n <= 0) {
                break;
            }
            for (ssize_t i = 0; i < n; ++i, ++total) {
                if (!dataAt) {
                    head.push_back(block[static_cast<std::size_t>(i)]);
                    const auto found = std::search(head.begin(), head.end(), std::begin("data"),
                                                   std::end("data") - 1);
                    if (found != head.end() && head.end() - found == 8) {
                        dataAt = total + 1;
                    }
                } else if (block[static_cast<std::size_t>(i)] != pattern(total - *dataAt)) {
                    result.same = false;
                }
            }
        }
        ::close(out[0]);
        writer.join();
        int status = 0;
        struct rusage usage {};
        EXPECT_EQ(::wait4(pid, &status, 0, &usage), pid);
        result.status = status;
        result.peakKiB = usage.ru_maxrss;
        result.dataBytes = dataAt ? total - *dataAt : 0;
        return result;
    };
    constexpr uint64_t kSmall = uint64_t{1} << 20;
    constexpr uint64_t kLarge = uint64_t{128} << 20;
    const Streamed small = stream(kSmall);
    const Streamed large = stream(kLarge);
    for (const auto& [run, bytes] : {std::pair{small, kSmall}, std::pair{large, kLarge}}) {
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.dataBytes, bytes);
        EXPECT_EQ(run.dataBytes / 4, bytes / 4) << "sample frames";
        EXPECT_TRUE(run.same);
    }
    std::signal(SIGPIPE, previous);
    // 127 MiB more of input, held nowhere: the peak grows by less than a fifth of it.
    EXPECT_LT(large.peakKiB, small.peakKiB + 24 * 1024) << small.peakKiB << " KiB before";
}

// A signal while a streamed run waits for the pipe ends the run as a cancel does: an existing
// destination keeps its bytes, a new one gets a complete shorter file, and nothing else is left;
// a kill leaves no destination and no temporary at all.
TEST(StandardStreams, ASignalDuringAStreamedRunLeavesNothingHalfDone) {
    test::TempDir dir;
    const auto temporary = dir.path() / "tmp";
    std::filesystem::create_directories(temporary);
    const auto wav = test::PcmWav(8000, 1, 16, 10);
    const auto old = test::PcmWav(8000, 1, 16, 1);
    const struct {
        const char* name;
        bool existed;
        int signal;
    } cases[] = {
        {"TERM, a new destination", false, SIGTERM},
        {"INT, an existing destination", true, SIGINT},
        {"KILL, a new destination", false, SIGKILL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir out;
        const auto destination = out.File("out.wav");
        if (c.existed) {
            test::WriteFile(destination, old);
        }
        const auto fifo = dir.File("fifo");
        std::filesystem::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        // The header and 3 s of the 10: the run converts them, then waits for more.
        constexpr std::size_t kGiven = 44 + 48000;
        ASSERT_EQ(::write(writer, wav.data(), kGiven), static_cast<ssize_t>(kGiven));
        ::setenv("TMPDIR", temporary.c_str(), 1);
        test::BackgroundRun run({"convert", "-", destination, "--events"}, dir.File("events"),
                                dir.File("stderr"), fifo);
        ::unsetenv("TMPDIR");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const auto waiting = [&] {
            const auto events = test::ReadText(dir.File("events"));
            const auto syscall = test::ReadText("/proc/" + std::to_string(run.pid()) + "/syscall");
            // Blocked in read(0, ...), where /proc tells it.
            return events.find("Progress") != std::string::npos &&
                   (syscall.empty() || syscall.starts_with("0 0x0 "));
        };
        while (!waiting() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(waiting()) << "never waited for the pipe";
        run.Signal(c.signal);
        const auto status = run.Ended(std::chrono::minutes(1));
        ::close(writer);
        ASSERT_TRUE(status);
        if (c.signal == SIGKILL) {
            EXPECT_TRUE(WIFSIGNALED(*status));
            EXPECT_EQ(test::FolderEntries(out.path()), std::vector<std::string>{});
        } else {
            ASSERT_TRUE(WIFEXITED(*status)) << "not ended by its own exit status";
            EXPECT_EQ(WEXITSTATUS(*status), 128 + c.signal);
            EXPECT_EQ(test::FolderEntries(out.path()), std::vector<std::string>{"out.wav"});
            if (c.existed) {
                EXPECT_EQ(test::ReadFile(destination), old);
            } else {
                EXPECT_TRUE(test::HeaderAgreesWithLength(destination));
                const auto data = test::DataOf(destination);
                EXPECT_GT(data.size(), 0u);
                EXPECT_LE(data.size(), kGiven - 44);
                EXPECT_TRUE(std::equal(data.begin(), data.end(), wav.begin() + 44));
            }
        }
        EXPECT_EQ(test::FolderEntries(temporary), std::vector<std::string>{});
    }
}

// A run killed while it copied a pipe leaves its private folder; a later run removes it, and only
// such folders: not one a live run holds, nor a young one, nor one of that name holding more.
TEST(StandardStreams, ALaterRunRemovesOnlyTheCopiesOfKilledRuns) {
    test::TempDir dir;
    const auto temporary = dir.path() / "tmp";
    std::filesystem::create_directories(temporary);
    // A list after the data: the pipe is copied.
    auto wav = test::PcmWav(8000, 1, 16, 2);
    const auto list = test::ChunkBytes({"LIST", {'I', 'N', 'F', 'O'}, std::nullopt, true});
    wav.insert(wav.end(), list.begin(), list.end());
    WriteLE32(wav, 4, static_cast<uint32_t>(wav.size() - 8));
    struct Stalled {
        std::unique_ptr<test::BackgroundRun> run;
        int writer = -1;
        std::string folder;
    };
    int made = 0;
    // A run whose writer stalls after 4000 bytes, once its folder is there.
    const auto stall = [&] {
        Stalled s;
        const auto fifo = dir.File("fifo" + std::to_string(made++));
        EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        s.writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_EQ(::write(s.writer, wav.data(), 4000), 4000);
        const auto before = test::FolderEntries(temporary);
        ::setenv("TMPDIR", temporary.c_str(), 1);
        s.run = std::make_unique<test::BackgroundRun>(
            std::vector<std::string>{"convert", "-", dir.File("out.wav"), "-y"}, dir.File("stdout"),
            dir.File("stderr"), fifo);
        ::unsetenv("TMPDIR");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (s.folder.empty() && std::chrono::steady_clock::now() < until) {
            for (const auto& name : test::FolderEntries(temporary)) {
                if (std::ranges::find(before, name) == before.end() &&
                    !test::FolderEntries(temporary / name).empty()) {
                    s.folder = name;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_FALSE(s.folder.empty()) << "no copy was made";
        return s;
    };
    const auto age = [&](const std::string& name) {
        std::filesystem::last_write_time(temporary / name,
                                         std::filesystem::file_time_type::clock::now() -
                                             std::chrono::minutes(2));
    };
    // Each run looks for dead folders as it starts: the live one's is old before the others
    // start, the dead one's only once they all have.
    Stalled live = stall();
    age(live.folder);
    Stalled dead = stall();
    dead.run->Signal(SIGKILL);
    ASSERT_TRUE(dead.run->Ended(std::chrono::minutes(1)));
    Stalled young = stall();
    young.run->Signal(SIGKILL);
    ASSERT_TRUE(young.run->Ended(std::chrono::minutes(1)));
    age(dead.folder);
    const auto foreign = temporary / "sonabrix-notes1";
    std::filesystem::create_directory(foreign);
    std::filesystem::permissions(foreign, std::filesystem::perms::owner_all);
    test::WriteFile((foreign / "notes.txt").string(), std::vector<uint8_t>{1});
    age("sonabrix-notes1");
    ASSERT_EQ(test::FolderEntries(temporary).size(), 4u);

    const auto source = dir.File("in.wav");
    test::WriteFile(source, test::PcmWav(8000, 1, 16, 1));
    const auto later = test::RunCommand(
        "cat " + Quoted(source) + " | TMPDIR=" + Quoted(temporary.string()) + " " +
        Quoted(test::SonabrixProgram()) + " convert - " + Quoted(dir.File("later.wav")));
    EXPECT_EQ(later.status, 0);
    auto left = test::FolderEntries(temporary);
    std::vector<std::string> expected{young.folder, live.folder, "sonabrix-notes1"};
    std::ranges::sort(left);
    std::ranges::sort(expected);
    EXPECT_EQ(left, expected);
    live.run->Signal(SIGTERM);
    EXPECT_TRUE(live.run->Ended(std::chrono::minutes(1)));
    for (const int fd : {dead.writer, young.writer, live.writer}) {
        ::close(fd);
    }
}

// A terminal is no place for a WAV file, in or out.
TEST(StandardStreams, ATerminalIsRefused) {
    test::TempDir dir;
    const auto source = test::Fixture("pcm_s16_mono_8000.wav");
    const struct {
        const char* name;
        bool terminalIn;
        std::vector<std::string> args;
        std::string words;
    } cases[] = {
        {"input", true, {"convert", "-", dir.File("out.wav")}, "standard input is a terminal"},
        {"output", false, {"convert", source, "-"}, "standard output is a terminal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::Terminal terminal;
        test::BackgroundRun run(c.args, c.terminalIn ? dir.File("stdout") : terminal.path(),
                                dir.File("stderr"), c.terminalIn ? terminal.path() : "/dev/null");
        const auto status = run.Ended(std::chrono::minutes(1));
        ASSERT_TRUE(status && WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        const auto err = test::ReadText(dir.File("stderr"));
        EXPECT_NE(err.find(c.words), std::string::npos) << err;
        EXPECT_EQ(terminal.Shown(), "");
    }
}

} // namespace
} // namespace sonabrix

// Converts a WAV file through Sonabrix's C++ interface, printing the source's facts and the
// run's progress.
//     convert SOURCE DESTINATION [TAG FORMAT]
// TAG and FORMAT are (parts of) the names `sonabrix tags` and `sonabrix formats TAG` print; PCM
// 44.100 kHz, 16 Bit, Stereo without them. Exit status: 0 done, 1 an error, 130 cancelled.
#include <cstdio>
#include <string>

#include <sonabrix/cSonabrix.h>

namespace {

struct Run : sonabrix::cSonabrixEvents {
    int32_t shown = -1;
    bool done = false;
    bool failed = false;
    bool aborted = false;

    void Progress(int32_t percent) override {
        if (percent != shown) {
            std::printf("progress %3d%%\n", percent);
            shown = percent;
        }
    }
    void Done() override { done = true; }
    void Aborted() override { aborted = true; }
    void Error(int32_t number, const std::string& description) override {
        failed = true;
        std::fprintf(stderr, "error %d: %s\n", number, description.c_str());
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: %s SOURCE DESTINATION [TAG FORMAT]\n", argv[0]);
        return 2;
    }
    sonabrix::cSonabrix control;
    Run run;
    control.Advise(run);
    try {
        control.Init();
        if (control.OpenFile(argv[1]) != 0) {
            return 1;
        }
        std::printf("source: %s, %d Hz, %d channels, %d bits, %s\n", control.Info_NameTag().c_str(),
                    control.Info_Samplerate(), control.Info_Channels(),
                    control.Info_BitsPerSample(),
                    control.SecondsAsTimeString(control.Info_Duration() / 1000).c_str());
        control.CloseFile();
        control.SetFormat(argc == 5 ? argv[3] : "PCM",
                          argc == 5 ? argv[4] : "44.100 kHz, 16 Bit, Stereo");
        control.SourceFile(argv[1]);
        control.Destination(argv[2]);
        control.ConvertX();
    } catch (const sonabrix::AutomationError& e) {
        std::fprintf(stderr, "error %d: %s\n", e.number(), e.what());
        return 1;
    }
    if (run.done) {
        std::printf("done: %s\n", argv[2]);
        return 0;
    }
    return run.aborted ? 130 : 1;
}

// Converts a WAV file through Sonabrix's C++ interface, printing the source's facts and the
// run's progress.
//     convert SOURCE DESTINATION [TAG FORMAT]
// TAG and FORMAT name the output format as `sonabrix convert --tag TAG --format FORMAT` takes
// them (ChooseFormat: a whole name or alias, a whole format name or parts naming one); without
// them, PCM of the source's rate, channels and bits. Exit status: 0 done, 1 an error, 130
// cancelled.
#include <cstdio>
#include <string>
#include <variant>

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
        const auto shape = sonabrix::AudioFormat::FromRecord(control.SourceFormat());
        control.CloseFile();
        sonabrix::FormatRequest request;
        if (argc == 5) {
            request.tag = argv[3];
            request.format = argv[4];
        }
        const auto result = control.ChooseFormat(request, shape);
        if (const auto* refused = std::get_if<sonabrix::FormatRefusal>(&result)) {
            std::fprintf(stderr, "error %d: %s\n", refused->number, refused->text.c_str());
            return 1;
        }
        const auto& chosen = std::get<sonabrix::ChosenFormat>(result);
        std::printf("format: %s, %s\n", chosen.tagName.c_str(), chosen.formatName.c_str());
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

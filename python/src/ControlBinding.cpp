// sonabrix.Control: every member of the control under its name in snake_case, as in the C
// interface, and its events as Python callables. Members that can raise events raise what a
// handler raised once they return; the run (convert_x, and the message loop that carries
// convert's) gives up the GIL while it converts.
#include <pybind11/functional.h>
#include <pybind11/stl.h>

#include <sonabrix/EncoderQuality.h>
#include <sonabrix/FormatChooser.h>
#include <sonabrix/MessageLoop.h>
#include <sonabrix/cSonabrix.h>

#include "Bindings.h"
#include "Paths.h"
#include "PendingError.h"
#include "PythonControl.h"

namespace py = pybind11;

namespace sonabrix::python {
namespace {

// Runs the member with the GIL given up, then raises what a handler raised.
template <typename Member> auto Released(Member member) {
    // The member is captured by value because the returned callable lives on in the Python class
    // long after this call. What it returns must be default-constructible and assignable, and not
    // void, since the result is declared before the call that fills it.
    return [member](PythonControl& self) {
        decltype(member(self.Control())) result{};
        {
            // Other Python threads can run only while the GIL is given up, for example one that
            // calls cancel on this control. Code under this scope must not touch Python objects
            // without taking the GIL back, as CallHandler does for each handler it calls.
            py::gil_scoped_release released;
            result = member(self.Control());
        }
        // This must stay outside the scope above, because raising needs the GIL, which that
        // scope's end takes back. When an exception is waiting, the caller gets it and the result
        // is dropped.
        RaiseWaitingException();
        return result;
    };
}

// The counterpart of Released for functions that return nothing, which Released could not store in
// a result. It runs the function at once instead of making a callable, so the bindings wrap it in
// their own lambdas. Its order is the same: give up the GIL, call, take it back, raise.
template <typename Function> void ReleasedLoop(Function function) {
    {
        py::gil_scoped_release released;
        function();
    }
    RaiseWaitingException();
}

// Copies the span into a Python object of its own, so the result stays valid when the library's
// memory changes. The length goes along with the data, so zero bytes inside a format record or a
// picture are kept, and an empty span gives empty bytes. The GIL must be held.
py::bytes Bytes(std::span<const uint8_t> bytes) {
    return py::bytes(std::string(bytes.begin(), bytes.end()));
}

// The chooser of the format dialog as a Python callable: (title, [(tag, format, record)]) to
// an index, or None to cancel. Taken away when the interpreter ends, with its callable.
void SetPythonChooser(py::object choose) {
    // None is handled before anything is stored: an empty function takes the chooser away, and no
    // wrapper is made that would later try to call None.
    if (choose.is_none()) {
        SetFormatChooser({});
        return;
    }
    // Copies of the lambda below share this pointer, so copying it does not change the callable's
    // Python reference count, which would need the GIL. The last copy to go releases the callable
    // itself, and that does need the GIL.
    auto held = std::make_shared<py::object>(std::move(choose));
    SetFormatChooser([held](const std::string& title,
                            std::span<const FormatChoice> choices) -> std::optional<std::size_t> {
        // Taking the GIL nests, so this works both on a thread that already holds it, as under
        // set_format_dialog, and on one that has given it up.
        py::gil_scoped_acquire gil;
        // No more Python code is run while an earlier handler's exception waits; the dialog counts
        // as cancelled, and the binding that called into the library raises that exception.
        if (ExceptionWaiting()) {
            return std::nullopt;
        }
        try {
            py::list entries;
            for (const auto& c : choices) {
                entries.append(py::make_tuple(c.tagName, c.formatName, Bytes(c.record)));
            }
            // The call passes the title and a list of tuples in the order of `choices`, so the
            // index that comes back counts in that same order. The records are copies, which the
            // callable may keep after it returns.
            const py::object index = (*held)(title, entries);
            if (index.is_none()) {
                return std::nullopt;
            }
            // The cast throws for what is no index, such as a string or -1, and the catch below
            // keeps that error for Python. A number past the end does not throw but counts as a
            // cancel: with 3 choices, 0 to 2 are taken and 3 gives nullopt.
            const auto i = index.cast<std::size_t>();
            return i < choices.size() ? std::optional(i) : std::nullopt;
        } catch (...) {
            // Nothing may unwind through the library that called this chooser. The exception is
            // kept for the thread, the library sees a cancelled dialog, and set_format_dialog
            // raises the exception once SetFormatDialog has returned.
            KeepCurrentException();
            return std::nullopt;
        }
    });
}

// Members follow three patterns. Plain ones forward to the control with the GIL held; those that
// may reach a Python handler or the chooser also call RaiseWaitingException after the library
// returns; convert_x goes through Released, which gives up the GIL as well. A new member that can
// raise events needs one of the last two, or a handler's exception would stay waiting on the
// thread and surface from some later, unrelated call.
void BindMembers(py::class_<PythonControl>& c) {
    c.def(
         "set_source_file",
         [](PythonControl& self, py::object path) {
             self.Control().SourceFile(PathArgument(path));
         },
         "Names the source file of the next run (a str, bytes or path-like path).")
        .def(
            "set_destination",
            [](PythonControl& self, py::object path) {
                self.Control().Destination(PathArgument(path));
            },
            "Names the destination file of the next run; it is replaced only by a complete file.")
        .def(
            "info_bitrate", [](PythonControl& self) { return self.Control().Info_Bitrate(); },
            "The open source's bit rate, as its header gives it (bits per second).")
        .def(
            "info_bits_per_sample",
            [](PythonControl& self) { return self.Control().Info_BitsPerSample(); },
            "The open source's bits per sample.")
        .def(
            "info_channels", [](PythonControl& self) { return self.Control().Info_Channels(); },
            "The open source's channels.")
        .def(
            "info_duration", [](PythonControl& self) { return self.Control().Info_Duration(); },
            "The open source's duration, in milliseconds.")
        .def(
            "info_samplerate", [](PythonControl& self) { return self.Control().Info_Samplerate(); },
            "The open source's frames per second.")
        .def(
            "info_tag_number", [](PythonControl& self) { return self.Control().Info_TagNumber(); },
            "The format tag of the open source's record.")
        .def(
            "info_name_tag", [](PythonControl& self) { return self.Control().Info_NameTag(); },
            "The name of the open source's format tag.")
        .def(
            "cancel", [](PythonControl& self) { self.Control().Cancel(); },
            "Asks the run in progress to stop; it raises Aborted.")
        .def("convert_x", Released([](cSonabrix& control) { return control.ConvertX(); }),
             "Runs a conversion to its end; other Python threads run meanwhile.")
        .def(
            "close_file", [](PythonControl& self) { self.Control().CloseFile(); },
            "Closes the source open_file opened.")
        .def(
            "set_format_dialog",
            [](PythonControl& self, int32_t sampleRate, int16_t channels, int16_t bits,
               int32_t owner, const std::string& title) {
                // SetFormatDialog gives its answer through these two references, which Python has
                // no counterpart for, so they become a tuple. They start empty.
                std::string tag;
                std::string format;
                self.Control().SetFormatDialog(tag, format, sampleRate, channels, bits, owner,
                                               title);
                // Without this check before the return, a chooser that raised would look to the
                // caller like one that was cancelled, since both give the library nullopt.
                RaiseWaitingException();
                return py::make_tuple(tag, format);
            },
            py::arg("sample_rate") = 0, py::arg("channels") = 0, py::arg("bits_per_sample") = 0,
            py::arg("hwnd_owner") = 0, py::arg("title") = "",
            "Asks the installed format chooser (set_format_chooser) for the output format: its "
            "(tag, format), empty when cancelled.")
        .def(
            "set_format",
            [](PythonControl& self, const std::string& tag, const std::string& format) {
                self.Control().SetFormat(tag, format);
            },
            "Sets the output format by a tag's and a format's names, as the contract searches "
            "them.")
        .def(
            "convert_start_from_sec",
            [](PythonControl& self, int32_t s) { self.Control().ConvertStartFromSec(s); },
            "Where the next run starts in the source, in whole seconds.")
        .def(
            "convert_length_sec",
            [](PythonControl& self, int32_t s) { self.Control().ConvertLengthSec(s); },
            "How long the next run converts, in whole seconds; 0 to the end.")
        .def(
            "convert_window",
            [](PythonControl& self, double start, double length) {
                self.Control().ConvertWindow(start, length);
            },
            "The next run's window in seconds, decimals too: its start and length (0: to the end).")
        .def(
            "init",
            [](PythonControl& self) {
                const int32_t result = self.Control().Init();
                // An exception from a handler takes precedence over the number: the caller sees
                // the result of Init only when no handler raised.
                RaiseWaitingException();
                return result;
            },
            "Makes the control ready: its catalogue of the installed codecs. Returns 0 when done.")
        .def(
            "de_init", [](PythonControl& self) { return self.Control().DeInit(); },
            "Releases what init made. Returns 0 when done.")
        .def(
            "open_file",
            [](PythonControl& self, py::object path) {
                // The path is converted first, so a path that is refused raises before the control
                // is touched. OpenFile then runs with the GIL held, and its error events may call
                // Python handlers before it returns.
                const int32_t result = self.Control().OpenFile(PathArgument(path));
                RaiseWaitingException();
                return result;
            },
            "Opens a source file for its facts (the info_ members); returns 0, or the error's "
            "number after raising Error.")
        .def(
            "convert", [](PythonControl& self) { self.Control().Convert(); },
            "Starts a run from this thread's message loop (run_message_loop, do_events).")
        .def(
            "seconds_as_time_string",
            [](PythonControl& self, int32_t s) { return self.Control().SecondsAsTimeString(s); },
            "Seconds as the control shows a time (h:mm:ss).")
        .def(
            "get_tags",
            [](PythonControl& self, int32_t tag, int32_t rate, int32_t channels, int32_t bits,
               int32_t mode) {
                // The mode arrives as a plain integer, like the ACM_ attributes that BindControl
                // puts on the module, and becomes the enum only here. The default in the signature
                // below is cast the other way for the same reason: the enum itself is not
                // registered with pybind11, so it could not be converted to a Python object.
                const int32_t result =
                    self.Control().GetTags(tag, rate, channels, bits, static_cast<eTagsMode>(mode));
                // A tag_codecs handler that raises does not unwind the listing. CallHandler keeps
                // the first exception and skips later calls while it waits; it is raised here in
                // place of the count.
                RaiseWaitingException();
                return result;
            },
            py::arg("format_tag") = 0, py::arg("samples_per_sec") = 0, py::arg("channels") = 0,
            py::arg("bits_per_sample") = 0, py::arg("mode") = static_cast<int32_t>(ACM_ALL),
            "Lists the installed tags that the arguments allow through tag_codecs events; returns "
            "their count.")
        .def(
            "get_tag_info",
            [](PythonControl& self, const std::string& name) {
                return self.Control().GetTagInfo(name);
            },
            "The names, features, copyright and licence of the codec of the first tag whose name "
            "begins so; empty for none.")
        .def(
            "get_formats_by_tag",
            [](PythonControl& self, const std::string& name) {
                const int32_t result = self.Control().GetFormatsByTag(name);
                // As in get_tags, the exception of a tag_formats handler is raised only after the
                // listing has returned, and the count is then lost.
                RaiseWaitingException();
                return result;
            },
            "Lists the formats of the tag of that name through tag_formats events; returns their "
            "count.")
        .def(
            "write_wav_header",
            [](PythonControl& self, bool value) { self.Control().WriteWAVHeader(value); },
            "False makes the next runs write the encoded data alone, without the RIFF/WAVE header.")
        .def(
            "output_format",
            [](PythonControl& self) { return Bytes(self.Control().OutputFormat()); },
            "The output format's record, as bytes.")
        .def(
            "dither", [](PythonControl& self, bool value) { self.Control().Dither(value); },
            "True adds TPDF dither where the next runs reduce the bit depth; False, the default, "
            "rounds.")
        .def(
            "search_quality",
            [](PythonControl& self, const std::string& quality) {
                // The name is looked up before the control is touched, so an unknown one raises
                // ValueError and leaves the earlier setting as it was. The message and the
                // docstring below both take their list of names from EncoderQualityChoices, so
                // they cannot differ.
                const auto named = EncoderQualityNamed(quality);
                if (!named) {
                    throw pybind11::value_error("quality is " + EncoderQualityChoices("\""));
                }
                self.Control().SearchQuality(*named);
            },
            ("How hard the IMA and Microsoft ADPCM encoders of the next runs search: " +
             EncoderQualityChoices("\"") + ".")
                .c_str())
        .def(
            "keep_metadata",
            [](PythonControl& self, bool value) { self.Control().KeepMetadata(value); },
            "False makes the next runs write none of the source's metadata, only the fields "
            "set_info_field sets; True, the default, carries it.")
        .def(
            "set_info_field",
            [](PythonControl& self, const std::string& id, const std::string& value) {
                self.Control().SetInfoField(id, value);
            },
            "Sets a LIST INFO field (a four-character id) that the next run writes.")
        .def(
            "keep_cancelled_output",
            [](PythonControl& self, bool value) { self.Control().KeepCancelledOutput(value); },
            "What a cancelled run does with its shorter file: True keeps it (beside a destination "
            "that existed), False discards it.")
        .def(
            "source_format",
            [](PythonControl& self) { return Bytes(self.Control().SourceFormat()); },
            "The open source's format record, as bytes.")
        .def(
            "source_frames", [](PythonControl& self) { return self.Control().SourceFrames(); },
            "The open source's frames, -1 when it cannot tell.")
        .def(
            "run_source_ending",
            [](PythonControl& self) {
                // The values are copied into a new dict, so what Python holds does not change when
                // a later run ends differently.
                const SourceEnding e = self.Control().RunSourceEnding();
                return py::dict(py::arg("partial_frame_bytes") = e.partialFrameBytes,
                                py::arg("cut_short") = e.cutShort, py::arg("held_ms") = e.heldMs,
                                py::arg("read_ms") = e.readMs);
            },
            "How the last run's source ended when not where its header says: a dict of "
            "partial_frame_bytes, cut_short, held_ms and read_ms.")
        .def(
            "resize",
            [](PythonControl& self, int32_t width, int32_t height) {
                self.Control().Resize(width, height);
            },
            "Resizes the control's face, in twips; it stays 512 by 512.")
        .def(
            "width", [](PythonControl& self) { return self.Control().Width(); },
            "The control's width, in twips.")
        .def(
            "height", [](PythonControl& self) { return self.Control().Height(); },
            "The control's height, in twips.")
        .def_static(
            "picture", [] { return Bytes(cSonabrix::Picture()); },
            "The control's face, as PNG bytes.");
}

} // namespace

// Registers the class first, then the module's functions for the message loop and the chooser, and
// last the constants for the mode of get_tags. It also registers a function with Python's atexit,
// so importing the module has an effect at the interpreter's end.
void BindControl(py::module_& m) {
    py::class_<PythonControl> control(m, "Control", R"(The control: create it on the thread
that is to run it, init(), choose the output format, name the source and the destination and
convert_x(). Its events reach the callables given to advise(), on its thread.)");
    control.def(py::init<>());
    BindMembers(control);
    control
        .def(
            "advise",
            [](PythonControl& self, py::object progress, py::object done, py::object aborted,
               py::object error, py::object tagCodecs, py::object tagFormats,
               py::object errorKind) {
                // The braces fill the handlers by position, so this order must match the order of
                // the fields that Advise takes; error_kind comes last although it belongs with
                // error. Python callers cannot mix them up, as the arguments are keyword-only, and
                // those left out arrive as None, which CallHandler skips.
                return self.Advise({std::move(progress), std::move(done), std::move(aborted),
                                    std::move(error), std::move(tagCodecs), std::move(tagFormats),
                                    std::move(errorKind)});
            },
            py::kw_only(), py::arg("progress") = py::none(), py::arg("done") = py::none(),
            py::arg("aborted") = py::none(), py::arg("error") = py::none(),
            py::arg("tag_codecs") = py::none(), py::arg("tag_formats") = py::none(),
            py::arg("error_kind") = py::none(),
            "Attaches callables for the events; returns the cookie unadvise takes. error gets "
            "(number, description), error_kind (kind, number, description) with the "
            "sonabrix.ErrorKind's value.")
        .def("unadvise", &PythonControl::Unadvise,
             "Detaches the callables advise attached under that cookie.");

    // Runs started by convert are carried by the message loop, so their handlers are called from
    // inside DoEvents. What they raised comes out of this call, not out of convert, which has
    // already returned.
    m.def(
        "do_events", [] { ReleasedLoop(DoEvents); },
        "Dispatches what this thread's message loop holds, then returns.");
    // The GIL is given up for as long as the loop runs, so other Python threads go on meanwhile.
    // An exception that a handler raised reaches the caller only after RunMessageLoop has
    // returned.
    m.def(
        "run_message_loop", [] { ReleasedLoop(RunMessageLoop); },
        "Runs this thread's message loop until quit_message_loop.");
    m.def(
        "quit_message_loop", [] { QuitMessageLoop(); }, "Ends run_message_loop.");
    // The chooser belongs to the process and not to one control, which is why this is a function
    // of the module; installing another replaces the one before.
    m.def("set_format_chooser", &SetPythonChooser, py::arg("choose"),
          "Installs choose(title, [(tag, format, record)]) -> index or None for every format "
          "dialog of the process; None removes it.");
    // An installed chooser holds a reference to a Python callable in the library's process-wide
    // state. Functions given to atexit run while the interpreter is still whole, so the reference
    // can be dropped there; left until the process's static objects are destroyed, it would be
    // released after Python had ended.
    py::module_::import("atexit").attr("register")(py::cpp_function([] { SetFormatChooser({}); }));

    // The first entry spells out std::pair because the list's element type is deduced from it; the
    // braced entries after it take that type. A new constant can be added anywhere after the
    // first.
    for (const auto& [name, value] : {std::pair{"ACM_ALL", ACM_ALL},
                                      {"ACM_WFORMATTAG", ACM_WFORMATTAG},
                                      {"ACM_NCHANNELS", ACM_NCHANNELS},
                                      {"ACM_NSAMPLESPERSEC", ACM_NSAMPLESPERSEC},
                                      {"ACM_WBITSPERSAMPLE", ACM_WBITSPERSAMPLE},
                                      {"ACM_CONVERT", ACM_CONVERT},
                                      {"ACM_SUGGEST", ACM_SUGGEST},
                                      {"ACM_HARDWARE", ACM_HARDWARE},
                                      {"ACM_INPUT", ACM_INPUT},
                                      {"ACM_OUTPUT", ACM_OUTPUT}}) {
        // Stored as integers, which is the type the mode argument of get_tags takes.
        m.attr(name) = static_cast<int32_t>(value);
    }
}

} // namespace sonabrix::python

// The output format a batch's options name, set on a worker's control for each source: by
// names as `sonabrix convert` takes them (FormatSelection), or by fields. Some choices depend on
// the source (a tag's suggestion, a field left to the source), so each is made for a source's
// rate and channels and kept for the next source of the same shape.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <sonabrix/cSonabrix.h>

namespace sonabrix::cli {

struct FormatOptions {
    std::optional<std::string> tag;
    std::optional<std::string> format;
    // The output format by its fields, under the tag (PCM by default): the source's rate and
    // channels and 16 bits where one is not given.
    std::optional<int32_t> rate;
    std::optional<int32_t> channels;
    std::optional<int32_t> bits;
};

class BatchFormat {
public:
    explicit BatchFormat(FormatOptions options) : options_(std::move(options)) {}

    // Whether the choice needs each source's rate and channels.
    bool PerSource() const;
    // Whether Choose for a source of this shape makes a new choice, which may print.
    bool IsNew(int32_t rate, int32_t channels) const { return last_ != ShapeOf(rate, channels); }
    // Sets `control`'s output format for a source of `rate` and `channels` (not read unless
    // PerSource): nothing, or the text of the error. The reason is also printed on standard
    // error, once per shape that has no format.
    std::optional<std::string> Choose(cSonabrix& control, int32_t rate, int32_t channels);

private:
    std::optional<std::string> ChooseByFields(cSonabrix& control, uint32_t rate,
                                              uint32_t channels) const;
    std::optional<std::string> ChooseByNames(cSonabrix& control, int32_t rate,
                                             int32_t channels) const;

    struct Shape {
        int32_t rate;
        int32_t channels;
        bool operator==(const Shape&) const = default;
    };
    // The shape as far as the choice depends on it.
    Shape ShapeOf(int32_t rate, int32_t channels) const {
        return PerSource() ? Shape{rate, channels} : Shape{0, 0};
    }

    FormatOptions options_;
    std::optional<Shape> last_;            // the shape chosen for last
    std::optional<std::string> lastError_; // and what that choice gave
};

} // namespace sonabrix::cli

/*
 * Suggests a name for a mistyped word by scoring each candidate with an edit distance, where a
 * shared beginning scores 0. The lowest score wins if it is within the limit.
 */
#include "NearestName.h"

#include <algorithm>
#include <numeric>

namespace sonabrix::cli {
namespace {

constexpr std::size_t kMostEdits = 2;

// Insertions, deletions and substitutions from a to b.
std::size_t Edits(std::string_view a, std::string_view b) {
    // One row of the distance table is enough: before each pass row[j] holds the edits from the
    // first i - 1 characters of a to the first j of b, and diagonal saves the cell about to be
    // overwritten.
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

std::optional<std::string> NearestName(std::string_view word,
                                       const std::vector<std::string>& names) {
    std::optional<std::string> best;
    // Starting one above the limit makes the strict comparison below reject distances of 3 or
    // more; on a tie the earlier name stays.
    std::size_t fewest = kMostEdits + 1;
    for (const auto& name : names) {
        // An empty word is excluded because every name starts with it.
        const bool begins = !word.empty() && (name.starts_with(word) || word.starts_with(name));
        const std::size_t edits = begins ? 0 : Edits(word, name);
        if (edits < fewest) {
            fewest = edits;
            best = name;
        }
    }
    return best;
}

} // namespace sonabrix::cli

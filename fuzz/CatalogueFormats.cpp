/*
 * The first call initialises a temporary control and keeps its list in a function-local static,
 * which later calls return.
 */
#include "CatalogueFormats.h"

#include <sonabrix/cSonabrix.h>

namespace sonabrix::fuzz {

const std::vector<FormatChoice>& CatalogueFormats() {
    static const std::vector<FormatChoice> formats = [] {
        cSonabrix control;
        control.Init();
        return control.ListedFormats();
    }();
    return formats;
}

} // namespace sonabrix::fuzz

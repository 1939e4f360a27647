/*
 * Fills a table of libmpg123 function pointers from the shared library at run time. Bind looks up
 * each symbol under the name mpg123.h gives it after macro expansion. The two public functions
 * read the same load result: one hands out the table, the other the reason it cannot be used.
 */
#include "codecs/mp3/Mpg123Library.h"

#include "codecs/CodecLibrary.h"

// mpg123.h renames some functions by macro (mpg123_param to mpg123_param2, the off_t ones by
// size); the symbol to look up is the name after those macros.
#define SONABRIX_SYMBOL_TEXT(name) #name
// The extra step matters: an argument next to # is not expanded, so SONABRIX_SYMBOL_TEXT used
// directly would give the name before mpg123.h's macros.
#define SONABRIX_SYMBOL(name) SONABRIX_SYMBOL_TEXT(name)

namespace sonabrix {
namespace {

// The chain stops at the first symbol that cannot be bound and leaves the later pointers as they
// were, so the table is complete only when this returns true.
bool Bind(platform::SharedLibrary& so, Mpg123Library& f) {
    return so.Bind(f.create, SONABRIX_SYMBOL(mpg123_new)) &&
           so.Bind(f.destroy, SONABRIX_SYMBOL(mpg123_delete)) &&
           so.Bind(f.param, SONABRIX_SYMBOL(mpg123_param)) &&
           so.Bind(f.formatNone, SONABRIX_SYMBOL(mpg123_format_none)) &&
           so.Bind(f.format, SONABRIX_SYMBOL(mpg123_format)) &&
           so.Bind(f.openFeed, SONABRIX_SYMBOL(mpg123_open_feed)) &&
           so.Bind(f.close, SONABRIX_SYMBOL(mpg123_close)) &&
           so.Bind(f.feed, SONABRIX_SYMBOL(mpg123_feed)) &&
           so.Bind(f.getFormat, SONABRIX_SYMBOL(mpg123_getformat2)) &&
           so.Bind(f.info, SONABRIX_SYMBOL(mpg123_info)) &&
           so.Bind(f.decodeFrame, SONABRIX_SYMBOL(mpg123_decode_frame)) &&
           so.Bind(f.replaceReader, SONABRIX_SYMBOL(mpg123_replace_reader_handle)) &&
           so.Bind(f.openHandle, SONABRIX_SYMBOL(mpg123_open_handle)) &&
           so.Bind(f.getFormatOfFile, SONABRIX_SYMBOL(mpg123_getformat)) &&
           so.Bind(f.read, SONABRIX_SYMBOL(mpg123_read)) &&
           so.Bind(f.seek, SONABRIX_SYMBOL(mpg123_seek)) &&
           so.Bind(f.length, SONABRIX_SYMBOL(mpg123_length)) &&
           so.Bind(f.scan, SONABRIX_SYMBOL(mpg123_scan)) &&
           so.Bind(f.getState, SONABRIX_SYMBOL(mpg123_getstate)) &&
           so.Bind(f.metaCheck, SONABRIX_SYMBOL(mpg123_meta_check)) &&
           so.Bind(f.id3, SONABRIX_SYMBOL(mpg123_id3));
}

const LoadedLibrary<Mpg123Library>& Loaded() {
    // The soname of the ABI mpg123.h describes.
    return LoadCodecLibrary<Mpg123Library>("libmpg123.so.0", Bind);
}

} // namespace

const Mpg123Library* Mpg123() {
    return Loaded().Usable();
}

const std::string& Mpg123LibraryFailure() {
    return Loaded().Failure();
}

} // namespace sonabrix

// The functions of libmpg123 that the MP3 decoder and the MP3 file source call, from the library
// loaded on first use: the source's handle reads through our file layer, seeks to the sample and
// hands out the ID3 tags the library has parsed.
#pragma once

#include <mpg123.h>
#include <string>

namespace sonabrix {

struct Mpg123Library {
    decltype(&mpg123_new) create = nullptr;
    decltype(&mpg123_delete) destroy = nullptr;
    decltype(&mpg123_param) param = nullptr;
    decltype(&mpg123_format_none) formatNone = nullptr;
    decltype(&mpg123_format) format = nullptr;
    decltype(&mpg123_open_feed) openFeed = nullptr;
    decltype(&mpg123_close) close = nullptr;
    decltype(&mpg123_feed) feed = nullptr;
    decltype(&mpg123_getformat2) getFormat = nullptr;
    decltype(&mpg123_info) info = nullptr;
    decltype(&mpg123_decode_frame) decodeFrame = nullptr;
    decltype(&mpg123_replace_reader_handle) replaceReader = nullptr;
    decltype(&mpg123_open_handle) openHandle = nullptr;
    decltype(&mpg123_getformat) getFormatOfFile = nullptr;
    decltype(&mpg123_read) read = nullptr;
    decltype(&mpg123_seek) seek = nullptr;
    decltype(&mpg123_length) length = nullptr;
    decltype(&mpg123_scan) scan = nullptr;
    decltype(&mpg123_getstate) getState = nullptr;
    decltype(&mpg123_meta_check) metaCheck = nullptr;
    decltype(&mpg123_id3) id3 = nullptr;
};

// libmpg123's functions, or nullptr when it cannot be loaded.
const Mpg123Library* Mpg123();
// Why libmpg123 cannot be used, naming it; empty while it can.
const std::string& Mpg123LibraryFailure();

} // namespace sonabrix

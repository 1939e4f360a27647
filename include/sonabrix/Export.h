// What the shared library exports: the declarations of the public headers carry SONABRIX_API;
// everything else of the library is hidden (it is built with hidden visibility, and its
// version script, cmake/sonabrix.map, keeps every other name local).
#pragma once

#if defined(__GNUC__)
#define SONABRIX_API __attribute__((visibility("default")))
// For the private parts of an exported class, which would otherwise be exported with it.
#define SONABRIX_LOCAL __attribute__((visibility("hidden")))
#else
#define SONABRIX_API
#define SONABRIX_LOCAL
#endif

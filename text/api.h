// SPDX-License-Identifier: MIT
/* What the libraries show to a host when they are built as shared objects:
 * every declaration between GRINDLE_API_BEGIN and GRINDLE_API_END (the
 * public headers' interface, C and C++) is exported; everything else is
 * built hidden (CMake's CXX_VISIBILITY_PRESET), so that a host sees no
 * engine internal and none of them clashes with a name of its own.
 * The static libraries are built with GRINDLE_STATIC_LIBRARY: everything
 * in them is hidden, the interface too, so a shared object that a host
 * links them into (a game module) exports none of their names and binds
 * every call to its own copy of the engine. A host's own code is compiled
 * without it: its references stay default, which a shared library needs
 * and a static one overrides. Usable from C. */
#ifndef GRINDLE_TEXT_API_H_
#define GRINDLE_TEXT_API_H_

#if defined(__GNUC__) && !defined(_WIN32) && !defined(GRINDLE_STATIC_LIBRARY)
#define GRINDLE_API __attribute__((visibility("default")))
#define GRINDLE_API_BEGIN _Pragma("GCC visibility push(default)")
#define GRINDLE_API_END _Pragma("GCC visibility pop")
#else
#define GRINDLE_API
#define GRINDLE_API_BEGIN
#define GRINDLE_API_END
#endif

#endif /* GRINDLE_TEXT_API_H_ */

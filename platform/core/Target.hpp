#pragma once
// The features of the system a source is compiled for, derived in this one place
// from the compiler's definitions, as QV_* macros the sources test; no other file
// defines one. Where a whole source belongs to one system (the window's OpenGL
// context, the window's and the loop's system parts, child processes), the build
// picks the source instead (platform/CMakeLists.txt).
//
//   QV_WINDOWS            the program is built for Windows: the Win32 API, and file
//                         names the C library takes only in wide characters
//   QV_LINUX              the system is Linux, with its own calls (prctl) and /proc
//   QV_POSIX_SIGNALS      SIGINT and SIGTERM come as POSIX signals the program
//                         handles (not on Windows, nor in the browser)
//   QV_GL_ES              the device draws with OpenGL ES 3.0 (WebGL 2 in the
//                         browser) rather than desktop OpenGL 3.3 core
//   QV_NO_SAMPLED_AUDIO   no libsndfile: only tracker modules play (the web page,
//                         whose library prefix has none)
//   QV_WEB_PAGE           the program runs in the web page: the browser runs its
//                         loop, which must never block, and the page's address may
//                         hand it a greeting or a tick to stop at
//   QV_X11_VIDEO          SDL's video may run on X11 (the Linux desktop)
//   QV_EGL_DRIVER_NAME    EGL can be asked for the driver behind the window's
//                         context (X11, with libepoxy's EGL)
//   QV_EXE_PROGRAMS       program files end in ".exe", and the DLLs a program
//                         loads beyond the system's lie beside it (Windows)
//   QV_FACES_BESIDE_PROGRAM  the greeting's faces lie in a folder beside the
//                         program: the system has no font folders that hold
//                         them (Windows has neither DejaVu nor Noto)
//   QV_BACKGROUND_THREAD  threads can be started (all but a web build without them)
//   QV_GLIBC_HEAP         the C heap is glibc's, which takes settings for large pages
//   QV_SANITIZER_HEAP     a sanitizer's allocator stands in for the C library's
//   QV_FLOAT4_SSE2        Float4 is made of SSE2 registers (1, else 0)
//   QV_FLOAT4_WASM        Float4 is made of WebAssembly SIMD registers (1, else 0)
//
// A source that defines QV_FLOAT4_PORTABLE before its first include asks for the
// plain form of Float4 (a test of that form does).
#include <version>  // with the C++ library come the C library's own definitions (__GLIBC__)

#ifdef _WIN32
#define QV_WINDOWS 1
#endif

#ifdef __linux__
#define QV_LINUX 1
#endif

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#define QV_POSIX_SIGNALS 1
#endif

#ifdef __EMSCRIPTEN__
#define QV_GL_ES 1
#define QV_NO_SAMPLED_AUDIO 1
#define QV_WEB_PAGE 1
#endif

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#define QV_X11_VIDEO 1
#if defined(__has_include)
#if __has_include(<epoxy/egl.h>)
#define QV_EGL_DRIVER_NAME 1
#endif
#endif
#endif

#ifdef _WIN32
#define QV_EXE_PROGRAMS 1
#define QV_FACES_BESIDE_PROGRAM 1
#endif

#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#define QV_BACKGROUND_THREAD 1
#endif

#if defined(__linux__) && defined(__GLIBC__)
#define QV_GLIBC_HEAP 1
#endif

// The sanitizers bring an allocator of their own, which ignores the C library's settings.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QV_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QV_SANITIZER_HEAP 1
#endif
#endif

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(__wasm__) && !defined(QV_FLOAT4_PORTABLE)
#define QV_FLOAT4_SSE2 1
#else
#define QV_FLOAT4_SSE2 0
#endif
#if defined(__wasm_simd128__) && !defined(QV_FLOAT4_PORTABLE)
#define QV_FLOAT4_WASM 1
#else
#define QV_FLOAT4_WASM 0
#endif

// Programmer errors, as opposed to bad data: a release of an object nobody holds, an engine
// call off the main thread, a callback that needs a director before there is one. They are
// checked in Debug and sanitizer builds and compiled out of release builds (NDEBUG), where
// the code goes on as it always did. Bad files keep their log-and-fail path; never assert
// on input.
//
//   ENG_ASSERT(refCount_ > 0, "release of an object nobody holds");
#pragma once

namespace eng {

#if !defined(NDEBUG) || defined(ENG_ASSERTS)
inline constexpr bool kAssertsEnabled = true;
#else
inline constexpr bool kAssertsEnabled = false;
#endif

// What a failed assertion does. The default prints the message, the condition and where it
// failed to stderr and aborts; tests install a handler that records the failure instead (the
// code then goes on past the assertion).
using AssertHandler = void (*)(const char* condition, const char* message, const char* file, int line);
// Null restores the default. Returns the handler it replaces.
AssertHandler setAssertHandler(AssertHandler handler);
void assertionFailed(const char* condition, const char* message, const char* file, int line);

// True on the thread that started the process (the one that runs main()), which owns every
// engine object.
bool isMainThread();

}  // namespace eng

#if !defined(NDEBUG) || defined(ENG_ASSERTS)
#define ENG_ASSERT(condition, message) \
    ((condition) ? static_cast<void>(0) : ::eng::assertionFailed(#condition, message, __FILE__, __LINE__))
#else
// Not evaluated, but still compiled, so what it names keeps being checked and used.
#define ENG_ASSERT(condition, message) static_cast<void>(sizeof(static_cast<bool>(condition)))
#endif

#define ENG_ASSERT_MAIN_THREAD(what) ENG_ASSERT(::eng::isMainThread(), what " is for the main thread only")

#pragma once

// The Java stack trace that a failing native call logs. Capturing one costs an object, an array and
// a string per frame, so captures are throttled: within the period after a capture the fixed cached
// text is handed out instead.

#include <jni.h>

#include <string>

namespace zorv::aldrith::jni {

// The calling thread's Java stack trace, one frame a line, each ending in "\n"; the cached text
// while the throttle holds; the empty text when the capture fails. Leaves no Java exception pending.
std::string GetJavaStackTrace(JNIEnv* env);

// The throttle alone: true (and the capture time moved to now) when a capture may run now. Reads the
// steady clock, so a wall-clock step neither blocks nor floods captures.
bool TakeStackTraceCaptureSlot();

// The capture alone, without the throttle.
std::string CaptureJavaStackTrace(JNIEnv* env);

}  // namespace zorv::aldrith::jni

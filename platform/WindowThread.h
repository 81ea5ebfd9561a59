#pragma once

namespace pbk {

// The windows' thread never calls the file layer: a share that stalls would freeze every window. Every
// call that may reach a file server runs on a file worker (FileWork.h) and reports back.
//
// The rule is checked in debug builds: once a window exists (markWindowThread(), which placing a window
// calls), an entry into the file layer on the thread that runs the windows fails an assertion. The file
// layer's own tests build no window, so they call it from their main thread freely.

// Records that windows run on the calling thread, from now on.
void markWindowThread();

// Fails an assertion naming `call` when this is the windows' thread and a window exists; does nothing in
// a release build.
void checkOffWindowThread(const char* call);

} // namespace pbk

// Where the system calls into our code (COM methods, window procedures, thread entries) no C++
// exception may get through: it would unwind through frames that know nothing of it and end the
// process. Pure C++: no platform headers.
#pragma once

#include <utility>

// Runs `body` and returns its result; an exception it lets out becomes `failure`, the edge's own way to
// say that the call did not work (E_FAIL, a message's 0, a thread's exit code).
template <class Result, class Body>
Result CatchAtEdge(Result failure, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return failure;
    }
}

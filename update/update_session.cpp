/*
 * Makes each new session the one `Session()` returns and remembers the one before; its destruction
 * puts that one back, so sessions must end in the reverse order of their creation.
 */
#include "update/update_session.h"

#include <utility>

#include "update/package_stream.h"

namespace {

UpdateSession* g_current = nullptr;

}  // namespace

UpdateSession::UpdateSession(UpdateHost& updateHost, UpdateConfig updateConfig)
    : host(updateHost),
      config(std::move(updateConfig)),
      gameDir(config.baseDir + clientFolder),
      clientDir(config.baseDir + releaseDir),
      previous_(g_current) {
    g_current = this;
}

UpdateSession::~UpdateSession() {
    // The heal check's thread has ended before the global pointer changes back.
    JoinWork();
    packageStream.reset();  // its thread asks for the session in charge
    g_current = previous_;
}

void UpdateSession::JoinWork() {
    if (heal.check.joinable()) heal.check.join();
}

UpdateSession& Session() { return *g_current; }

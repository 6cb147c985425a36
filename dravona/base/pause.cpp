/*
 * The command loop holds the pause lock from pause_hold until pause_release; xb_pause blocks by
 * taking the lock and dropping it at once.
 */
#include "base/pause.h"

#include <mutex>

#include "base/log.h"
#include "base/settings.h"

namespace dravona {

namespace {

std::mutex Pause_key;

}  // namespace

void pause_hold() {
    Pause_key.lock();
    PAUSE = 1;
}

void pause_release() {
    PAUSE = 0;
    Pause_key.unlock();
}

void xb_pause() {
    Pause_key.lock();
    Pause_key.unlock();
    log_string("go to resume...\n");
}

}  // namespace dravona

// How the machine starts a host process: the signals in their default state and none blocked,
// whatever the machine itself holds back or catches.
#pragma once

#include <signal.h>
#include <spawn.h>

namespace pc {

struct SpawnAttributes {
  SpawnAttributes() {
    static constexpr int kChildDefaultSignals[] = {SIGINT,  SIGQUIT, SIGTERM, SIGTSTP, SIGTTIN,
                                                   SIGTTOU, SIGPIPE, SIGHUP,  SIGCHLD, SIGWINCH,
                                                   SIGALRM, SIGUSR1, SIGUSR2};
    posix_spawnattr_init(&attr);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int s : kChildDefaultSignals) sigaddset(&defaults, s);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnAttributes() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
};

}  // namespace pc

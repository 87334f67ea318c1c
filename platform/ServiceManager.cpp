#include "platform/ServiceManager.h"

#include <systemd/sd-daemon.h>

// The socket's name stays in the environment: the stopping notice needs it too.
void NotifyServiceReady() {
  sd_notify(0, "READY=1");
}

void NotifyServiceStopping() {
  sd_notify(0, "STOPPING=1");
}

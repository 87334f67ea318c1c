// Tells the service manager (systemd, through NOTIFY_SOCKET) how the service is doing,
// so that a unit of Type=notify counts it as started only once it answers. Without
// NOTIFY_SOCKET, as outside a service, both do nothing.
#pragma once

void NotifyServiceReady();
void NotifyServiceStopping();
